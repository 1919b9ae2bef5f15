// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// divcheck: asks for one whole number and says whether two and five divide it.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "console_io.hpp"

int main()
{
	const std::optional<std::int32_t> n = ask_int("divcheck", "Upisi jedan broj: ");

	// Without a number there is nothing to claim, so no line is written.
	if (n && (*n & 1) == 0)
		std::puts("Broj je djeljiv sa dva.");
	if (n && *n % 5 == 0)
		std::puts("Broj je djeljiv sa pet.");
	return finish_stdout("divcheck");
}
