# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Strict warnings for the project's own code, as a target to link privately.
# Whether they are fatal is the preset's choice (CMAKE_COMPILE_WARNING_AS_ERROR).
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
	$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:
		-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
		-Wshadow -Wcast-qual -Wformat=2 -Wundef -Wold-style-cast>
	$<$<CXX_COMPILER_ID:MSVC>:/W4 /permissive->)
