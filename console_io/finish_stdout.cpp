// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
#include "console_io.hpp"

#include <cstdio>

// Checking each printf would not be enough: the last buffered bytes only
// reach the file when the stream is flushed (a full disk shows up there),
// and the stream's error flag already remembers every earlier failure. So
// one check at the end decides the exit status, and make or a script learns
// of lost output from it.
//
// The flush is made and checked on its own, not left to fclose: the Windows
// C library's fclose returns 0 when the flush it does itself fails. The
// reason named is the one the first failure seen left: an answer line
// that a terminal's line buffering wrote at once (ask_int returns with no
// reason left, for that), the flush, or the close.
int finish_stdout(const char *progname)
{
	// An earlier failure keeps its reason: the flush is not tried again.
	bool failed =
		std::ferror(stdout) != 0 || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
	Reason reason = last_reason();
	if (!failed)
		clear_reason();
	if (std::fclose(stdout) != 0 && !failed) {
		failed = true;
		reason = last_reason();
	}
	if (!failed)
		return 0;
	report_error(progname, "write error", reason);
	return 1;
}
