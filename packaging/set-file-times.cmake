# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack after it has installed what a package holds and before it
# packs it: every staged file, folder and link gets the time
# SOURCE_DATE_EPOCH. rpmbuild records the times it finds (it can only lower
# later ones to SOURCE_DATE_EPOCH), and a checkout's files carry the time
# they were checked out. The archive generators and the normalizer set
# their own times; this makes all of them agree.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
	return()
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
execute_process(COMMAND touch -h -d "@${epoch}" -- ${entries}
	"${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
	RESULT_VARIABLE failed)
if(failed)
	message(FATAL_ERROR "touch could not set the times of ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
