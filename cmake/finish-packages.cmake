# Run by cpack after each generator, before it moves the package it made to
# the package folder.
#
# First the package is rewritten so that it holds nothing of the builder
# (cmake/normalize_package.py says what). Then SHA256SUMS is written beside
# the packages, in the form `sha256sum -c` reads. The .tar.gz and the .deb
# come from two generators, one run each, so the list is the packages of
# this version already in the folder, with this generator's taken from where
# it made them.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
	string(TIMESTAMP epoch "%s" UTC)
endif()
execute_process(
	COMMAND "${CPACK_PYTHON}" "${CPACK_NORMALIZE_PACKAGE}" "${epoch}" ${CPACK_PACKAGE_FILES}
	RESULT_VARIABLE failed)
if(failed)
	message(FATAL_ERROR "normalize_package.py failed on ${CPACK_PACKAGE_FILES}")
endif()

set(made "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
	get_filename_component(name "${file}" NAME)
	list(APPEND made "${name}")
	set(path_${name} "${file}")
endforeach()
file(GLOB present RELATIVE "${CPACK_PACKAGE_DIRECTORY}"
	"${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}[-_]${CPACK_PACKAGE_VERSION}[-_]*")
list(FILTER present INCLUDE REGEX "\\.(tar\\.gz|deb|zip)$")
foreach(name IN LISTS present)
	if(NOT name IN_LIST made)
		set(path_${name} "${CPACK_PACKAGE_DIRECTORY}/${name}")
	endif()
endforeach()
set(packages ${made} ${present})
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(sums "")
foreach(name IN LISTS packages)
	file(SHA256 "${path_${name}}" sum)
	string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
