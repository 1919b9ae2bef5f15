# The programs install themselves next to their targets; this adds the
# README and the packages. Windows users get it beside bin/ in the .zip,
# elsewhere it goes where the platform keeps documentation.
if(WIN32)
	set(doc_destination .)
	set(package_platform windows)
	set(CPACK_GENERATOR ZIP)
else()
	set(doc_destination "${CMAKE_INSTALL_DOCDIR}")
	string(TOLOWER "${CMAKE_SYSTEM_NAME}" package_platform)
	set(CPACK_GENERATOR TGZ)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${doc_destination}")

set(CPACK_PACKAGE_FILE_NAME
	"${PROJECT_NAME}-${PROJECT_VERSION}-${package_platform}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
include(CPack)
