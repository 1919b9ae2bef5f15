# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Cross-compiles for Windows with MinGW-w64 and runs the results (tests
# included) through Wine: NUMPROMPT_ARCH x86_64 (the default) for 64-bit
# Windows, under 64-bit Wine; i686 for 32-bit Windows, under 32-bit Wine
# (Debian's wine32:i386), in a prefix of its own that is 32-bit Windows.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NUMPROMPT_ARCH)
if(NOT NUMPROMPT_ARCH)
	set(NUMPROMPT_ARCH x86_64)
endif()
if(NUMPROMPT_ARCH STREQUAL "x86_64")
	set(wine_loader wine64)
elseif(NUMPROMPT_ARCH STREQUAL "i686")
	set(wine_loader wine)
else()
	message(FATAL_ERROR "NUMPROMPT_ARCH is '${NUMPROMPT_ARCH}': set it to x86_64 or i686")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${NUMPROMPT_ARCH})

set(triple ${NUMPROMPT_ARCH}-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres)
find_program(MINGW_OBJDUMP NAMES ${triple}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs the loaders outside PATH.
find_program(WINE NAMES ${wine_loader} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NUMPROMPT_ARCH STREQUAL "x86_64")
	find_program(WINE NAMES wine64 wine)
endif()
find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
if(WINE)
	set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE}")
endif()

# The GCC and C++ runtimes go into each .exe, so it needs only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
