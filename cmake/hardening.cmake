# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The Linux release programs: linked static-pie against musl
# (cmake/musl.cmake), so one binary starts on any Linux of its architecture
# whatever its C library, and hardened as distributions build theirs. The
# release and Linux cross presets turn it on; debug, sanitizer and valgrind builds
# keep the ordinary dynamic link against the GNU C library, so the code is
# tested against both.
option(NUMPROMPT_STATIC_PIE "Link the programs static-pie and harden them" OFF)

# Linked privately by the programs and the library they share.
add_library(hardening INTERFACE)
if(NUMPROMPT_STATIC_PIE)
	if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
		message(FATAL_ERROR "NUMPROMPT_STATIC_PIE needs GCC or Clang on Linux")
	endif()
	set(CMAKE_POSITION_INDEPENDENT_CODE ON)
	include(cmake/musl.cmake)
	# musl's headers have no _FORTIFY_SOURCE (no checked printf or memcpy to
	# call), so it is not asked for. Here it would have checked only the
	# format strings of printf and fprintf (%n in a writable format): every
	# format is a literal, which -Wformat=2 checks at compile time; and no
	# buffer, as the programs copy none (no memcpy, strcpy, or read into a
	# buffer of theirs). tests/check_elf.py reads each protection back from
	# the programs.
	target_compile_options(hardening INTERFACE
		-fstack-protector-strong -fstack-clash-protection)
	# Control-flow protection is each machine's own: the compile options of
	# the platform's row (cmake/platforms.json says why each is there, or
	# not there).
	target_compile_options(hardening INTERFACE ${platform_compile})
	target_link_options(hardening INTERFACE
		-static-pie "LINKER:-z,relro,-z,now" "LINKER:-z,noexecstack")
endif()
