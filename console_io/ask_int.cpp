// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
#include "console_io.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#elif !defined(__wasi__)
#include <poll.h>
#include <termios.h>
#endif

namespace {

// Whether the end of input met on in is a terminal that hung up (its
// other side closed, as when a remote login drops). A read that waits at the
// hang-up fails with EIO, but one that starts after it, or after a wait that
// the hang-up ended, gets end of input, as Ctrl+D gives. A hung-up terminal
// reports POLLHUP, and so does a pipe whose writer closed; of the two only
// the terminal answers tcgetattr, or fails it with EIO once hung up, where
// any other file is no terminal (ENOTTY). After Ctrl+D the terminal reports
// no POLLHUP. Neither the Windows console nor a WASI host (which has no
// terminal, and no termios) hangs up so.
bool hung_up(std::FILE *in)
{
#if defined(_WIN32) || defined(__wasi__)
	static_cast<void>(in);
	return false;
#else
	const int fd = fileno(in);
	pollfd state = {fd, POLLIN, 0};
	if (poll(&state, 1, 0) != 1 || (state.revents & POLLHUP) == 0)
		return false;
	termios settings{};
	return tcgetattr(fd, &settings) == 0 || errno == EIO;
#endif
}

} // namespace

std::optional<std::int32_t> ask_int(const char *progname, const char *prompt)
{
	// A prompt that cannot be shown ends the run before anything is read:
	// the input stays whole for whoever reads the same file next. The
	// error flag counts too, since a runtime that writes a terminal's
	// output at once fails in fputs and has nothing left for fflush.
	clear_reason();
	std::fputs(prompt, stdout);
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
		report_error(progname, "write error", last_reason());
		std::exit(EXIT_FAILURE);
	}

#ifdef _WIN32
	// The Windows C library's text mode misplaces the file position when
	// lines end in a bare LF, and the seek below relies on it, so standard
	// input is read in binary mode: the number read is the same (CR is
	// white space, and a Ctrl-Z is no digit, just as it was an end of
	// input). Standard output stays in text mode.
	static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
#endif
	clear_reason();
	const std::optional<std::int32_t> n = read_int(stdin);
	Reason reason = last_reason();
	bool failed = std::ferror(stdin) != 0;
	// A hung-up terminal fails the read with the reason a waiting read gets.
	if (!failed && std::feof(stdin) != 0 && hung_up(stdin)) {
		failed = true;
		reason = {EIO, 0};
	}

	// What is left unread stays for the next reader of the same open file
	// (a script's next command): the seek puts the file's offset where the
	// read stopped, at once, so the input is given back even if the
	// program is killed before it exits. On a pipe or a terminal it fails
	// harmlessly.
	static_cast<void>(std::fseek(stdin, 0, SEEK_CUR));

	// A number read from a failed input would be a claim about input
	// never seen, so no answer is given. The prompt is out already, so
	// this is the run's one diagnostic.
	if (failed) {
		report_error(progname, "read error", reason);
		std::exit(EXIT_FAILURE);
	}

	// From here on only the answer is written, so a reason left at the end
	// of the run is the reason one of its writes failed.
	clear_reason();
	return n;
}
