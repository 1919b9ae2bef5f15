// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// divcheck written with iostreams, for comparison.
#include <iostream>

int main()
{
	int n = 1;
	std::cout << "Upisi jedan broj: " << std::flush;
	std::cin >> n;
	if (n % 2 == 0)
		std::cout << "Broj je djeljiv sa dva.\n";
	if (n % 5 == 0)
		std::cout << "Broj je djeljiv sa pet.\n";
	return 0;
}
