# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The packages' changelogs, made from the project's CHANGELOG.md, whose
# releases are headings "## VERSION - YYYY-MM-DD" followed by "- " items,
# continued by indented lines. The newest release must be the one being
# built. A release with no items yet (as packaging/new-version adds one)
# says so in one item: a package changelog's entry must list something.
#
# debian_changelog(MARKDOWN OUTPUT): the Debian package's changelog; the date
# of a release becomes its trailer's time, midnight UTC.
# rpm_changelog(MARKDOWN OUTPUT RELEASE): the %changelog section of the RPM
# package, each release as VERSION-RELEASE; its text as it is to be shown
# (packaging/formats/rpm.py doubles each % where it writes the build recipe, as
# rpmbuild expands macros there).
function(debian_changelog markdown output)
	_package_changelog(debian "${markdown}" "${output}" "")
endfunction()

function(rpm_changelog markdown output release)
	_package_changelog(rpm "${markdown}" "${output}" "${release}")
endfunction()

function(_package_changelog format markdown output release)
	file(READ "${markdown}" text)
	# Keep semicolons in the text from splitting the list of lines.
	string(REPLACE ";" "\\;" text "${text}")
	string(REPLACE "\n" ";" lines "${text}")
	set(weekdays Sun Mon Tue Wed Thu Fri Sat)
	set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
	set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
	if(format STREQUAL "debian")
		set(item "  * ")
		set(continued "    ")
	else()
		set(item "- ")
		set(continued "  ")
	endif()
	set(out "")
	set(trailer "")
	set(version "")
	set(none "${item}No changes listed.\n")
	set(listed ON)
	foreach(line IN LISTS lines)
		if(line MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
			if(NOT listed)
				string(APPEND out "${none}")
			endif()
			set(listed OFF)
			# The newest release is the one being built.
			if(NOT version AND NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
				message(FATAL_ERROR "${markdown}: the newest release is ${CMAKE_MATCH_1}, "
					"the project's version is ${PROJECT_VERSION}")
			endif()
			set(version "${CMAKE_MATCH_1}")
			math(EXPR year "${CMAKE_MATCH_2}")
			math(EXPR month "${CMAKE_MATCH_3}")
			math(EXPR month_index "${month} - 1")
			set(day "${CMAKE_MATCH_4}")
			# The day of the week, by Sakamoto's method.
			set(y "${year}")
			if(month LESS 3)
				math(EXPR y "${y} - 1")
			endif()
			list(GET month_offsets ${month_index} offset)
			math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
			list(GET weekdays ${weekday} weekday_name)
			list(GET months ${month_index} month_name)
			if(format STREQUAL "debian")
				string(APPEND out "${trailer}${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
				set(trailer "\n -- ${package_contact}  ${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000\n\n")
			else()
				math(EXPR day "${day}")
				string(APPEND out "${trailer}* ${weekday_name} ${month_name} ${day} ${year} "
					"${package_contact} - ${version}-${release}\n")
				set(trailer "\n")
			endif()
		elseif(version AND line MATCHES "^(- |  +)(.*)$")
			set(text "${CMAKE_MATCH_2}")
			if(CMAKE_MATCH_1 STREQUAL "- ")
				string(APPEND out "${item}${text}\n")
				set(listed ON)
			else()
				string(APPEND out "${continued}${text}\n")
			endif()
		endif()
	endforeach()
	if(NOT version)
		message(FATAL_ERROR "${markdown}: no release heading '## VERSION - YYYY-MM-DD'")
	endif()
	if(NOT listed)
		string(APPEND out "${none}")
	endif()
	if(format STREQUAL "debian")
		string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
		string(APPEND out "${trailer}")
	endif()
	file(WRITE "${output}" "${out}")
endfunction()
