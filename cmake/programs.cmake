# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# numprompt_program(NAME SOURCE PAGE DESCRIPTION) declares one program of
# the project, in the list of programs in CMakeLists.txt: NAME is built from
# SOURCE (its main, beside the library every program links) into
# build/PRESET/FOLDER/NAME, FOLDER being SOURCE's; PAGE is its manual page;
# DESCRIPTION, in one line, is what its version resource says. Programs
# built from one source differ only in the name they give themselves
# (PROGNAME) in a diagnostic; programs that share a page get a link to it.
#
# numprompt_programs_done() then installs the manual pages and writes the
# list as programs.json in the build folder, for what reads it outside
# CMake (the package, installer and notices steps, the tests):
#   {"programs": [{"name", "file" (with the platform's suffix), "source",
#                  "page", "description"}, ...]}
# and sets numprompt_programs (the names) and numprompt_pages (each page
# once, as its source path) for the rest of CMake.
include("${CMAKE_CURRENT_LIST_DIR}/json-string.cmake")
function(numprompt_program name source page description)
	get_filename_component(folder "${source}" DIRECTORY)
	add_executable(${name} "${source}")
	target_compile_definitions(${name} PRIVATE PROGNAME="${name}")
	target_link_libraries(${name} PRIVATE console_io project_warnings hardening reproducible)
	set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${folder}")
	add_version_resource(${name} "${description}")
	install(TARGETS ${name} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
	set_property(GLOBAL APPEND PROPERTY numprompt_programs ${name})
	set_property(GLOBAL PROPERTY numprompt_program_${name}
		"${source}" "${folder}/${page}" "${description}")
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
		list(GET numprompt_about 2 numprompt_description)
		if(NOT numprompt_page IN_LIST numprompt_pages)
			list(APPEND numprompt_pages "${numprompt_page}")
			set(numprompt_links_${numprompt_page} "")
		else()
			list(APPEND numprompt_links_${numprompt_page} ${numprompt_name})
		endif()
		numprompt_json_string(numprompt_description "${numprompt_description}")
		string(APPEND numprompt_manifest "${numprompt_separator}\n    {\"name\": \"${numprompt_name}\", "
			"\"file\": \"${numprompt_name}${CMAKE_EXECUTABLE_SUFFIX}\", "
			"\"source\": \"${numprompt_source}\", \"page\": \"${numprompt_page}\", "
			"\"description\": ${numprompt_description}}")
		set(numprompt_separator ",")
	endforeach()
	string(APPEND numprompt_manifest "\n  ]\n}\n")
	file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/programs.json" CONTENT "${numprompt_manifest}")
	foreach(numprompt_page IN LISTS numprompt_pages)
		add_man_page("${numprompt_page}" LINKS ${numprompt_links_${numprompt_page}})
	endforeach()
endmacro()
