// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// tripler, treble: ask for one whole number and print three times it when it
// is greater than 5. PROGNAME names the program built from this source.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "console_io.hpp"

int main()
{
	const std::optional<std::int32_t> n = ask_int(PROGNAME, "Unesite jedan realan broj : ");

	// No number is not a number greater than 5, so the message holds.
	if (n && *n > 5) {
		// The product is the low 32 bits of 3n: unsigned arithmetic
		// wraps where signed would overflow.
		const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(*n) * 3U);
		std::printf("Vas broj pomnozen sa 3 je : %d", static_cast<int>(product));
	} else {
		std::fputs("Niste unjeli broj veci od 5", stdout);
	}
	return finish_stdout(PROGNAME);
}
