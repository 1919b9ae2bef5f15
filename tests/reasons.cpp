// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// reasons: prints, for each errno name given, the reason the C library it is
// linked against gives for it (strerror), one line each. Built with the
// programs' own toolchain and flags, it lets the tests expect a failure's
// reason in that library's words.
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Name {
	const char *name;
	int value;
};

// The errno values the case table names, and EINVAL, the Windows runtime's
// value for several of those failures.
constexpr Name names[] = {
	{"EAGAIN", EAGAIN}, {"EBADF", EBADF}, {"EFBIG", EFBIG},   {"EINTR", EINTR},
	{"EINVAL", EINVAL}, {"EIO", EIO},     {"EISDIR", EISDIR}, {"ENOMEM", ENOMEM},
	{"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},
};

} // namespace

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; ++i) {
		const Name *found = nullptr;
		for (const Name &n : names)
			if (std::strcmp(n.name, argv[i]) == 0)
				found = &n;
		if (found == nullptr) {
			std::fprintf(stderr, "reasons: no errno name %s here\n", argv[i]);
			return 2;
		}
		std::printf("%s\n", std::strerror(found->value));
	}
	return std::fflush(stdout) == 0 ? 0 : 1;
}
