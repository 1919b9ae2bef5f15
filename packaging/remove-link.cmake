# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack last, after the RPM generator of a build whose folder has a
# space in its path: removes the temporary folder that holds the link
# rpmbuild was given in its place (packaging/generator-settings.cmake).
if(NOT CPACK_RPM_LINK_FOLDER STREQUAL "")
	file(REMOVE_RECURSE "${CPACK_RPM_LINK_FOLDER}")
endif()
