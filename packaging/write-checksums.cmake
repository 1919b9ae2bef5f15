# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Run by cpack after each generator, once the package is normalized: writes
# SHA256SUMS beside the packages, in the form `sha256sum -c` reads. The
# .tar.gz, the .deb and the .rpm come from three generators, one run each,
# and the .msi is made straight into the folder (packaging/make-msi.cmake),
# so the list is the packages of this version already in the folder, with
# this generator's taken from where it made them.
set(made "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
	get_filename_component(name "${file}" NAME)
	list(APPEND made "${name}")
	set(path_${name} "${file}")
endforeach()
file(GLOB present RELATIVE "${CPACK_PACKAGE_DIRECTORY}"
	"${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}[-_]${CPACK_PACKAGE_VERSION}[-_]*")
list(FILTER present INCLUDE REGEX "\\.(tar\\.gz|deb|rpm|zip|msi)$")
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
