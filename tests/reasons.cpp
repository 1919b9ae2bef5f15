// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// reasons: prints, for each name given, one line: for an errno name, the
// reason the C library it is linked against gives for it (strerror); for a
// Win32 error name (Windows builds), the system's own text for it
// (FormatMessage, in the user's language), without its line ending. Built
// with the programs' own toolchain and flags, it lets the tests expect a
// failure's reason in the words the programs meet.
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct Name {
	const char *name;
	unsigned long value;
};

// The errno values the case table names.
constexpr Name errno_names[] = {
	{"EAGAIN", EAGAIN}, {"EBADF", EBADF}, {"EFBIG", EFBIG},   {"EINTR", EINTR},
	{"EINVAL", EINVAL}, {"EIO", EIO},     {"EISDIR", EISDIR}, {"ENOMEM", ENOMEM},
	{"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},
};

#ifdef _WIN32
// The Win32 errors the case table names.
constexpr Name system_names[] = {
	{"ERROR_INVALID_FUNCTION", ERROR_INVALID_FUNCTION},
	{"ERROR_INVALID_HANDLE", ERROR_INVALID_HANDLE},
	{"ERROR_NOT_READY", ERROR_NOT_READY},
	{"ERROR_GEN_FAILURE", ERROR_GEN_FAILURE},
	{"ERROR_DISK_FULL", ERROR_DISK_FULL},
	{"ERROR_PIPE_NOT_CONNECTED", ERROR_PIPE_NOT_CONNECTED},
};
#endif

template <std::size_t size> const Name *find(const Name (&names)[size], const char *name)
{
	for (const Name &n : names)
		if (std::strcmp(n.name, name) == 0)
			return &n;
	return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; ++i) {
		if (const Name *found = find(errno_names, argv[i])) {
			std::printf("%s\n", std::strerror(static_cast<int>(found->value)));
			continue;
		}
#ifdef _WIN32
		if (const Name *found = find(system_names, argv[i])) {
			char text[512];
			DWORD length = FormatMessageA(
				FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
				found->value, 0, text, sizeof text, nullptr);
			if (length == 0) {
				std::fprintf(stderr, "reasons: the system has no text for %s\n",
					     argv[i]);
				return 2;
			}
			if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n')
				length -= 2;
			std::printf("%.*s\n", static_cast<int>(length), text);
			continue;
		}
#endif
		std::fprintf(stderr, "reasons: no error name %s here\n", argv[i]);
		return 2;
	}
	return std::fflush(stdout) == 0 ? 0 : 1;
}
