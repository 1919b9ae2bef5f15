# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# The Linux release programs: linked static-pie, so one binary starts on any
# Linux of its architecture whatever its C library, and hardened as
# distributions build theirs. The release and arm64 presets turn it on;
# debug, sanitizer and valgrind builds keep the ordinary dynamic link they
# need.
option(NUMPROMPT_STATIC_PIE "Link the programs static-pie and harden them" OFF)

# Linked privately by the programs and the library they share.
add_library(hardening INTERFACE)
if(NUMPROMPT_STATIC_PIE)
	if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
		message(FATAL_ERROR "NUMPROMPT_STATIC_PIE needs GCC or Clang on Linux")
	endif()
	set(CMAKE_POSITION_INDEPENDENT_CODE ON)
	# _FORTIFY_SOURCE works only with optimisation; -U first, because some
	# compilers define it already. tests/check_elf.py reads each protection
	# back from the programs.
	target_compile_options(hardening INTERFACE
		-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3
		-fstack-protector-strong -fstack-clash-protection)
	# Control-flow protection is the architecture's own. On AArch64,
	# -mbranch-protection=standard signs each saved return address (PAC),
	# which works wherever the processor has it, and marks branch targets
	# (BTI), which is not enforced: the static C library's objects carry no
	# such property, so the linked program has none (readelf -n shows no BTI
	# feature). On x86-64 the same holds for -fcf-protection's IBT and
	# shadow-stack marks, and it has no part that works without them, so it
	# is not passed.
	if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
		target_compile_options(hardening INTERFACE -mbranch-protection=standard)
	endif()
	target_link_options(hardening INTERFACE
		-static-pie "LINKER:-z,relro,-z,now" "LINKER:-z,noexecstack")
endif()
