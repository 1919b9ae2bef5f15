// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// The floor for one run: start-up and exit, nothing else.
int main()
{
	return 0;
}
