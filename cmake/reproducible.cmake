# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The same commit gives byte-identical programs and packages, whatever the
# build folder, the time and the user.
#
# Every time stamp written into a package is SOURCE_DATE_EPOCH: the one in
# the environment when there is one (as a distribution's builder sets it),
# else the commit's time. In a source tarball, made by `git archive`, git has
# written it into cmake/commit-time (export-subst in .gitattributes); in a
# git checkout, the file holds only the placeholder and git gives the time
# of the last commit. Elsewhere nothing is fixed and packages carry the
# build time. cpack reads it from packaging/generator-settings.cmake.
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(source_date_epoch STREQUAL "")
	file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/commit-time" commit_time LIMIT_COUNT 1)
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
		"${PROJECT_SOURCE_DIR}/cmake/commit-time")
	if(commit_time MATCHES "^[0-9]+$")
		set(source_date_epoch "${commit_time}")
	endif()
endif()
if(source_date_epoch STREQUAL "")
	find_package(Git QUIET)
	if(GIT_FOUND)
		# Only a checkout of this project counts, not a git tree the
		# sources were unpacked into.
		execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
			WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
			OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
		file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_dir)
		if(top)
			file(REAL_PATH "${top}" top)
		endif()
		if(top STREQUAL source_dir)
			execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
				WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
				OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
				ERROR_QUIET)
			# A new commit or checkout moves HEAD, and the build configures
			# again to take its time.
			execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
				WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
				OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
			if(EXISTS "${git_dir}/logs/HEAD")
				set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
					"${git_dir}/logs/HEAD")
			endif()
		endif()
	endif()
endif()
if(source_date_epoch STREQUAL "")
	message(STATUS "No SOURCE_DATE_EPOCH, commit time or git checkout: "
		"the packages carry the build time")
endif()
set(CPACK_SOURCE_DATE_EPOCH "${source_date_epoch}")

# The mode of every folder in a package; packaging/set-folder-modes.cmake sets
# it, as a umask other than 022 would take bits from it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
	OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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
