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
	# call), so it is not asked for. tests/check_elf.py reads each protection
	# back from the programs.
	target_compile_options(hardening INTERFACE
		-fstack-protector-strong -fstack-clash-protection)
	# Control-flow protection is the architecture's own. On AArch64,
	# -mbranch-protection=standard signs each saved return address (PAC),
	# which works wherever the processor has it, and marks branch targets
	# (BTI), which is not enforced: musl's objects carry no such property,
	# so the linked program has none (readelf -n shows no BTI feature). On
	# x86-64 the same holds for -fcf-protection's IBT and shadow-stack
	# marks, and it has no part that works without them, so it is not
	# passed.
	if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
		target_compile_options(hardening INTERFACE -mbranch-protection=standard)
	endif()
	target_link_options(hardening INTERFACE
		-static-pie "LINKER:-z,relro,-z,now" "LINKER:-z,noexecstack")
endif()
