# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack after each generator, before it moves the package it made to
# the package folder: the package is rewritten so that it holds nothing of
# the builder (packaging/normalize_package.py says what).
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
	string(TIMESTAMP epoch "%s" UTC)
endif()
# A .deb gets the control fields of what its programs embed
# (packaging/notices.py writes them).
set(control "")
if(CPACK_NUMPROMPT_NOTICES)
	set(control --deb-control "${CPACK_NUMPROMPT_NOTICES_DIR}/deb-control")
endif()
execute_process(
	COMMAND "${CPACK_PYTHON}" "${CPACK_NORMALIZE_PACKAGE}" ${control} "${epoch}"
		${CPACK_PACKAGE_FILES}
	RESULT_VARIABLE failed)
if(failed)
	message(FATAL_ERROR "normalize_package.py failed on ${CPACK_PACKAGE_FILES}")
endif()
