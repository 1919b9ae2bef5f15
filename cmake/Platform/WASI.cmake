# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The WebAssembly System Interface as a CMake system (cmake/wasi.cmake names
# it), which CMake 3.25 does not know: its programs are .wasm modules.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
