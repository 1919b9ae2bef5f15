# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Read by cpack once per generator. The Debian package has its own documents
# in place of the README and licence beside the programs; the RPM package
# installs the README and licence as they are; an archive unpacks into one
# folder named after it.
if(CPACK_GENERATOR STREQUAL "DEB")
	set(CPACK_COMPONENTS_ALL programs debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
	set(CPACK_COMPONENTS_ALL programs docs)
	# rpmbuild refuses a path with a space, and it works under the package
	# folder: from a build folder with one, it is given a symbolic link to
	# that folder instead, in a private folder made fresh for this run
	# (mktemp -d: mode 0700, a name no one can guess beforehand). cpack
	# copies the package through the link after the last script has run, so
	# the folder is removed once this cpack has ended, by a watcher started
	# here. The package does not hold the path, so
	# its bytes stay the same.
	if(CPACK_PACKAGE_DIRECTORY MATCHES " ")
		set(tmp "$ENV{TMPDIR}")
		if(tmp STREQUAL "" OR tmp MATCHES " ")
			set(tmp /tmp)
		endif()
		execute_process(COMMAND mktemp -d "${tmp}/numprompt-rpm.XXXXXXXXXX"
			OUTPUT_VARIABLE private OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
		if(failed)
			message(FATAL_ERROR "mktemp -d could not make a private folder in ${tmp}")
		endif()
		# The shell's parent is this cpack; the watcher it leaves behind
		# outlives the shell, not the cpack.
		execute_process(COMMAND sh -c
			"cpack=$PPID; (trap '' HUP; while kill -0 $cpack 2>/dev/null; do sleep 0.2; done; rm -rf -- \"$1\") </dev/null >/dev/null 2>&1 &"
			sh "${private}")
		file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
		set(link "${private}/packages")
		file(CREATE_LINK "${CPACK_PACKAGE_DIRECTORY}" "${link}" SYMBOLIC)
		set(CPACK_PACKAGE_DIRECTORY "${link}")
	endif()
	# The licence and the notices are %license files, kept by an install
	# without documents; the licence of everything inside and the bundled
	# libraries come from the notices (packaging/notices.py).
	set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/numprompt/LICENSE")
	if(CPACK_NUMPROMPT_NOTICES)
		include("${CPACK_NUMPROMPT_NOTICES_DIR}/rpm.cmake")
		list(APPEND CPACK_RPM_USER_FILELIST "%license /usr/share/doc/numprompt/NOTICES")
	endif()
else()
	set(CPACK_COMPONENTS_ALL programs docs)
	set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# The generators stamp every file, folder and archive member with this time
# (see cmake/reproducible.cmake).
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND NOT CPACK_SOURCE_DATE_EPOCH STREQUAL "")
	set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SOURCE_DATE_EPOCH}")
endif()
