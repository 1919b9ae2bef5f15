# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Cross-compiles for the Linux platform NUMPROMPT_PLATFORM (a row of
# cmake/platforms.json, by its preset's name) with Debian's cross g++, and
# runs the results (tests included) through Debian's qemu-user, emulating
# the oldest processor the row names (that model matters: under qemu's
# arm1176, the first Raspberry Pi's ARMv6, the armhf programs die of
# SIGILL; such boards take the armel ones). The static-pie release programs link
# Debian's musl for that architecture (see cmake/musl.cmake) and need
# nothing else; a dynamic build finds the GNU C library where Debian's
# cross packages put it.
include("${CMAKE_CURRENT_LIST_DIR}/platforms.cmake")
numprompt_toolchain_platform(linux)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${platform_processor})

find_program(CMAKE_CXX_COMPILER NAMES ${platform_triplet}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${platform_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_${NUMPROMPT_PLATFORM} NAMES ${platform_emulator} ${platform_emulator}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
	"${QEMU_${NUMPROMPT_PLATFORM}};-cpu;${platform_cpu};-L;/usr/${platform_triplet}")
