// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// divcheck written the plain C library way, for comparison: scanf reads the
// number (wrapping or clamping out-of-range values as the C library does).
#include <cstdio>

int main()
{
	int n = 1;
	std::printf("Upisi jedan broj: ");
	static_cast<void>(std::scanf("%d", &n));
	if (n % 2 == 0)
		std::puts("Broj je djeljiv sa dva.");
	if (n % 5 == 0)
		std::puts("Broj je djeljiv sa pet.");
	return 0;
}
