# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack after it has installed what a package holds and before it
# packs it: when packaging/release was given --authenticode, it names the
# PKCS#12 bundle in NUMPROMPT_AUTHENTICODE, and every staged .exe is signed
# (packaging/authenticode.py), so that the .zip, the installer made from it
# and their checksums hold the signed programs.
set(bundle "$ENV{NUMPROMPT_AUTHENTICODE}")
if(bundle STREQUAL "" OR NOT CPACK_GENERATOR STREQUAL "ZIP")
	return()
endif()
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
if(NOT programs)
	return()
endif()
execute_process(
	COMMAND "${CPACK_PYTHON}" "${CPACK_AUTHENTICODE}" sign --epoch "$ENV{SOURCE_DATE_EPOCH}"
		"${bundle}" ${programs}
	RESULT_VARIABLE failed)
if(failed)
	message(FATAL_ERROR "authenticode.py could not sign ${programs}")
endif()
