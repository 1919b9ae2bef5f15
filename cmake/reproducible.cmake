# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The same commit gives byte-identical programs and packages, whatever the
# build folder, the time and the user.
#
# Every time stamp written into a package is SOURCE_DATE_EPOCH, decided in
# cmake/source-date-epoch.cmake; packaging/pack.py gets it from packaging.json.
include("${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake")
if(source_date_epoch STREQUAL "")
	message(STATUS "No SOURCE_DATE_EPOCH, commit time or git checkout: "
		"the packages carry the build time")
endif()

# Linked privately by the programs and their library: no path of the build
# reaches the objects, and the Windows linker writes no link time into the
# .exe header.
add_library(reproducible INTERFACE)
target_compile_options(reproducible INTERFACE
	"-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
	"-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
if(WIN32)
	target_link_options(reproducible INTERFACE "LINKER:--no-insert-timestamp")
endif()
