#include "console_io.hpp"

#include <cerrno>
#include <cstdio>

// Checking each printf would not be enough: the last buffered bytes only
// reach the file when the stream is flushed (a full disk shows up there),
// and the stream's error flag already remembers every earlier failure. So
// one check at the end decides the exit status, and make or a script learns
// of lost output from it. Every run writes at least the prompt, so a closed
// standard output is always lost output.
int finish_stdout(const char *progname)
{
	const bool failed_before = std::ferror(stdout) != 0;
	errno = 0;
	const bool failed_now = std::fclose(stdout) != 0;
	if (!failed_before && !failed_now)
		return 0;

	// errno tells why only when fclose itself failed and set it. After an
	// earlier failure the reason is gone (the Windows C library then fails
	// fclose without setting errno), and the line names none.
	report_error(progname, "write error", failed_now ? errno : 0);
	return 1;
}
