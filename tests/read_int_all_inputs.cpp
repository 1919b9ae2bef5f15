// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// read_int_all_inputs: runs read_int over every input up to a length over
// an alphabet (each kind of white space, both signs, each digit, a stopper),
// every byte value up to a shorter length, and digit strings around the
// limits of the 32-bit range, and compares the number read and the input
// left unread with a model of the "%d" rules written another way.
//
// usage: read_int_all_inputs ALPHABET-LENGTH BYTE-LENGTH
//
// The input comes through a stream of the test's own that gives one byte per
// read, so every character read_int takes, and every one it gives back,
// crosses a refill of the stream's buffer. Then the inputs of up to 3
// characters of the alphabet (fewer, if the length given is less) and each
// byte come from a regular file (but in a WASI build, whose host gives it
// none), which read_int reads a block at a time: each alone, alone with the
// stream's error flag set before the read (which must stay set), and after
// white space that puts the end of the first block at each place in and
// just after the input. There the offset the stream stands at after the
// read is checked too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

#include "console_io.hpp"

// (Plain arrays, not std::string: the musl builds' C++ headers are glibc's,
// and only the programs' own few work with musl.)

namespace {

constexpr std::size_t most = 40; // bytes in the longest input

// An input: bytes, any of them 0.
struct Input {
	char bytes[most];
	std::size_t size;
};

// The model: the rules stated position by position, the value found by
// comparing the digits as text with the limit's digits.
struct Outcome {
	std::optional<std::int32_t> value;
	std::size_t used; // bytes taken from the input; the rest stays unread
};

Outcome model(const Input &s)
{
	std::size_t i = 0;
	while (i < s.size && s.bytes[i] != '\0' &&
	       std::strchr(" \t\n\v\f\r", s.bytes[i]) != nullptr)
		++i;
	bool negative = false;
	if (i < s.size && (s.bytes[i] == '+' || s.bytes[i] == '-')) {
		negative = s.bytes[i] == '-';
		++i;
	}
	const std::size_t first = i;
	while (i < s.size && s.bytes[i] >= '0' && s.bytes[i] <= '9')
		++i;
	if (i == first)
		return {std::nullopt, first};

	// The digits without leading zeros (one zero stays for zero).
	std::size_t from = first;
	while (from + 1 < i && s.bytes[from] == '0')
		++from;
	char digits[most + 1] = {};
	std::memcpy(digits, s.bytes + from, i - from);
	const char *const limit = negative ? "2147483648" : "2147483647";
	const std::size_t length = i - from;
	if (length > 10 || (length == 10 && std::strcmp(digits, limit) > 0))
		std::strcpy(digits, limit);
	const long long magnitude = std::strtoll(digits, nullptr, 10);
	return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), i};
}

// The stream: the cookie is the input and how much of it has been given.
struct Source {
	Input input;
	std::size_t given;
};

ssize_t give_one(void *cookie, char *buffer, std::size_t size)
{
	auto *source = static_cast<Source *>(cookie);
	if (size == 0 || source->given == source->input.size)
		return 0;
	buffer[0] = source->input.bytes[source->given++];
	return 1;
}

void print_escaped(const char *bytes, std::size_t size)
{
	for (std::size_t i = 0; i < size; ++i) {
		const auto byte = static_cast<unsigned char>(bytes[i]);
		if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"')
			std::putchar(byte);
		else
			std::printf("\\x%02x", byte);
	}
}

#ifndef __wasi__
// White space to put before an input in a file, of each kind, runs of
// spaces among them.
struct Padding {
	char bytes[read_int_block];

	constexpr Padding() : bytes{}
	{
		const char kinds[] = "   \t\n  \v\f\r";
		for (std::size_t i = 0; i < sizeof bytes; ++i)
			bytes[i] = kinds[i % (sizeof kinds - 1)];
	}
};
constexpr Padding white;
#endif

struct Checker {
	std::FILE *in;
	Source source;
	int file = -1; // a regular file, for inputs from_files
	bool from_files = false;
	unsigned long long checked = 0;
	unsigned long long wrong = 0;

	// One input: from the stream of one byte per read (that has reached
	// its end and is cleared), or from the file at each place.
	void check(const Input &input)
	{
		if (!from_files) {
			source = {input, 0};
			std::clearerr(in);
			check(input, in, 0, false);
			return;
		}
#ifndef __wasi__
		check_file(input, 0, false);
		check_file(input, 0, true);
		for (std::size_t in_first = 0; in_first <= input.size + 1; ++in_first)
			check_file(input, read_int_block - in_first, false);
#endif
	}

#ifndef __wasi__

	// The file holds padding bytes of white space, then the input, and is
	// read through a stream of its own, so that nothing the stream before
	// it held of the file's earlier bytes is read instead. With
	// failed_first its error flag is set first, by a write, which a stream
	// that only reads fails: the flag must stay, and change nothing else.
	void check_file(const Input &input, std::size_t padding, bool failed_first)
	{
		std::FILE *stream = nullptr;
		if (pwrite(file, white.bytes, padding, 0) != static_cast<ssize_t>(padding) ||
		    pwrite(file, input.bytes, input.size, static_cast<off_t>(padding)) !=
			    static_cast<ssize_t>(input.size) ||
		    ftruncate(file, static_cast<off_t>(padding + input.size)) != 0 ||
		    (stream = fdopen(dup(file), "r")) == nullptr) {
			std::perror("read_int_all_inputs: the file");
			std::exit(2);
		}
		std::rewind(stream);
		if (failed_first && (std::fputc(' ', stream) != EOF || std::ferror(stream) == 0)) {
			std::printf("read_int_all_inputs: a failed write set no error flag\n");
			std::exit(2);
		}
		check(input, stream, padding, failed_first);
		std::fclose(stream);
	}
#endif

	// The read from stream, where padding bytes of white space come first;
	// failed_first: its error flag is set before it.
	void check(const Input &input, std::FILE *stream, std::size_t padding, bool failed_first)
	{
		const std::optional<std::int32_t> got = read_int(stream);
		const bool failed = std::ferror(stream) != 0;
		const bool seekable = stream != in;
		const long offset = seekable ? std::ftell(stream) : 0;
		char rest[most];
		std::size_t rest_size = 0;
		for (int c = std::getc(stream); c != EOF && rest_size < most; c = std::getc(stream))
			rest[rest_size++] = static_cast<char>(c);

		const Outcome want = model(input);
		const std::size_t want_size = input.size - want.used;
		const long want_offset = seekable ? static_cast<long>(padding + want.used) : 0;
		++checked;
		if (got == want.value && failed == failed_first && rest_size == want_size &&
		    std::memcmp(rest, input.bytes + want.used, want_size) == 0 &&
		    offset == want_offset)
			return;
		if (++wrong > 20)
			return;
		if (seekable)
			std::printf("from a file, after %zu bytes of white space%s: ", padding,
				    failed_first ? ", its error flag set" : "");
		std::printf("\"");
		print_escaped(input.bytes, input.size);
		std::printf("\": got %s%d%s, rest \"", got ? "" : "no number ", got.value_or(0),
			    failed ? " (error flag set)" : "");
		print_escaped(rest, rest_size);
		std::printf("\" at %ld; want %s%d%s, rest \"", offset,
			    want.value ? "" : "no number ", want.value.value_or(0),
			    failed_first ? " (error flag set)" : "");
		print_escaped(input.bytes + want.used, want_size);
		std::printf("\" at %ld\n", want_offset);
	}

	void check(const char *text)
	{
		Input input{};
		input.size = std::strlen(text);
		std::memcpy(input.bytes, text, input.size);
		check(input);
	}

	// Every string of each length up to max_length over the symbols.
	void every_string(const char *symbols, std::size_t count, std::size_t max_length)
	{
		Input input{};
		check(input);
		for (std::size_t length = 1; length <= max_length && length <= most; ++length) {
			std::size_t counter[most] = {}; // digits in base count
			input.size = length;
			for (;;) {
				for (std::size_t i = 0; i < length; ++i)
					input.bytes[i] = symbols[counter[i]];
				check(input);
				std::size_t i = 0;
				while (i < length && ++counter[i] == count)
					counter[i++] = 0;
				if (i == length)
					break;
			}
		}
	}
};

// Decimal digit strings of the magnitudes around each point where the
// read's arithmetic could go wrong: the two limits, the 32-bit wrap-around
// and a digit past the limits; then twenty digits and more.
void around_the_limits(Checker &checker)
{
	const unsigned long long points[] = {2147483647ULL, 2147483648ULL,  4294967295ULL,
					     4294967296ULL, 21474836470ULL, 21474836480ULL};
	const char *const prefixes[] = {"", "+", "-", "00", "-00", "\t+0"};
	const char *const suffixes[] = {"", "x", "\n", "-"};
	char text[most];
	for (const unsigned long long point : points)
		for (unsigned long long m = point - 300; m <= point + 300; ++m)
			for (const char *prefix : prefixes)
				for (const char *suffix : suffixes) {
					std::snprintf(text, sizeof text, "%s%llu%s", prefix, m,
						      suffix);
					checker.check(text);
				}
	for (const char *prefix : prefixes)
		for (int nines = 19; nines <= 21; ++nines) {
			std::snprintf(text, sizeof text, "%s%.*sx", prefix, nines,
				      "999999999999999999999999");
			checker.check(text);
		}
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: read_int_all_inputs ALPHABET-LENGTH BYTE-LENGTH\n");
		return 2;
	}
	const auto alphabet_length = static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10));
	const auto byte_length = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));

	Checker checker{};
	const cookie_io_functions_t functions = {give_one, nullptr, nullptr, nullptr};
	checker.in = fopencookie(&checker.source, "r", functions);
	if (checker.in == nullptr) {
		std::perror("read_int_all_inputs: fopencookie");
		return 2;
	}

	// Each kind of white space, both signs, each digit and a stopper; the
	// end of the input is at every length.
	const char alphabet[] = " \t\n\v\f\r+-0123456789x";
	checker.every_string(alphabet, sizeof alphabet - 1, alphabet_length);
	char bytes[256];
	for (int b = 0; b < 256; ++b)
		bytes[b] = static_cast<char>(b);
	checker.every_string(bytes, sizeof bytes, byte_length);
	around_the_limits(checker);
	std::fclose(checker.in);

	// A WASI module has no files here but its three streams; its reads of
	// a regular file are the case table's.
#ifndef __wasi__
	std::FILE *file = std::tmpfile();
	if (file == nullptr) {
		std::perror("read_int_all_inputs: tmpfile");
		return 2;
	}
	checker.file = fileno(file);
	checker.from_files = true;
	checker.every_string(alphabet, sizeof alphabet - 1,
			     alphabet_length < 3 ? alphabet_length : 3);
	checker.every_string(bytes, sizeof bytes, byte_length < 1 ? byte_length : 1);
	std::fclose(file);
#endif

	if (checker.wrong != 0) {
		std::printf("read_int: %llu of %llu inputs read otherwise than the model says\n",
			    checker.wrong, checker.checked);
		return 1;
	}
	std::printf("read_int: %llu inputs, each read as the model says\n", checker.checked);
	return 0;
}
