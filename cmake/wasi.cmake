# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Builds the programs as WebAssembly modules for WASI (wasm32-wasi, preview
# 1), for the platform NUMPROMPT_PLATFORM (a row of cmake/platforms.json,
# by its preset's name) with Debian's clang and lld, its wasi-libc (a C
# library made from musl for WASI) and the compiler's C++ headers and
# runtime for wasm32; and runs them (tests included) under Node's WASI,
# through web/run.mjs. A module imports only the WASI calls it makes, and
# needs no other file.
#
# clang's default search list for wasm32-wasi ends in /usr/include, so a
# header that wasi-libc lacks would silently come from the GNU C library:
# -nostdlibinc drops the system folders, and the C++ headers and
# wasi-libc's are given back by name (the compiler's own stay).
include("${CMAKE_CURRENT_LIST_DIR}/platforms.cmake")
numprompt_toolchain_platform(wasi)
# CMake has no WASI of its own: cmake/Platform/WASI.cmake.
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR ${platform_processor})

# Each tool by its Debian package; a missing one stops here, naming it. wasm
# objects need LLVM's archiver (its index of their symbols) and strip.
foreach(tool IN ITEMS CMAKE_CXX_COMPILER=clang++=clang CMAKE_AR=llvm-ar=llvm
		CMAKE_RANLIB=llvm-ranlib=llvm CMAKE_STRIP=llvm-strip=llvm CMAKE_LINKER=wasm-ld=lld
		NODE=node=nodejs)
	string(REPLACE "=" ";" tool "${tool}")
	list(GET tool 0 variable)
	list(GET tool 1 program)
	list(GET tool 2 package)
	find_program(${variable} NAMES ${program})
	if(NOT ${variable})
		message(FATAL_ERROR "  ${program} not found: install Debian's ${package}")
	endif()
endforeach()
set(CMAKE_CXX_COMPILER_TARGET ${platform_triplet})

# Each folder where its Debian package puts it; a missing one stops here,
# naming the package.
set(wasi_include "/usr/include/${platform_triplet}")
set(wasi_cxx_include "${wasi_include}/c++/v1")
foreach(needed IN ITEMS "${wasi_include}/stdio.h=wasi-libc"
		"/usr/lib/${platform_triplet}/libc.a=wasi-libc"
		"${wasi_cxx_include}/cstdio=libc++-14-dev-wasm32"
		"/usr/lib/${platform_triplet}/libc++abi.a=libc++abi-14-dev-wasm32")
	string(REPLACE "=" ";" needed "${needed}")
	list(GET needed 0 file)
	list(GET needed 1 package)
	if(NOT EXISTS "${file}")
		message(FATAL_ERROR "  ${file} not found: install Debian's ${package}")
	endif()
endforeach()
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" --target=${platform_triplet} -print-libgcc-file-name
	OUTPUT_VARIABLE builtins OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT EXISTS "${builtins}")
	message(FATAL_ERROR "  ${builtins} not found: install Debian's libclang-rt-14-dev-wasm32")
endif()
# (In the compile rule, which the link does not share.)
set(CMAKE_CXX_COMPILE_OBJECT "<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -nostdlibinc \
-isystem ${wasi_cxx_include} -isystem ${wasi_include} -o <OBJECT> -c <SOURCE>")

# The runtime the tests run the modules with (and with the packaged
# runner); the first releases of Node 18 want the flag, later ones take it.
set(WASI_RUNTIME "${NODE};--experimental-wasi-unstable-preview1")
get_filename_component(wasi_top "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${WASI_RUNTIME};${wasi_top}/web/run.mjs")
