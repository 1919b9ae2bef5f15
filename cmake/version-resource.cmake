# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# add_version_resource(TARGET DESCRIPTION): on Windows, gives the program
# TARGET a version resource: what Explorer's file properties show, with the
# project's name and version, the copyright line of the licence and its
# holder as the company, and the
# program's own name and DESCRIPTION (kept as the target's FILE_DESCRIPTION).
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright LIMIT_COUNT 1 REGEX "^Copyright ")
# The company is the copyright holder, as the licence names it.
string(REGEX REPLACE "^Copyright (\\(c\\) )?[0-9, -]+ " "" company "${copyright}")
function(add_version_resource program description)
	if(NOT WIN32)
		return()
	endif()
	set(rc "${CMAKE_CURRENT_BINARY_DIR}/${program}-version.rc")
	set(object "${CMAKE_CURRENT_BINARY_DIR}/${program}-version.rc.obj")
	configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in" "${rc}" @ONLY)
	# windres runs its preprocessor through sh, with the input's name and
	# the include folders unquoted in the command: the resource script goes
	# in on standard input and needs no include folder of the build's, so
	# no path reaches that shell.
	add_custom_command(OUTPUT "${object}"
		COMMAND "${WINDRES}" --input-format=rc --output-format=coff -o "${object}" < "${rc}"
		DEPENDS "${rc}"
		COMMENT "Compiling the version resource of ${program}"
		VERBATIM)
	set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
	target_sources(${program} PRIVATE "${object}")
	set_target_properties(${program} PROPERTIES FILE_DESCRIPTION "${description}")
endfunction()
