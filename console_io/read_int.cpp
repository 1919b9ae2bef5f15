// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
#include "console_io.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#ifndef _WIN32
#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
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

// The read takes its input in one of two ways, each a source for read().
//
// Stream takes each character straight from the stream's buffer, without
// the lock that getc takes per call: one call of getc_unlocked a byte (on
// Windows _getc_nolock, which against msvcrt.dll is a macro that reads the
// buffer in line). It reads anything but a regular file (a pipe, a
// terminal, a stream of the caller's own), where only the one character
// that stopped the number can be given back.
//
// Blocks reads a regular file read_int_block bytes at a time into block,
// with fread, and walks them: a few instructions a byte of white space, and
// no call. (On musl, whose getc_unlocked is a function of its library and
// not inline, a Stream makes a call a byte, and takes nearly twice the
// instructions of scanf's own loop: bench/README.md.) What the number
// leaves of the block Blocks gives back by seeking back to just after the
// character that stopped it, which ungetc then gives back as Stream does.
// On Windows a stream in text mode has no byte offsets to seek back by, so
// every input there is a Stream.
//
// The programs have one thread, and only it reads the stream.
class Stream {
      public:
	explicit Stream(std::FILE *stream) : in(stream)
	{
	}

	[[nodiscard]] int next() const
	{
#ifdef _WIN32
		return _getc_nolock(in);
#else
		const int c = getc_unlocked(in);
		return c != EOF ? c : read_when_ready(in);
#endif
	}

	// The first character that is not white space, or EOF.
	[[nodiscard]] int after_space() const
	{
		int c = next();
		while (is_space(c))
			c = next();
		return c;
	}

	void give_back(int c) const
	{
		if (c != EOF)
			std::ungetc(c, in);
	}

      private:
	std::FILE *in;
};

#ifndef _WIN32
std::array<unsigned char, read_int_block + 1> block{};

class Blocks {
      public:
	// The block starts empty, with its 0 in place.
	explicit Blocks(std::FILE *stream) : in(stream), failed_before(std::ferror(stream) != 0)
	{
		block[0] = 0;
	}

	[[nodiscard]] int next()
	{
		return pos != end ? *pos++ : refill();
	}

	// White space is walked in the block, spaces in a loop of their own.
	[[nodiscard]] int after_space()
	{
		for (;;) {
			unsigned char *p = pos;
			for (;;) {
				while (*p == ' ')
					++p;
				if (!is_space(*p))
					break;
				++p;
			}
			pos = p;
			const int c = next();
			if (!is_space(c))
				return c;
		}
	}

	// Where c came from the block, the stream is first sought back to just
	// after it. A failure or end that the fread past c met is undone, as a
	// Stream that stopped at c would not have met it.
	void give_back(int c) const
	{
		if (c == EOF)
			return;
		if (!failed_before)
			std::clearerr(in);
		if (pos != end)
			static_cast<void>(std::fseek(in, -static_cast<long>(end - pos), SEEK_CUR));
		std::ungetc(c, in);
	}

      private:
	// The next character once the block is used up, or EOF: the stream's
	// end, or a failed read with the error flag set.
	int refill()
	{
		const std::size_t n = std::fread(block.data(), 1, read_int_block, in);
		if (n == 0)
			return read_when_ready(in);
		block[n] = 0;
		pos = block.data() + 1;
		end = block.data() + n;
		return block[0];
	}

	std::FILE *in;
	// The unread part of the block; *end is a 0, neither white space nor
	// a digit, so a loop that walks the block stops there at the latest.
	unsigned char *pos = block.data();
	unsigned char *end = block.data();
	// The error flag was set before the read began.
	bool failed_before;
};

bool is_regular_file(std::FILE *in)
{
	// A stream with no descriptor (fileno fails) is no regular file; that
	// failure is no part of the read's, so errno stays as it was.
	const int saved = errno;
	struct stat about {};
	const bool regular = fstat(fileno(in), &about) == 0 && S_ISREG(about.st_mode);
	errno = saved;
	return regular;
}
#endif

template <class Source> std::optional<std::int32_t> read(Source &s)
{
	int c = s.after_space();
	bool negative = false;
	if (c == '+' || c == '-') {
		negative = c == '-';
		c = s.next();
	}
	if (!is_digit(c)) {
		// Only the one character is given back, as scanf does: a
		// sign before it stays consumed.
		s.give_back(c);
		return std::nullopt;
	}

	// The magnitude is gathered unsigned, so -2147483648 fits, and held at
	// the limit once past it: the read stays constant in memory and time
	// per digit, however many digits follow.
	const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
	std::uint32_t magnitude = 0;
	for (; is_digit(c); c = s.next()) {
		const auto digit = static_cast<std::uint32_t>(c - '0');
		if (magnitude > (limit - digit) / 10)
			magnitude = limit;
		else
			magnitude = magnitude * 10 + digit;
	}
	s.give_back(c);

	// Conversion to a signed type wraps modulo 2^32 (well defined since
	// C++20), which turns 2147483648 into -2147483648.
	return static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
}

} // namespace

std::optional<std::int32_t> read_int(std::FILE *in)
{
#ifndef _WIN32
	if (is_regular_file(in)) {
		Blocks blocks(in);
		return read(blocks);
	}
#endif
	Stream stream(in);
	return read(stream);
}
