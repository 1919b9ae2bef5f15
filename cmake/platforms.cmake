# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Reads a row of the table of platforms, cmake/platforms.json, which says
# what each field means.
#
# numprompt_platform(PRESET) sets platform_FIELD for each field of that row
# (an array as a list, true and false as ON and OFF, an object's fields as
# platform_FIELD_SUBFIELD) and platform_preset; a field the row leaves out
# is empty. numprompt_platform_of(SYSTEM PROCESSOR OUT) sets OUT to the
# preset of the row for that system and processor, or to nothing.
# numprompt_platforms(OUT) sets OUT to every preset, in the table's order.
# numprompt_toolchain_platform(SYSTEM), in a toolchain file that builds for
# SYSTEM on another machine, reads the row of NUMPROMPT_PLATFORM, which must
# be one of SYSTEM's and not the build machine's own, or stops, naming the
# presets it could be.
set(numprompt_platforms_table "${CMAKE_CURRENT_LIST_DIR}/platforms.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${numprompt_platforms_table}")
file(READ "${numprompt_platforms_table}" numprompt_platforms_json)

function(numprompt_platforms out)
	string(JSON count LENGTH "${numprompt_platforms_json}" platforms)
	math(EXPR last "${count} - 1")
	set(presets "")
	foreach(i RANGE ${last})
		string(JSON preset GET "${numprompt_platforms_json}" platforms ${i} preset)
		list(APPEND presets "${preset}")
	endforeach()
	set(${out} "${presets}" PARENT_SCOPE)
endfunction()

function(numprompt_platform_of system processor out)
	string(JSON count LENGTH "${numprompt_platforms_json}" platforms)
	math(EXPR last "${count} - 1")
	set(found "")
	foreach(i RANGE ${last})
		string(JSON row_system GET "${numprompt_platforms_json}" platforms ${i} system)
		string(JSON row_processor GET "${numprompt_platforms_json}" platforms ${i} processor)
		if(row_system STREQUAL system AND row_processor STREQUAL processor)
			string(JSON found GET "${numprompt_platforms_json}" platforms ${i} preset)
			break()
		endif()
	endforeach()
	set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The value at a path of the JSON text, as a CMake value.
function(numprompt_platform_value json out)
	string(JSON type TYPE "${json}" ${ARGN})
	if(type STREQUAL "ARRAY")
		string(JSON count LENGTH "${json}" ${ARGN})
		set(value "")
		if(count GREATER 0)
			math(EXPR last "${count} - 1")
			foreach(i RANGE ${last})
				string(JSON item GET "${json}" ${ARGN} ${i})
				list(APPEND value "${item}")
			endforeach()
		endif()
	elseif(type STREQUAL "BOOLEAN")
		string(JSON value GET "${json}" ${ARGN})
		if(value)
			set(value ON)
		else()
			set(value OFF)
		endif()
	else()
		string(JSON value GET "${json}" ${ARGN})
	endif()
	set(${out} "${value}" PARENT_SCOPE)
endfunction()

macro(numprompt_platform preset)
	numprompt_platform_row("${preset}" numprompt_platform_fields)
	foreach(numprompt_field IN LISTS numprompt_platform_fields)
		set(platform_${numprompt_field} "${numprompt_platform_${numprompt_field}}")
	endforeach()
endmacro()

# Sets numprompt_platform_FIELD in the caller's scope for every field of
# the row, and OUT to the names of the fields of every row (each emptied
# first, so that a field this row leaves out is empty).
function(numprompt_platform_row preset out)
	string(JSON count LENGTH "${numprompt_platforms_json}" platforms)
	math(EXPR last "${count} - 1")
	set(row "")
	set(fields "")
	foreach(i RANGE ${last})
		string(JSON name GET "${numprompt_platforms_json}" platforms ${i} preset)
		string(JSON members LENGTH "${numprompt_platforms_json}" platforms ${i})
		math(EXPR last_member "${members} - 1")
		foreach(m RANGE ${last_member})
			string(JSON field MEMBER "${numprompt_platforms_json}" platforms ${i} ${m})
			string(JSON type TYPE "${numprompt_platforms_json}" platforms ${i} ${field})
			if(type STREQUAL "OBJECT")
				string(JSON subs LENGTH "${numprompt_platforms_json}" platforms ${i} ${field})
				math(EXPR last_sub "${subs} - 1")
				foreach(s RANGE ${last_sub})
					string(JSON sub MEMBER "${numprompt_platforms_json}" platforms ${i} ${field} ${s})
					list(APPEND fields "${field}_${sub}")
					if(name STREQUAL preset)
						numprompt_platform_value("${numprompt_platforms_json}" value
							platforms ${i} ${field} ${sub})
						set(value_${field}_${sub} "${value}")
					endif()
				endforeach()
			else()
				list(APPEND fields "${field}")
				if(name STREQUAL preset)
					numprompt_platform_value("${numprompt_platforms_json}" value
						platforms ${i} ${field})
					set(value_${field} "${value}")
				endif()
			endif()
		endforeach()
		if(name STREQUAL preset)
			set(row ${i})
		endif()
	endforeach()
	if(row STREQUAL "")
		numprompt_platforms(presets)
		list(JOIN presets ", " presets)
		message(FATAL_ERROR "No platform '${preset}' in cmake/platforms.json (known: ${presets})")
	endif()
	list(REMOVE_DUPLICATES fields)
	foreach(field IN LISTS fields)
		set(numprompt_platform_${field} "${value_${field}}" PARENT_SCOPE)
	endforeach()
	set(${out} "${fields}" PARENT_SCOPE)
endfunction()

macro(numprompt_toolchain_platform system)
	# The compiler checks run in projects of their own, which get it from
	# the toolchain file.
	list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NUMPROMPT_PLATFORM)
	if(NUMPROMPT_PLATFORM)
		numprompt_platform("${NUMPROMPT_PLATFORM}")
	endif()
	if(NOT NUMPROMPT_PLATFORM OR NOT platform_system STREQUAL "${system}" OR platform_native)
		numprompt_platforms(numprompt_presets)
		set(numprompt_fitting "")
		foreach(numprompt_preset IN LISTS numprompt_presets)
			numprompt_platform("${numprompt_preset}")
			if(platform_system STREQUAL "${system}" AND NOT platform_native)
				list(APPEND numprompt_fitting "${numprompt_preset}")
			endif()
		endforeach()
		list(JOIN numprompt_fitting ", " numprompt_fitting)
		message(FATAL_ERROR
			"NUMPROMPT_PLATFORM is '${NUMPROMPT_PLATFORM}': set it to one of ${numprompt_fitting}")
	endif()
endmacro()
