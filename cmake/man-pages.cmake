# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# add_man_page(PAGE [LINKS NAME...]): the manual page PAGE (NAME.1, beside
# the program's source) is written into the build folder with the project
# and its version on its .Os line, which the footer shows on every renderer
# (the page's own .Os line names neither), gzipped as distributions install
# it, and installed with the programs to share/man/man1. Each LINKS name is
# a further program the page documents; it gets a symbolic link to the
# page. Windows has no man, nor has a WASI runtime or a browser: there the
# page is rendered to NAME.html by mandoc, a page a browser shows, and
# installed beside the README (LINKS are left out: the links' programs are
# named in the page). Each page as written is added to the global property
# numprompt_man_pages.
find_program(GZIP gzip)
set(man_as_html OFF)
if(WIN32 OR WASI)
	set(man_as_html ON)
	find_program(MANDOC mandoc)
	if(NOT MANDOC)
		message(FATAL_ERROR "mandoc not found (Debian package mandoc): the ${CMAKE_SYSTEM_NAME} "
			"packages carry the manual pages as HTML, which it renders")
	endif()
endif()
function(add_man_page page)
	cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
	get_filename_component(name "${page}" NAME)
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
		"${CMAKE_CURRENT_SOURCE_DIR}/${page}")
	file(READ "${CMAKE_CURRENT_SOURCE_DIR}/${page}" text)
	string(REGEX REPLACE "\n\\.Os[^\n]*" "\n.Os ${PROJECT_NAME} ${PROJECT_VERSION}" text "${text}")
	if(NOT text MATCHES "\n\\.Os ")
		message(FATAL_ERROR "${page}: no .Os line, which gives the footer the version")
	endif()
	# Written anew only when it changed, so that a configure remakes nothing.
	set(written "${CMAKE_CURRENT_BINARY_DIR}/${name}")
	file(WRITE "${written}.new" "${text}")
	file(COPY_FILE "${written}.new" "${written}" ONLY_IF_DIFFERENT)
	file(REMOVE "${written}.new")
	set_property(GLOBAL APPEND PROPERTY numprompt_man_pages "${written}")
	string(REGEX MATCH "[0-9]$" section "${name}")
	if(man_as_html)
		string(REGEX REPLACE "\\.[0-9]$" ".html" html "${name}")
		set(html "${CMAKE_CURRENT_BINARY_DIR}/${html}")
		add_custom_command(OUTPUT "${html}"
			COMMAND "${MANDOC}" -Thtml -Wwarning "${written}" > "${html}.new"
			COMMAND "${CMAKE_COMMAND}" -E rename "${html}.new" "${html}"
			DEPENDS "${written}"
			VERBATIM)
		add_custom_target(man-${name} ALL DEPENDS "${html}")
		set_property(GLOBAL APPEND PROPERTY numprompt_man_targets man-${name})
		install(FILES "${html}" DESTINATION . COMPONENT programs)
		return()
	endif()
	if(NOT GZIP)
		message(FATAL_ERROR "gzip is needed to install the manual pages")
	endif()
	# -n leaves the name and time out of the file, so it is the same from
	# every build.
	add_custom_command(OUTPUT "${written}.gz"
		COMMAND "${GZIP}" -9nkf "${written}"
		DEPENDS "${written}"
		VERBATIM)
	add_custom_target(man-${name} ALL DEPENDS "${written}.gz")
	set_property(GLOBAL APPEND PROPERTY numprompt_man_targets man-${name})

	set(links "")
	foreach(link IN LISTS arg_LINKS)
		file(CREATE_LINK "${name}.gz" "${CMAKE_CURRENT_BINARY_DIR}/${link}.${section}.gz" SYMBOLIC)
		list(APPEND links "${CMAKE_CURRENT_BINARY_DIR}/${link}.${section}.gz")
	endforeach()
	install(FILES "${written}.gz" ${links}
		DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}"
		COMPONENT programs)
endfunction()
