# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The notices of the code of others in the programs, found from their links
# (packaging/notices.py says how): each program's link writes its map to
# notices/PROGRAM.map, and once all are linked notices.py writes the
# NOTICES file that every package carries beside the licence (NOTICES.txt,
# with CR LF line endings, for Windows; the WASI package's names the npm
# packages its web page carries too) and notices/embedded.json, all of what
# it found, from which the .deb and .rpm modules (packaging/formats/) write
# their licence fields, and which the package test and the release read.
#
# A build whose programs embed what notices.py cannot describe (the
# sanitizers' runtime, say) turns it off; its packages carry no NOTICES.
#
# notices.py traces the objects linked to their source files in Debian's
# source packages of the libraries, which it fetches (apt-get source) into
# NUMPROMPT_DEBIAN_SOURCES the first time; the presets share one such
# folder, build/debian-sources.
option(NUMPROMPT_NOTICES "Make the notices of the code of others in the programs" ON)
set(NUMPROMPT_DEBIAN_SOURCES "${PROJECT_BINARY_DIR}/debian-sources" CACHE PATH
	"Where the notices keep Debian's source packages of the libraries linked, once fetched")
set(notices_programs ${numprompt_programs})
set(notices_dir "${PROJECT_BINARY_DIR}/notices")
set(notices_windows "")
set(notices_file NOTICES)
if(WIN32)
	set(notices_windows --windows)
	set(notices_file NOTICES.txt)
endif()
set(notices_outputs ${notices_file} embedded.json)
list(TRANSFORM notices_outputs PREPEND "${notices_dir}/")
if(NUMPROMPT_NOTICES)
	find_program(DPKG_QUERY dpkg-query)
	if(NOT DPKG_QUERY)
		message(FATAL_ERROR "dpkg-query not found: the notices are made from Debian's "
			"package database (configure with -DNUMPROMPT_NOTICES=OFF to build without them)")
	endif()
	file(MAKE_DIRECTORY "${notices_dir}")
	# The link runs in the build folder of the folder that declares the
	# program, so the map is named from there: CMake escapes a link option's
	# `$` for Ninja twice, and a `$(...)` in the build folder's path would
	# reach the shell as a command.
	file(RELATIVE_PATH notices_map_dir "${CMAKE_CURRENT_BINARY_DIR}" "${notices_dir}")
	set(notices_args "")
	foreach(program IN LISTS notices_programs)
		target_link_options(${program} PRIVATE "LINKER:-Map=${notices_map_dir}/${program}.map")
		list(APPEND notices_args
			"${program}=${program}${CMAKE_EXECUTABLE_SUFFIX}=${notices_dir}/${program}.map")
	endforeach()
	# The toolchain's own programs, for the release's toolchain record.
	set(notices_tools "${CMAKE_CXX_COMPILER}" "${CMAKE_LINKER}")
	foreach(part IN ITEMS cc1plus as)
		execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-prog-name=${part}
			OUTPUT_VARIABLE tool OUTPUT_STRIP_TRAILING_WHITESPACE)
		if(IS_ABSOLUTE "${tool}")
			list(APPEND notices_tools "${tool}")
		else()
			find_program(tool_${part} "${tool}")
			if(tool_${part})
				list(APPEND notices_tools "${tool_${part}}")
			endif()
		endif()
	endforeach()
	list(TRANSFORM notices_tools PREPEND "--tool=")
	# The platform's row names its linker's map format.
	set(notices_platform "")
	if(NUMPROMPT_PLATFORM)
		set(notices_platform "--platform=${NUMPROMPT_PLATFORM}")
	endif()
	# The npm packages the package carries beside the programs
	# (packaging/install-rules.cmake's vendored), which NOTICES names too.
	set(notices_vendored "")
	if(vendored)
		set(notices_vendored "--vendored=${vendored}")
	endif()
	add_custom_command(OUTPUT ${notices_outputs}
		COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/packaging/notices.py"
			--out "${notices_dir}" --build "${PROJECT_BINARY_DIR}" --version "${PROJECT_VERSION}"
			--licence "${PROJECT_SOURCE_DIR}/LICENSE"
			--sources "${NUMPROMPT_DEBIAN_SOURCES}" ${notices_windows}
			${notices_platform} ${notices_vendored} ${notices_tools} ${notices_args}
		DEPENDS ${notices_programs} "${PROJECT_SOURCE_DIR}/packaging/notices.py"
			"${PROJECT_SOURCE_DIR}/LICENSE" ${vendored}
		COMMENT "Finding what the programs embed, for the notices"
		VERBATIM)
	add_custom_target(notices ALL DEPENDS ${notices_outputs})
endif()
