# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The time every package records, and so every signature: decided here
# alone. Included by cmake/reproducible.cmake, which sets source_date_epoch
# from it; run as `cmake -P cmake/source-date-epoch.cmake`, it prints it (or
# nothing), for packaging/release, which hands it on to each build as
# NUMPROMPT_SOURCE_DATE_EPOCH so that no build works it out again.
#
# It is SOURCE_DATE_EPOCH from the environment when there is one (as a
# distribution's builder sets it); else the commit's time. In a source
# tarball, made by `git archive`, git has written it into cmake/commit-time
# (export-subst in .gitattributes); in a git checkout, the file holds only
# the placeholder and git gives the time of the last commit. Elsewhere
# nothing is fixed (empty), and packages carry the build time.
get_filename_component(epoch_top "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(source_date_epoch STREQUAL "" AND DEFINED NUMPROMPT_SOURCE_DATE_EPOCH)
	set(source_date_epoch "${NUMPROMPT_SOURCE_DATE_EPOCH}")
endif()
if(source_date_epoch STREQUAL "" AND NOT DEFINED NUMPROMPT_SOURCE_DATE_EPOCH)
	file(STRINGS "${epoch_top}/cmake/commit-time" commit_time LIMIT_COUNT 1)
	if(CMAKE_PROJECT_NAME)
		set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
			"${epoch_top}/cmake/commit-time")
	endif()
	if(commit_time MATCHES "^[0-9]+$")
		set(source_date_epoch "${commit_time}")
	endif()
endif()
if(source_date_epoch STREQUAL "" AND NOT DEFINED NUMPROMPT_SOURCE_DATE_EPOCH)
	find_package(Git QUIET)
	if(GIT_FOUND)
		# Only a checkout of this project counts, not a git tree the
		# sources were unpacked into.
		execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
			WORKING_DIRECTORY "${epoch_top}"
			OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
		file(REAL_PATH "${epoch_top}" source_dir)
		if(top)
			file(REAL_PATH "${top}" top)
		endif()
		if(top STREQUAL source_dir)
			execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
				WORKING_DIRECTORY "${epoch_top}"
				OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
				ERROR_QUIET)
			# A new commit or checkout moves HEAD, and the build configures
			# again to take its time.
			execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
				WORKING_DIRECTORY "${epoch_top}"
				OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
			if(CMAKE_PROJECT_NAME AND EXISTS "${git_dir}/logs/HEAD")
				set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
					"${git_dir}/logs/HEAD")
			endif()
		endif()
	endif()
endif()
if(NOT CMAKE_PROJECT_NAME)
	# Script mode: the answer on standard output.
	execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${source_date_epoch}")
endif()
