# The programs and their manual pages install themselves beside their
# targets (component "programs"). This adds the documents and the packages.
#
# Components: "docs" is the README and the licence, beside bin/ in the
# Windows .zip and where the platform keeps documentation elsewhere;
# "debian" is what a Debian package has in their place (the licence as its
# copyright file, the changelog, and lintian's overrides). "debian" is left
# out of a plain `cmake --install`.
set(CPACK_PACKAGE_VENDOR "the numprompt authors")
set(CPACK_PACKAGE_CONTACT
	"numprompt maintainers <maintainers@users.noreply.c-seed-4c3da1ff.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

if(WIN32)
	set(doc_destination .)
	set(package_platform windows)
	set(CPACK_GENERATOR ZIP)
else()
	set(doc_destination "${CMAKE_INSTALL_DOCDIR}")
	string(TOLOWER "${CMAKE_SYSTEM_NAME}" package_platform)
	# The Debian package holds the static release programs, which need no
	# other package; a dynamic build would need its dependencies named.
	set(CPACK_GENERATOR TGZ)
	if(NUMPROMPT_STATIC_PIE)
		list(APPEND CPACK_GENERATOR DEB)
	endif()
endif()
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
	DESTINATION "${doc_destination}"
	COMPONENT docs)

if(NOT WIN32)
	include(packaging/debian-changelog.cmake)
	set(changelog "${PROJECT_BINARY_DIR}/debian/changelog")
	debian_changelog("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${changelog}")
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
		"${PROJECT_SOURCE_DIR}/CHANGELOG.md")
	add_custom_command(OUTPUT "${changelog}.gz"
		COMMAND "${GZIP}" -9nkf "${changelog}"
		DEPENDS "${changelog}"
		VERBATIM)
	add_custom_target(debian-changelog ALL DEPENDS "${changelog}.gz")

	install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
		DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME copyright
		COMPONENT debian EXCLUDE_FROM_ALL)
	install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${changelog}.gz"
		DESTINATION "${CMAKE_INSTALL_DOCDIR}"
		COMPONENT debian EXCLUDE_FROM_ALL)
	install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
		DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME "${PROJECT_NAME}"
		COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# One package per generator, holding the components that generator ships
# (packaging/generator-settings.cmake picks them), and SHA256SUMS beside them.
# The tests read package_file_name (CPack's variable does not outlive it).
set(package_file_name
	"${PROJECT_NAME}-${PROJECT_VERSION}-${package_platform}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_FILE_NAME "${package_file_name}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/generator-settings.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/set-folder-modes.cmake")
set(CPACK_POST_BUILD_SCRIPTS
	"${PROJECT_SOURCE_DIR}/packaging/normalize-packages.cmake"
	"${PROJECT_SOURCE_DIR}/packaging/write-checksums.cmake")
find_package(Python3 3.8 REQUIRED COMPONENTS Interpreter)
set(CPACK_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_NORMALIZE_PACKAGE "${PROJECT_SOURCE_DIR}/packaging/normalize_package.py")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small console programs that ask for one whole number")
set(CPACK_PACKAGE_DESCRIPTION
"divcheck asks for one whole number and says whether two and five divide it.
tripler and treble (one program under two names) print three times a number
greater than 5, with 32-bit wrap-around, and otherwise say that no number
greater than 5 was entered. The programs speak Bosnian/Croatian; their
manual pages give each message in English.")
include(CPack)
