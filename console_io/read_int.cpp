#include "console_io.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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

// Each character is taken straight from the stream's buffer, without the
// lock that getc takes per call: a file of a hundred megabytes of white space
// or digits then costs a few instructions a byte, not a call. The programs
// have one thread, and only it reads the stream.
int next(std::FILE *in)
{
#ifdef _WIN32
	return _getc_nolock(in);
#else
	return getc_unlocked(in);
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

std::optional<std::int32_t> ask_int(const char *prompt)
{
	std::fputs(prompt, stdout);
	std::fflush(stdout);

#ifdef _WIN32
	// What is left unread must stay for the next reader of the same open
	// file (a script's next command). POSIX C libraries give back what they
	// read ahead when the program exits; the Windows one does not, so the
	// seek after the read does it (on a pipe or a console it fails
	// harmlessly). Its text mode misplaces the position when lines end in a
	// bare LF, so standard input is read in binary mode: the number read is
	// the same (CR is white space, and a Ctrl-Z is no digit, just as it was
	// an end of input). Standard output stays in text mode.
	static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
	const std::optional<std::int32_t> n = read_int(stdin);
	static_cast<void>(std::fseek(stdin, 0, SEEK_CUR));
	return n;
#else
	return read_int(stdin);
#endif
}
