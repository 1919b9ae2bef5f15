# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# format: rewrites the sources with .clang-format; format-check fails on
# any difference. (clang-tidy and cppcheck run during the lint preset's build.)
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
if(CLANG_FORMAT)
	# Every C++ source of the project's folders (one level down: the build
	# folders under build/ are deeper).
	file(GLOB format_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/*/*.[ch]pp")
	add_custom_target(format
		COMMAND "${CLANG_FORMAT}" -i ${format_sources}
		VERBATIM)
	add_custom_target(format-check
		COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${format_sources}
		VERBATIM)
endif()
