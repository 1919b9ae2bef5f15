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

} // namespace

std::optional<std::int32_t> read_int(std::FILE *in)
{
	int c = std::getc(in);
	while (is_space(c))
		c = std::getc(in);

	bool negative = false;
	if (c == '+' || c == '-') {
		negative = c == '-';
		c = std::getc(in);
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
	for (; is_digit(c); c = std::getc(in)) {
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
	// In text mode the Windows C library misplaces the stream position
	// when lines end in a bare LF, so the seek below would give back the
	// wrong bytes. Binary mode reads the same number (CR is white space, and
	// a Ctrl-Z is no digit, just as it was an end of input) and keeps the
	// position exact. Standard output stays in text mode.
	static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
#endif
	const std::optional<std::int32_t> n = read_int(stdin);

	// Give what was read ahead back to the file, so that the next reader of
	// the same open file (a script's next command) starts right after the
	// number. POSIX C libraries do this at exit anyway, the Windows one
	// does not. On a pipe or a terminal there is nothing to give back, and the
	// seek fails harmlessly.
	static_cast<void>(std::fseek(stdin, 0, SEEK_CUR));
	return n;
}
