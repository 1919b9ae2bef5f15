# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The programs and their manual pages install themselves beside their
# targets (component "programs"). This adds the documents and the packages.
#
# Components: "docs" is the README and the licence, beside bin/ in the
# Windows .zip and where the platform keeps documentation elsewhere (the
# RPM package too, whose changelog is in its header); "debian" is what a
# Debian package has in their place (the licence as its copyright file, the
# changelog, and lintian's overrides). "debian" is left out of a plain
# `cmake --install`.
set(CPACK_PACKAGE_VENDOR "the numprompt authors")
set(CPACK_PACKAGE_CONTACT
	"numprompt maintainers <maintainers@users.noreply.c-seed-4c3da1ff.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
find_package(Python3 3.8 REQUIRED COMPONENTS Interpreter)
include(packaging/notices.cmake)

if(WIN32)
	set(doc_destination .)
	set(package_platform windows)
	set(CPACK_GENERATOR ZIP)
else()
	set(doc_destination "${CMAKE_INSTALL_DOCDIR}")
	string(TOLOWER "${CMAKE_SYSTEM_NAME}" package_platform)
	# The Debian and RPM packages hold the static release programs, which
	# need no other package; a dynamic build would need its dependencies
	# named. rpmbuild (Debian's rpm) makes the RPM package.
	set(CPACK_GENERATOR TGZ)
	# The names Debian and the RPM systems give the programs' architecture
	# (cmake/platforms.json), not the machine's that packs them. RPM systems
	# have no name for some (32-bit ARMv5): those get no RPM package.
	if(platform_debian)
		set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${platform_debian}")
	endif()
	set(rpm_arch "${platform_rpm}")
	if(NUMPROMPT_STATIC_PIE)
		list(APPEND CPACK_GENERATOR DEB)
		# packaging/release sets NUMPROMPT_RELEASE: a release without its
		# RPM package is refused, a build of one's own goes on without it.
		# no_rpm says why the build makes none (empty when it makes one),
		# for the tests of the RPM package to skip with.
		set(no_rpm "")
		find_program(RPMBUILD rpmbuild)
		if(NOT rpm_arch)
			set(no_rpm "RPM systems have no name for ${CMAKE_SYSTEM_PROCESSOR}: no RPM package")
			message(STATUS "${no_rpm}")
		elseif(RPMBUILD)
			list(APPEND CPACK_GENERATOR RPM)
		elseif("$ENV{NUMPROMPT_RELEASE}" STREQUAL "1")
			message(FATAL_ERROR "rpmbuild not found (Debian package rpm): "
				"a release needs it for its RPM package")
		else()
			set(no_rpm "rpmbuild not found (Debian package rpm): no RPM package")
			message(WARNING "rpmbuild not found: this build makes no RPM package and skips "
				"its rpmlint check; the programs, the other packages and their tests are "
				"not affected. To make it, install Debian's package rpm "
				"(apt-get install rpm) and run the workflow again.")
		endif()
	endif()
endif()
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
	DESTINATION "${doc_destination}"
	COMPONENT docs)
# The notices of what the programs embed, beside the licence in every package.
if(NUMPROMPT_NOTICES)
	install(FILES "${notices_dir}/NOTICES" DESTINATION "${doc_destination}" COMPONENT docs)
endif()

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
	set(CPACK_RPM_PACKAGE_RELEASE 1)
	set(CPACK_RPM_CHANGELOG_FILE "${PROJECT_BINARY_DIR}/rpm/changelog")
	rpm_changelog("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CPACK_RPM_CHANGELOG_FILE}"
		"${CPACK_RPM_PACKAGE_RELEASE}")

	# The Debian package's copyright file: in Debian's machine-readable
	# format, with what the programs embed, when the notices are made.
	if(NUMPROMPT_NOTICES)
		install(FILES "${notices_dir}/copyright" "${notices_dir}/NOTICES"
			DESTINATION "${CMAKE_INSTALL_DOCDIR}"
			COMPONENT debian EXCLUDE_FROM_ALL)
	else()
		install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
			DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME copyright
			COMPONENT debian EXCLUDE_FROM_ALL)
	endif()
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
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/generator-settings.cmake")
set(CPACK_PRE_BUILD_SCRIPTS
	"${PROJECT_SOURCE_DIR}/packaging/set-folder-modes.cmake"
	"${PROJECT_SOURCE_DIR}/packaging/sign-programs.cmake"
	"${PROJECT_SOURCE_DIR}/packaging/set-file-times.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/normalize-packages.cmake")
# A Windows build also makes its installer, from the finished .zip.
if(WIN32)
	list(APPEND CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/make-msi.cmake")
	# The installer is for the programs' platform (its row's msi fields);
	# the PATH entry hangs on the first program's component.
	set(CPACK_NUMPROMPT_PLATFORM "${NUMPROMPT_PLATFORM}")
	list(GET numprompt_programs 0 first)
	set(CPACK_NUMPROMPT_PATH_PROGRAM "${first}${CMAKE_EXECUTABLE_SUFFIX}")
endif()
list(APPEND CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/write-checksums.cmake")
set(CPACK_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_NORMALIZE_PACKAGE "${PROJECT_SOURCE_DIR}/packaging/normalize_package.py")
set(CPACK_MAKE_MSI "${PROJECT_SOURCE_DIR}/packaging/make_msi.py")
set(CPACK_AUTHENTICODE "${PROJECT_SOURCE_DIR}/packaging/authenticode.py")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small console programs that ask for one whole number")
set(CPACK_PACKAGE_DESCRIPTION "${numprompt_description}")

# The RPM package: numprompt-VERSION-RELEASE.ARCH.rpm, installed under /usr
# and not relocatable (the manual pages must be where man looks). It owns
# only its own files and folders, not the system's share/man ones; needs
# nothing (the programs are static, so rpm's scan for requirements would
# only invent one for the C library's loader); and holds no build-id links,
# no build host and no build time: its time stamps are SOURCE_DATE_EPOCH
# (packaging/generator-settings.cmake), so two builds are byte-identical.
# cpack has stripped the programs with the target's strip; rpm's own
# post-install scripts would run the host's, so they are skipped.
# rpmlint's settings name the programs.
list(JOIN numprompt_programs "|" rpmlint_programs)
configure_file("${PROJECT_SOURCE_DIR}/packaging/rpmlint.toml.in"
	"${PROJECT_BINARY_DIR}/rpmlint.toml" @ONLY)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE "${rpm_arch}")
set(CPACK_RPM_PACKAGE_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
# (Only the RPM generator reads CPACK_PACKAGE_RELOCATABLE.)
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
	"/usr/${CMAKE_INSTALL_MANDIR}" "/usr/${CMAKE_INSTALL_MANDIR}/man1")
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
set(CPACK_RPM_SPEC_MORE_DEFINE
"%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define source_date_epoch_from_changelog 0
%define _build_id_links none")
include(CPack)
