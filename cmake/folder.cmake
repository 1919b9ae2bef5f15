# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The characters the tools of the build cannot take in a folder's path at
# all (CMake 3.25, Ninja 1.11), however the project quotes its commands:
# the configure of a source or build folder whose path holds one stops at
# once, with one line naming it. Every other character builds: the
# project's commands quote each path (a space, ', $, (, ), & included).
# packaging/release runs this file first (cmake -P cmake/folder.cmake, which
# checks the folder it runs in, and then says its refusal in one line on
# standard error and nothing on acceptance).
# (A `\` never gets this far: CMake reads it as `/` in every path, the
# current folder's too, so it finds no such tree; packaging/release refuses
# it itself.)
function(numprompt_folder_refusal folder out)
	set(why "")
	if(folder MATCHES ";")
		set(why "';', which CMake takes for a list's separator (its own modules split the path there)")
	elseif(folder MATCHES "\"")
		set(why "'\"', which CMake writes unescaped into the files of its compiler checks")
	elseif(folder MATCHES "[#<>]")
		set(why "'${CMAKE_MATCH_0}', which CMake refuses in the name of a file that a build step makes")
	elseif(folder MATCHES "[][]")
		set(why "'${CMAKE_MATCH_0}', a bracket to CMake's lists, which then do not split a list of such paths")
	elseif(folder MATCHES "[|]")
		set(why "'|', which CMake leaves unescaped in Ninja's build file, where it separates dependencies")
	elseif(folder MATCHES "[?]")
		set(why "'?', which CMake leaves unquoted in commands, where the shell expands it as a pattern")
	else()
		# CMake writes a line feed as it is into Ninja's build file, and the
		# build a tab into the settings its scripts read (JSON).
		foreach(code RANGE 1 31)
			string(ASCII ${code} character)
			string(FIND "${folder}" "${character}" at)
			if(at GREATER -1)
				set(why "a control character (code ${code}), which the build's own files hold unescaped")
				break()
			endif()
		endforeach()
	endif()
	set(${out} "${why}" PARENT_SCOPE)
endfunction()

foreach(numprompt_kind IN ITEMS source build)
	if(numprompt_kind STREQUAL "source")
		set(numprompt_folder "${CMAKE_SOURCE_DIR}")
	elseif(CMAKE_BINARY_DIR STREQUAL CMAKE_SOURCE_DIR)
		break()
	else()
		set(numprompt_folder "${CMAKE_BINARY_DIR}")
	endif()
	numprompt_folder_refusal("${numprompt_folder}" numprompt_why)
	if(numprompt_why)
		string(CONCAT numprompt_refusal "the ${numprompt_kind} folder's path holds "
			"${numprompt_why}: build from a folder whose path has none")
		if(CMAKE_SCRIPT_MODE_FILE)
			message(NOTICE "${numprompt_refusal}")
			return()
		endif()
		message(FATAL_ERROR "${numprompt_refusal}")
	endif()
endforeach()
