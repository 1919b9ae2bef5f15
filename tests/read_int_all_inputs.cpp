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
// crosses a refill of the stream's buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "console_io.hpp"

namespace {

// The model: the rules stated position by position, the value found by
// comparing the digits as text with the limit's digits.
struct Outcome {
	std::optional<std::int32_t> value;
	std::size_t used; // bytes taken from the input; the rest stays unread
};

Outcome model(const std::string &s)
{
	std::size_t i = 0;
	while (i < s.size() && s[i] != '\0' && std::strchr(" \t\n\v\f\r", s[i]) != nullptr)
		++i;
	bool negative = false;
	if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
		negative = s[i] == '-';
		++i;
	}
	const std::size_t first = i;
	while (i < s.size() && s[i] >= '0' && s[i] <= '9')
		++i;
	if (i == first)
		return {std::nullopt, first};

	std::string digits = s.substr(first, i - first);
	digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
	const std::string limit = negative ? "2147483648" : "2147483647";
	if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
		digits = limit;
	const long long magnitude = std::stoll(digits);
	return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), i};
}

// The stream: the cookie is the input and how much of it has been given.
struct Source {
	std::string data;
	std::size_t given;
};

ssize_t give_one(void *cookie, char *buffer, std::size_t size)
{
	auto *source = static_cast<Source *>(cookie);
	if (size == 0 || source->given == source->data.size())
		return 0;
	buffer[0] = source->data[source->given++];
	return 1;
}

std::string escaped(const std::string &s)
{
	std::string out;
	for (const char c : s) {
		char hex[5];
		const auto byte = static_cast<unsigned char>(c);
		if (byte >= 0x20 && byte < 0x7f && c != '\\') {
			out += c;
		} else {
			std::snprintf(hex, sizeof hex, "\\x%02x", byte);
			out += hex;
		}
	}
	return out;
}

struct Checker {
	std::FILE *in;
	Source source;
	unsigned long long checked = 0;
	unsigned long long wrong = 0;

	// One input, from a stream that has reached its end and is cleared.
	void check(const std::string &input)
	{
		source = {input, 0};
		std::clearerr(in);
		const std::optional<std::int32_t> got = read_int(in);
		const bool failed = std::ferror(in) != 0;
		std::string rest;
		for (int c = std::getc(in); c != EOF; c = std::getc(in))
			rest += static_cast<char>(c);

		const Outcome want = model(input);
		const std::string want_rest = input.substr(want.used);
		++checked;
		if (got == want.value && rest == want_rest && !failed)
			return;
		if (++wrong <= 20)
			std::printf("\"%s\": got %s%d%s, rest \"%s\"; want %s%d, rest \"%s\"\n",
				    escaped(input).c_str(), got ? "" : "no number ", got.value_or(0),
				    failed ? " (a read error)" : "", escaped(rest).c_str(),
				    want.value ? "" : "no number ", want.value.value_or(0),
				    escaped(want_rest).c_str());
	}

	// Every string of each length up to max_length over symbols.
	void every_string(const std::string &symbols, std::size_t max_length)
	{
		std::string input;
		check(input);
		for (std::size_t length = 1; length <= max_length; ++length) {
			std::vector<std::size_t> counter(length, 0); // digits in base symbols.size()
			for (;;) {
				input.resize(length);
				for (std::size_t i = 0; i < length; ++i)
					input[i] = symbols[counter[i]];
				check(input);
				std::size_t i = 0;
				while (i < length && ++counter[i] == symbols.size())
					counter[i++] = 0;
				if (i == length)
					break;
			}
		}
	}
};

// Decimal digit strings of the magnitudes around each point where the
// read's arithmetic could go wrong: the two limits, the 32-bit wrap-around
// and a digit past the limits.
void around_the_limits(Checker &checker)
{
	const unsigned long long points[] = {2147483647ULL, 2147483648ULL, 4294967295ULL,
					     4294967296ULL, 21474836470ULL, 21474836480ULL};
	const char *const prefixes[] = {"", "+", "-", "00", "-00", "\t+0"};
	const char *const suffixes[] = {"", "x", "\n", "-"};
	for (const unsigned long long point : points)
		for (unsigned long long m = point - 300; m <= point + 300; ++m)
			for (const char *prefix : prefixes)
				for (const char *suffix : suffixes)
					checker.check(prefix + std::to_string(m) + suffix);
	// Far past them: twenty digits and more.
	for (const char *prefix : prefixes)
		for (std::size_t nines = 19; nines <= 21; ++nines)
			checker.check(prefix + std::string(nines, '9') + "x");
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
	checker.every_string(" \t\n\v\f\r+-0123456789x", alphabet_length);
	std::string bytes(256, '\0');
	for (int b = 0; b < 256; ++b)
		bytes[static_cast<std::size_t>(b)] = static_cast<char>(b);
	checker.every_string(bytes, byte_length);
	around_the_limits(checker);
	std::fclose(checker.in);

	if (checker.wrong != 0) {
		std::printf("read_int: %llu of %llu inputs read otherwise than the model says\n",
			    checker.wrong, checker.checked);
		return 1;
	}
	std::printf("read_int: %llu inputs, each read as the model says\n", checker.checked);
	return 0;
}
