# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Cross-compiles for the Linux machine NUMPROMPT_ARCH (Debian's name for
# it, a row of cmake/architectures.cmake) with Debian's cross g++, and runs
# the results (tests included) through Debian's qemu-user, emulating the
# oldest processor the row names. The static-pie release programs link
# Debian's musl for that architecture (musl-dev:ARCH, see cmake/musl.cmake)
# and need nothing else; a dynamic build finds the GNU C library where
# Debian's cross packages put it.
include("${CMAKE_CURRENT_LIST_DIR}/architectures.cmake")
# The compiler checks run in projects of their own, which get it from here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NUMPROMPT_ARCH)
if(NOT NUMPROMPT_ARCH OR NOT NUMPROMPT_ARCH IN_LIST numprompt_linux_architectures
		OR arch_${NUMPROMPT_ARCH}_qemu STREQUAL "-")
	list(REMOVE_ITEM numprompt_linux_architectures amd64)
	list(JOIN numprompt_linux_architectures ", " known)
	message(FATAL_ERROR "NUMPROMPT_ARCH is '${NUMPROMPT_ARCH}': set it to one of ${known}")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${arch_${NUMPROMPT_ARCH}_processor})

set(triplet ${arch_${NUMPROMPT_ARCH}_triplet})
find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(qemu qemu-${arch_${NUMPROMPT_ARCH}_qemu})
find_program(QEMU_${NUMPROMPT_ARCH} NAMES ${qemu} ${qemu}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
	"${QEMU_${NUMPROMPT_ARCH}};-cpu;${arch_${NUMPROMPT_ARCH}_cpu};-L;/usr/${triplet}")
