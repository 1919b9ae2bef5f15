# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# A folder whose path the build's tools cannot take is refused at once.
include("${CMAKE_CURRENT_LIST_DIR}/folder.cmake")
# A build inside the source tree would litter it with generated files.
if(CMAKE_SOURCE_DIR STREQUAL CMAKE_BINARY_DIR)
	message(FATAL_ERROR
		"In-source builds are not supported; use a preset, e.g.\n"
		"  cmake --workflow --preset default")
endif()
