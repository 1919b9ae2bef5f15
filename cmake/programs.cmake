# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# numprompt_program(NAME SOURCE PAGE) declares one program of the project,
# in the list of programs in CMakeLists.txt: NAME is built from SOURCE (its
# main, beside the library every program links) into
# build/PRESET/FOLDER/NAME, FOLDER being SOURCE's; PAGE is its manual page,
# in FOLDER, whose NAME line (.Nd) says what the program does: capitalised,
# that is its description, which its version resource gives. Programs built
# from one source differ only in the name they give themselves (PROGNAME)
# in a diagnostic; programs that share a page get a link to it.
#
# numprompt_programs_done() then installs the manual pages and writes the
# list as programs.json in the build folder, for what reads it outside
# CMake (the package, installer and notices steps, the tests):
#   {"programs": [{"name", "file" (with the platform's suffix), "source",
#                  "page", "description"}, ...]}
# and sets numprompt_programs (the names) and numprompt_description, what
# the packages say of the programs: a line for each page, as a NAME line
# reads (its programs, then what they do), under a line that introduces them.
include("${CMAKE_CURRENT_LIST_DIR}/json-string.cmake")
function(numprompt_program name source page)
	get_filename_component(folder "${source}" DIRECTORY)
	file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${page}" does REGEX "^\\.Nd ")
	if(NOT does)
		message(FATAL_ERROR "${folder}/${page}: no .Nd line, which says what ${name} does")
	endif()
	list(GET does 0 does)
	string(REGEX REPLACE "^\\.Nd +" "" does "${does}")
	string(SUBSTRING "${does}" 0 1 first)
	string(SUBSTRING "${does}" 1 -1 rest)
	string(TOUPPER "${first}" first)
	add_executable(${name} "${source}")
	target_compile_definitions(${name} PRIVATE PROGNAME="${name}")
	target_link_libraries(${name} PRIVATE console_io project_warnings hardening reproducible)
	set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${folder}")
	add_version_resource(${name} "${first}${rest}")
	install(TARGETS ${name} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
	set_property(GLOBAL APPEND PROPERTY numprompt_programs ${name})
	set_property(GLOBAL PROPERTY numprompt_program_${name}
		"${source}" "${folder}/${page}" "${first}${rest}" "${does}")
endfunction()

macro(numprompt_programs_done)
	get_property(numprompt_programs GLOBAL PROPERTY numprompt_programs)
	set(numprompt_pages "")
	set(numprompt_manifest "{\n  \"programs\": [")
	set(numprompt_separator "")
	foreach(numprompt_name IN LISTS numprompt_programs)
		get_property(numprompt_about GLOBAL PROPERTY numprompt_program_${numprompt_name})
		list(GET numprompt_about 0 numprompt_source)
		list(GET numprompt_about 1 numprompt_page)
		list(GET numprompt_about 2 numprompt_quoted)
		if(NOT numprompt_page IN_LIST numprompt_pages)
			list(APPEND numprompt_pages "${numprompt_page}")
			set(numprompt_links_${numprompt_page} "")
			list(GET numprompt_about 3 numprompt_does_${numprompt_page})
			set(numprompt_names_${numprompt_page} "${numprompt_name}")
		else()
			list(APPEND numprompt_links_${numprompt_page} ${numprompt_name})
			string(APPEND numprompt_names_${numprompt_page} ", ${numprompt_name}")
		endif()
		numprompt_json_string(numprompt_quoted "${numprompt_quoted}")
		string(APPEND numprompt_manifest "${numprompt_separator}\n    {\"name\": \"${numprompt_name}\", "
			"\"file\": \"${numprompt_name}${CMAKE_EXECUTABLE_SUFFIX}\", "
			"\"source\": \"${numprompt_source}\", \"page\": \"${numprompt_page}\", "
			"\"description\": ${numprompt_quoted}}")
		set(numprompt_separator ",")
	endforeach()
	string(APPEND numprompt_manifest "\n  ]\n}\n")
	file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/programs.json" CONTENT "${numprompt_manifest}")
	# Two leading spaces keep each line as it is in a package manager's view.
	set(numprompt_description "The programs:")
	foreach(numprompt_page IN LISTS numprompt_pages)
		add_man_page("${numprompt_page}" LINKS ${numprompt_links_${numprompt_page}})
		string(APPEND numprompt_description
			"\n  ${numprompt_names_${numprompt_page}} - ${numprompt_does_${numprompt_page}}")
	endforeach()
endmacro()
