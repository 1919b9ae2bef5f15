// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// Checks read_int on arbitrary bytes against a reference written another
// way: spans of the accepted characters find the number, strtoll gives its
// value, and clamping stands in for the saturation. The two must agree on
// the value, on whether there is a number, and on how much input is used,
// read from memory and from a regular file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

#include "console_io.hpp"

namespace {

struct Reference {
	std::optional<std::int32_t> value;
	long consumed; // offset of the first byte left unread
};

Reference reference(const std::string &s)
{
	// s holds a terminating NUL; an embedded one stops both readers, as
	// it is neither white space, sign nor digit.
	const char *p = s.c_str();
	const std::size_t spaces = std::strspn(p, " \t\n\v\f\r");
	const std::size_t signs = p[spaces] == '+' || p[spaces] == '-' ? 1 : 0;
	const std::size_t digits = std::strspn(p + spaces + signs, "0123456789");
	if (digits == 0)
		return {std::nullopt, static_cast<long>(spaces + signs)};

	char *end = nullptr;
	const long long wide = std::strtoll(p + spaces, &end, 10);
	if (end != p + spaces + signs + digits)
		std::abort();
	const long long clamped = std::clamp<long long>(wide, INT32_MIN, INT32_MAX);
	return {static_cast<std::int32_t>(clamped), static_cast<long>(spaces + signs + digits)};
}

// Reads a number from in, and compares it and the bytes used with the
// reference's for text, what in holds from where it stands.
void check(std::FILE *in, const std::string &text, const char *from)
{
	const Reference want = reference(text);
	const long start = std::ftell(in);
	const std::optional<std::int32_t> got = read_int(in);
	const long consumed = std::ftell(in) - start;
	if (got != want.value || consumed != want.consumed) {
		std::fprintf(
			stderr,
			"read_int, from %s: got %s%d after %ld bytes, want %s%d after %ld bytes\n",
			from, got ? "" : "no number ", got.value_or(0), consumed,
			want.value ? "" : "no number ", want.value.value_or(0), want.consumed);
		std::abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::string input(reinterpret_cast<const char *>(data), size);

	// fmemopen will not open an empty buffer, so the empty input reads a
	// one-byte buffer of which none is given.
	char empty[1] = {'\0'};
	std::FILE *in = size == 0 ? ::fmemopen(empty, 1, "r") : ::fmemopen(input.data(), size, "r");
	if (in == nullptr)
		std::abort();
	if (size == 0)
		static_cast<void>(std::fgetc(in));
	check(in, input, "memory");
	std::fclose(in);

	// The same from a regular file, which read_int reads a block at a time:
	// after spaces that put the end of the first block in the input's
	// middle. A stream of its own reads it, which holds nothing of the
	// file's earlier bytes.
	static std::FILE *const file = std::tmpfile();
	const std::size_t padding = size / 2 < read_int_block ? read_int_block - size / 2 : 0;
	const std::string padded = std::string(padding, ' ') + input;
	if (file == nullptr || ftruncate(fileno(file), 0) != 0 ||
	    pwrite(fileno(file), padded.data(), padded.size(), 0) !=
		    static_cast<ssize_t>(padded.size()) ||
	    (in = fdopen(dup(fileno(file)), "r")) == nullptr)
		std::abort();
	std::rewind(in);
	check(in, padded, "a file");
	std::fclose(in);
	return 0;
}
