# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack after the ZIP generator of a Windows build, once the .zip is
# normalized and before SHA256SUMS is written: makes the Windows installer
# from the .zip, beside it in the package folder, under the same name
# (packaging/make_msi.py says how), and signs it when packaging/release was
# given --authenticode (NUMPROMPT_AUTHENTICODE names the bundle).
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
	string(TIMESTAMP epoch "%s" UTC)
endif()
foreach(file IN LISTS CPACK_PACKAGE_FILES)
	if(NOT file MATCHES "\\.zip$")
		continue()
	endif()
	get_filename_component(name "${file}" NAME_WLE)
	execute_process(
		COMMAND "${CPACK_PYTHON}" "${CPACK_MAKE_MSI}"
			--version "${CPACK_PACKAGE_VERSION}"
			--manufacturer "${CPACK_PACKAGE_VENDOR}"
			--summary "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
			--epoch "${epoch}"
			--platform "${CPACK_NUMPROMPT_PLATFORM}"
			--path-program "${CPACK_NUMPROMPT_PATH_PROGRAM}"
			"${file}" "${CPACK_PACKAGE_DIRECTORY}/${name}.msi"
		RESULT_VARIABLE failed)
	if(failed)
		message(FATAL_ERROR "make_msi.py failed on ${file}")
	endif()
	# Signed like the programs it holds (packaging/sign-programs.cmake).
	if(NOT "$ENV{NUMPROMPT_AUTHENTICODE}" STREQUAL "")
		execute_process(
			COMMAND "${CPACK_PYTHON}" "${CPACK_AUTHENTICODE}" sign --epoch "${epoch}"
				"$ENV{NUMPROMPT_AUTHENTICODE}" "${CPACK_PACKAGE_DIRECTORY}/${name}.msi"
			RESULT_VARIABLE failed)
		if(failed)
			message(FATAL_ERROR "authenticode.py could not sign ${name}.msi")
		endif()
	endif()
	message(STATUS "made ${CPACK_PACKAGE_DIRECTORY}/${name}.msi")
endforeach()
