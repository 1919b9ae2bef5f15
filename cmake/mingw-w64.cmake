# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit Windows with MinGW-w64 and runs the results
# (tests included) through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres)
find_program(MINGW_OBJDUMP NAMES ${triple}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs the loader outside PATH.
find_program(WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE64 NAMES wine64 wine)
find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
if(WINE64)
	set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE64}")
endif()

# The GCC and C++ runtimes go into each .exe, so it needs only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
