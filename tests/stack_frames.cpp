// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// stack_frames: a function with a frame far larger than a guard page and one
// with a frame of variable size, both holding arrays, so that the stack
// protector guards them and stack-clash protection must probe them. Built
// twice, with the release's flags and without those two, it shows that
// tests/check_elf.py reads the probes and the guard of this machine's code:
// found in the one, missed in the other. Linked twice more, without full
// RELRO and with an executable stack, it shows that the check reads those
// from the headers.
#include <cstdio>
#include <cstring>

namespace {

[[gnu::noinline]] int large(int n)
{
	char buffer[100000];
	std::memset(buffer, n, sizeof buffer);
	return std::printf("%.1s", buffer);
}

[[gnu::noinline]] int variable(int n)
{
	auto *buffer = static_cast<char *>(__builtin_alloca(static_cast<std::size_t>(n)));
	std::memset(buffer, n, static_cast<std::size_t>(n));
	return std::printf("%.1s", buffer);
}

} // namespace

int main(int argc, char **)
{
	return large(argc) + variable(argc * 1000);
}
