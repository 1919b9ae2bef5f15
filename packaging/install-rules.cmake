# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The programs and their manual pages install themselves beside their
# targets (component "programs"). This adds the documents and the packages.
#
# Components: "docs" is the README and the licence, beside bin/ in the
# Windows .zip and where the platform keeps documentation elsewhere (the
# RPM package too, whose changelog is in its header); "debian" is what a
# Debian package has in their place (the README, NOTICES, the changelog,
# and lintian's overrides; packaging/formats/deb.py adds the copyright
# file). "debian" is left out of a plain `cmake --install`.
set(package_vendor "the numprompt authors")
set(package_contact
	"numprompt maintainers <maintainers@users.noreply.c-seed-4c3da1ff.example>")
set(package_summary "small console programs that ask for one whole number")
set(rpm_release 1)
find_package(Python3 3.8 REQUIRED COMPONENTS Interpreter)
# The record of the npm packages the WASI package's web page vendors, which
# its notices name and the bill of materials lists.
set(vendored "")
if(WASI)
	set(vendored "${PROJECT_SOURCE_DIR}/web/vendor.json")
endif()
include(packaging/notices.cmake)

# The formats this build packs (packaging/pack.py makes each): an archive
# for every build, and for the Linux release programs, which need no other
# package, a Debian and an RPM package too. The names Debian and the RPM
# systems give the programs' architecture come from the platform's row
# (cmake/platforms.json), not from the machine that packs them; RPM systems
# have no name for some (32-bit ARMv5), which get no RPM package.
if(WIN32)
	set(doc_destination .)
	set(package_formats zip msi)
elseif(WASI)
	# The modules, beside the web page that runs them (web/), which a
	# browser loads from the top of the .tar.gz.
	set(doc_destination .)
	set(package_formats tar.gz)
	install(FILES web/index.html web/numprompt.js web/run.mjs DESTINATION . COMPONENT programs)
	install(DIRECTORY web/vendor DESTINATION . COMPONENT programs)
else()
	set(doc_destination "${CMAKE_INSTALL_DOCDIR}")
	set(package_formats tar.gz)
	set(rpm_arch "${platform_rpm}")
	if(NUMPROMPT_STATIC_PIE)
		list(APPEND package_formats deb)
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
			list(APPEND package_formats rpm)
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
	install(FILES "${notices_dir}/${notices_file}" DESTINATION "${doc_destination}"
		COMPONENT docs)
endif()

if(NOT WIN32 AND NOT WASI)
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
	rpm_changelog("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_BINARY_DIR}/rpm/changelog"
		"${rpm_release}")

	if(NUMPROMPT_NOTICES)
		install(FILES "${notices_dir}/NOTICES" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
			COMPONENT debian EXCLUDE_FROM_ALL)
	endif()
	install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${changelog}.gz"
		DESTINATION "${CMAKE_INSTALL_DOCDIR}"
		COMPONENT debian EXCLUDE_FROM_ALL)
	install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
		DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME "${PROJECT_NAME}"
		COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# The packages, made by packaging/pack.py once everything is built (the
# target packages, part of every build), into build/PRESET/packages/, from
# what `cmake --install` stages: the .tar.gz or .zip holds the components
# programs and docs under one folder named after it; the .deb programs and
# debian; the .rpm programs and docs. pack.py reads what it needs from
# packaging.json, written here; the package time is the build's
# SOURCE_DATE_EPOCH (cmake/source-date-epoch.cmake).
# (A build for a machine the table has no row for names it as CMake does;
# a row may name it otherwise, with its stem.)
set(package_system "${platform_system}")
if(NOT package_system)
	string(TOLOWER "${CMAKE_SYSTEM_NAME}" package_system)
endif()
set(package_stem "${platform_stem}")
if(NOT package_stem)
	set(package_stem "${package_system}-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(package_file_name "${PROJECT_NAME}-${PROJECT_VERSION}-${package_stem}")
# rpmlint's settings name the programs.
list(JOIN numprompt_programs "|" rpmlint_programs)
configure_file("${PROJECT_SOURCE_DIR}/packaging/rpmlint.toml.in"
	"${PROJECT_BINARY_DIR}/rpmlint.toml" @ONLY)
set(package_names "")
foreach(format IN LISTS package_formats)
	if(format STREQUAL "deb")
		list(APPEND package_names "${PROJECT_NAME}_${PROJECT_VERSION}_${platform_debian}.deb")
	elseif(format STREQUAL "rpm")
		list(APPEND package_names "${PROJECT_NAME}-${PROJECT_VERSION}-${rpm_release}.${rpm_arch}.rpm")
	else()
		list(APPEND package_names "${package_file_name}.${format}")
	endif()
endforeach()
list(GET numprompt_programs 0 first_program)
set(settings "")
function(package_setting key value)
	numprompt_json_string(quoted "${value}")
	set(settings "${settings}  \"${key}\": ${quoted},\n" PARENT_SCOPE)
endfunction()
package_setting(name "${PROJECT_NAME}")
package_setting(version "${PROJECT_VERSION}")
package_setting(epoch "${source_date_epoch}")
package_setting(platform "${NUMPROMPT_PLATFORM}")
package_setting(stem "${package_file_name}")
package_setting(cmake "${CMAKE_COMMAND}")
package_setting(build "${PROJECT_BINARY_DIR}")
package_setting(vendor "${package_vendor}")
package_setting(contact "${package_contact}")
package_setting(licence "${PROJECT_SOURCE_DIR}/LICENSE")
package_setting(summary "${package_summary}")
package_setting(rpm_summary "${PROJECT_DESCRIPTION}")
package_setting(deb_architecture "${platform_debian}")
package_setting(rpm_architecture "${rpm_arch}")
package_setting(rpm_release "${rpm_release}")
package_setting(rpm_changelog "${PROJECT_BINARY_DIR}/rpm/changelog")
package_setting(path_program "${first_program}${CMAKE_EXECUTABLE_SUFFIX}")
# The web page's list of programs, which the package step writes beside it,
# and the record of the npm packages it vendors, for the bill of materials.
set(page_programs "")
if(WASI)
	set(page_programs programs.json)
endif()
package_setting(page_programs "${page_programs}")
package_setting(vendored "${vendored}")
numprompt_json_string(description "${numprompt_description}")
set(notices_setting "null")
if(NUMPROMPT_NOTICES)
	numprompt_json_string(notices_setting "${notices_dir}")
endif()
list(JOIN package_formats "\", \"" formats)
list(JOIN package_names "\", \"" names)
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/packaging.json" CONTENT "{
${settings}  \"description\": ${description},
  \"notices\": ${notices_setting},
  \"formats\": [\"${formats}\"],
  \"packages\": [\"${names}\"]
}
")
list(JOIN package_names ", " made)
# packaging/release builds with this off: it packs each build itself, once
# every build is done, and signs between pack.py's two steps.
option(NUMPROMPT_PACK "Pack as the build's last step" ON)
set(packages_all "")
if(NUMPROMPT_PACK)
	set(packages_all ALL)
endif()
add_custom_target(packages ${packages_all}
	COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/packaging/pack.py"
		"${PROJECT_BINARY_DIR}/packaging.json"
	COMMENT "Packing ${made} in ${PROJECT_BINARY_DIR}/packages"
	VERBATIM)
add_dependencies(packages ${numprompt_programs})
foreach(target IN ITEMS notices debian-changelog)
	if(TARGET ${target})
		add_dependencies(packages ${target})
	endif()
endforeach()
get_property(man_targets GLOBAL PROPERTY numprompt_man_targets)
if(man_targets)
	add_dependencies(packages ${man_targets})
endif()
