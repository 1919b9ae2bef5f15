# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# Builds every program of the build against Debian's musl (musl-dev, or
# musl-dev:ARCH for a cross build), linked static-pie with the compiler's
# own start files and libgcc: no part of the GNU C library is in them.
# Included by hardening.cmake for the release programs.
#
# The compiler is Debian's ordinary g++, whose C++ headers come first and
# musl's C headers take the place of the GNU C library's (-nostdinc drops
# them all; the C++ ones and the compiler's own are given back by name).
# Those C++ headers are configured for the GNU C library:
# bits/os_defines.h asks __GLIBC_PREREQ(major, minor) whether the C library
# is at least a given GNU version, and musl does not define it. It is
# defined here as 0, the true answer for musl; what it decides (gets and
# the old isinf/isnan declarations, pthread_self as a thread id) is nothing
# these programs use.
#
# The link names every file, where Debian's packages put it (a link map then
# shows each one's package): musl's rcrt1.o (the static-pie start, which
# relocates the program itself) and crti.o, the compiler's crtbeginS.o, the
# objects, then musl's libc.a, libgcc.a (with the row's library group, see
# below),
# crtendS.o and musl's crtn.o.

# Debian's musl folders are named by the table of platforms.
if(NOT platform_musl)
	message(FATAL_ERROR "cmake/platforms.json has no Linux row for the processor "
		"${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(MUSL_LIBDIR "/usr/lib/${platform_musl}" CACHE PATH "Where musl's libc.a and start files are")
set(MUSL_INCLUDEDIR "/usr/include/${platform_musl}" CACHE PATH "Where musl's headers are")
if(NOT EXISTS "${MUSL_LIBDIR}/libc.a" OR NOT EXISTS "${MUSL_LIBDIR}/rcrt1.o"
		OR NOT EXISTS "${MUSL_INCLUDEDIR}/stdio.h")
	if(platform_musl_source_version)
		set(package "musl-dev:${platform_debian}, which Debian 12 does not have: .ci/build-musl builds it from Debian's musl source package")
	elseif(CMAKE_CROSSCOMPILING)
		set(package "musl-dev:${platform_debian} (after dpkg --add-architecture ${platform_debian} and apt-get update)")
	else()
		set(package "musl-dev")
	endif()
	# Indented, the line is shown as it is, not wrapped.
	message(FATAL_ERROR "  musl not found in ${MUSL_LIBDIR}: install Debian's ${package}")
endif()

# The compiler's files, by its own answers. Paths are made plain (no ..),
# as the packages list them.
function(compiler_file out argument)
	execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${argument}
		OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
	cmake_path(NORMAL_PATH path)
	set(${out} "${path}" PARENT_SCOPE)
endfunction()
compiler_file(gcc_include -print-file-name=include)
compiler_file(crtbegin -print-file-name=crtbeginS.o)
compiler_file(crtend -print-file-name=crtendS.o)
compiler_file(libgcc -print-libgcc-file-name)

# The C++ headers' folders, from the compiler's own search list.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -E -v -x c++ /dev/null
	OUTPUT_QUIET ERROR_VARIABLE search COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)End of search list" _ "${search}")
string(STRIP "${CMAKE_MATCH_1}" search)
string(REGEX REPLACE "[ \t]*\n[ \t]*" ";" search "${search}")
set(musl_compile_options -nostdinc)
foreach(folder IN LISTS search)
	if(folder MATCHES "/c\\+\\+/")
		cmake_path(NORMAL_PATH folder)
		list(APPEND musl_compile_options "SHELL:-isystem \"${folder}\"")
	endif()
endforeach()
# (SHELL: keeps each -isystem with its folder; cmake merges repeated options.)
list(APPEND musl_compile_options "SHELL:-isystem \"${gcc_include}\""
	"SHELL:-isystem \"${MUSL_INCLUDEDIR}\""
	"-D__GLIBC_PREREQ(major,minor)=0")
target_compile_options(hardening INTERFACE ${musl_compile_options})

# Every executable of the build links so; -nostdlib keeps the compiler's
# default start files and libraries (the GNU C library's) out.
target_link_options(hardening INTERFACE -nostdlib)
set(musl_libraries "${MUSL_LIBDIR}/libc.a ${libgcc}")
# On some machines (the table's no_interpreter_flag) GCC's link rules leave
# out the no-interpreter part of -static-pie (the program would keep an
# interpreter entry and not start), so it is asked for by name; and where
# musl's libc.a calls routines of further libraries of the compiler's that
# call back into it (library_group), they are searched as one group.
if(platform_no_interpreter_flag)
	target_link_options(hardening INTERFACE "LINKER:--no-dynamic-linker")
endif()
if(platform_library_group)
	set(group "")
	foreach(library IN LISTS platform_library_group)
		compiler_file(path -print-file-name=${library})
		string(APPEND group " ${path}")
	endforeach()
	set(musl_libraries "-Wl,--start-group ${musl_libraries}${group} -Wl,--end-group")
endif()
set(CMAKE_CXX_LINK_EXECUTABLE
	"<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> ${MUSL_LIBDIR}/rcrt1.o ${MUSL_LIBDIR}/crti.o ${crtbegin} <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${musl_libraries} ${crtend} ${MUSL_LIBDIR}/crtn.o")
