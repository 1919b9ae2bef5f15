// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
#include "console_io.hpp"

#include <cstdio>
#include <cstring>

void report_error(const char *progname, const char *what, int reason)
{
	if (reason != 0)
		std::fprintf(stderr, "%s: %s: %s\n", progname, what, std::strerror(reason));
	else
		std::fprintf(stderr, "%s: %s\n", progname, what);
}
