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
	# that folder instead, from the temporary folder. cpack copies the
	# package through the link after the last script has run, so the link
	# stays; it is named after the user and the folder, so the next build
	# of the folder makes it again in the same place. The package does not
	# hold the path, so its bytes stay the same.
	if(CPACK_PACKAGE_DIRECTORY MATCHES " ")
		set(tmp "$ENV{TMPDIR}")
		if(tmp STREQUAL "" OR tmp MATCHES " ")
			set(tmp /tmp)
		endif()
		execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
		string(SHA256 folder "${CPACK_PACKAGE_DIRECTORY}")
		string(SUBSTRING "${folder}" 0 16 folder)
		set(link "${tmp}/numprompt-rpm-${user}-${folder}")
		file(REMOVE "${link}")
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
