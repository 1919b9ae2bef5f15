// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
#include "console_io.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <cstdlib>
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// The system's text for code, in the user's language, as one line: the
// Windows C library maps several different failures (a broken pipe, a
// directory as input, a size limit) to one errno, EINVAL, whose text names
// none of them. Returns false where the system has no text for code.
bool system_text(unsigned long code, char *text, std::size_t size)
{
	const DWORD length =
		FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
			       code, 0, text, static_cast<DWORD>(size), nullptr);
	if (length == 0)
		return false;
	// The text ends in a line ending, and a long one may hold more.
	for (DWORD i = 0; i < length; ++i)
		if (text[i] == '\r' || text[i] == '\n')
			text[i] = ' ';
	DWORD end = length;
	while (end > 0 && text[end - 1] == ' ')
		--end;
	text[end] = '\0';
	return end > 0;
}
#endif

} // namespace

void clear_reason()
{
	errno = 0;
#ifdef _WIN32
	_doserrno = 0;
	// A C runtime may take the thread's last system error as the code of a
	// failure it finds itself (Wine's does for a write cut short), so what
	// an earlier, harmless failure left there (a seek of a pipe) goes too.
	SetLastError(0);
#endif
}

Reason last_reason()
{
#ifdef _WIN32
	return {errno, static_cast<unsigned long>(_doserrno)};
#else
	return {errno, 0};
#endif
}

void report_error(const char *progname, const char *what, Reason reason)
{
#ifdef _WIN32
	char text[512];
	if (reason.system != 0 && system_text(reason.system, text, sizeof text)) {
		std::fprintf(stderr, "%s: %s: %s\n", progname, what, text);
		return;
	}
#endif
	if (reason.error != 0)
		std::fprintf(stderr, "%s: %s: %s\n", progname, what, std::strerror(reason.error));
	else
		std::fprintf(stderr, "%s: %s\n", progname, what);
}
