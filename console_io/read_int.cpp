// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
#include "console_io.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

#ifndef _WIN32
#include <cerrno>
#include <poll.h>
#endif

namespace {

// The C locale's isspace(), without the locale lookup.
bool is_space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(int c)
{
	return c >= '0' && c <= '9';
}

#ifndef _WIN32
// A descriptor that the parent left non-blocking (the flag belongs to the
// open file, shared with it) fails a read with EAGAIN while no input is
// there yet. This waits for input and reads on, as a blocking read would;
// the flag itself stays as the parent set it. Any other end of input is
// returned as it is. A wait that fails (other than by a signal, which only
// interrupts it) is a failed read: the error flag stays set and errno says
// why.
int read_when_ready(std::FILE *in)
{
	int c = EOF;
	while (c == EOF && std::ferror(in) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
		pollfd ready = {fileno(in), POLLIN, 0};
		int n = poll(&ready, 1, -1);
		while (n < 0 && errno == EINTR)
			n = poll(&ready, 1, -1);
		if (n < 0)
			return EOF;
		std::clearerr(in);
		c = getc_unlocked(in);
	}
	return c;
}
#endif

// Each character is taken straight from the stream's buffer, without the
// lock that getc takes per call: a file of a hundred megabytes of white space
// or digits then costs a few instructions a byte, not a call. The programs
// have one thread, and only it reads the stream.
int next(std::FILE *in)
{
#ifdef _WIN32
	return _getc_nolock(in);
#else
	const int c = getc_unlocked(in);
	return c != EOF ? c : read_when_ready(in);
#endif
}

} // namespace

std::optional<std::int32_t> read_int(std::FILE *in)
{
	int c = next(in);
	while (is_space(c))
		c = next(in);

	bool negative = false;
	if (c == '+' || c == '-') {
		negative = c == '-';
		c = next(in);
	}
	if (!is_digit(c)) {
		// Only the one character is given back, as scanf does: a
		// sign before it stays consumed.
		if (c != EOF)
			std::ungetc(c, in);
		return std::nullopt;
	}

	// The magnitude is gathered unsigned, so -2147483648 fits, and held at
	// the limit once past it: the read stays constant in memory and time
	// per digit, however many digits follow.
	const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
	std::uint32_t magnitude = 0;
	for (; is_digit(c); c = next(in)) {
		const auto digit = static_cast<std::uint32_t>(c - '0');
		if (magnitude > (limit - digit) / 10)
			magnitude = limit;
		else
			magnitude = magnitude * 10 + digit;
	}
	if (c != EOF)
		std::ungetc(c, in);

	// Conversion to a signed type wraps modulo 2^32 (well defined since
	// C++20), which turns 2147483648 into -2147483648.
	return static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
}
