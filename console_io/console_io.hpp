// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// The prompt-and-read step and the end-of-run step shared by the programs.
#ifndef CONSOLE_IO_HPP
#define CONSOLE_IO_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

// Reads one whole number from in by the rules of scanf's "%d": skips C-locale
// white space, takes an optional sign and decimal digits, and pushes back the
// character that stopped it. Values past the 32-bit range saturate to its
// limits; empty input, or anything but digits after the sign, is no number.
// Where in is non-blocking, it waits for input as a blocking read would. A
// failed read or wait ends it as end of input does, with ferror(in) set.
// It reads without the stream's lock, so only one thread may use in.
// Except on Windows, it reads a regular file read_int_block bytes at a time
// and seeks back over what the number leaves of them: the stream stands
// where a read of one character at a time would have left it.
std::optional<std::int32_t> read_int(std::FILE *in);
constexpr std::size_t read_int_block = 4096;

// Writes prompt to standard output, flushes it so it shows before the
// program waits, and reads one number from standard input. When the prompt
// cannot be written it reads nothing; when the read fails (a terminal that
// hung up included, whose read may only have met end of input) it writes no
// answer. Either way it writes "progname: write error: reason" or
// "progname: read error: reason" on standard error and exits with status 1.
std::optional<std::int32_t> ask_int(const char *progname, const char *prompt);

// Flushes standard output, checks the flush, and closes it. Returns the exit
// status for main: 0, or 1 after "progname: write error: reason" on
// standard error when any output was lost.
int finish_stdout(const char *progname);

// Why a call failed: its errno, and on Windows the system's error code
// behind it, where the C library had one (0 where it found the failure
// itself, and elsewhere).
struct Reason {
	int error;
	unsigned long system;
};

// Clears errno (and on Windows the system's error code: the C library's
// copy, and the thread's last error) before a call whose failure is to be
// reported.
void clear_reason();

// The reason the last failed call left.
Reason last_reason();

// Writes "progname: what: reason" on standard error, or "progname: what"
// when no reason is known. The reason is the system's own text for its
// error code where there is one, in one line, and else the C library's
// text for errno.
void report_error(const char *progname, const char *what, Reason reason);

#endif
