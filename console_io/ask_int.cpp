#include "console_io.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

std::optional<std::int32_t> ask_int(const char *progname, const char *prompt)
{
	std::fputs(prompt, stdout);
	std::fflush(stdout);

#ifdef _WIN32
	// The Windows C library's text mode misplaces the file position when
	// lines end in a bare LF, and the seek below relies on it, so standard
	// input is read in binary mode: the number read is the same (CR is
	// white space, and a Ctrl-Z is no digit, just as it was an end of
	// input). Standard output stays in text mode.
	static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
#endif
	const std::optional<std::int32_t> n = read_int(stdin);
	const int reason = errno;
	const bool failed = std::ferror(stdin) != 0;

	// What is left unread stays for the next reader of the same open file
	// (a script's next command): the seek puts the file's offset where the
	// read stopped, at once, so the input is given back even if the
	// program is killed before it exits. On a pipe or a terminal it fails
	// harmlessly.
	static_cast<void>(std::fseek(stdin, 0, SEEK_CUR));

	// A number read from a failed input would be a claim about input
	// never seen, so no answer is given.
	if (failed) {
		report_error(progname, "read error", reason);
		static_cast<void>(finish_stdout(progname));
		std::exit(EXIT_FAILURE);
	}
	return n;
}
