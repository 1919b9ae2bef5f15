# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Cross-compiles for the Windows platform NUMPROMPT_PLATFORM (a row of
# cmake/platforms.json, by its preset's name) with MinGW-w64 and runs the
# results (tests included) through the row's Wine loader: 64-bit Wine for
# 64-bit Windows, 32-bit Wine for 32-bit Windows, in a prefix of its own
# that is 32-bit Windows (the row's wine_arch).
include("${CMAKE_CURRENT_LIST_DIR}/platforms.cmake")
numprompt_toolchain_platform(windows)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${platform_processor})

set(triple ${platform_triplet})
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
# The resource compiler, for the version resource (cmake/version-resource.cmake).
find_program(WINDRES NAMES ${triple}-windres REQUIRED)
find_program(MINGW_OBJDUMP NAMES ${triple}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs the loaders outside PATH; a 64-bit one may be on PATH
# elsewhere.
find_program(WINE NAMES ${platform_emulator} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(platform_msi_win64 STREQUAL "yes")
	find_program(WINE NAMES wine64 wine)
endif()
find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
if(WINE)
	set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE}")
endif()

# The GCC and C++ runtimes go into each .exe, so it needs only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
