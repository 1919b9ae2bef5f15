# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack after it has installed what a package holds and before it
# packs it: folders are made under the builder's umask, so they are set to
# one mode here, and every package is the same whoever builds it. (Files get
# their modes from the install rules, whatever the umask.)
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry IN LISTS entries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
	if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
		file(CHMOD "${entry}" PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
	endif()
endforeach()
