// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// reason_rules: the reason the Windows programs name for a failure, where
// their runs cannot show it: a failure that the C runtime finds itself
// (errno set, no system error code) after an earlier failure that left a
// system code behind, whose words it must not take; a failure that left
// no reason at all; and a system code whose text has an insert (%1), which
// is shown as the system words it (no failure of a read or write under Wine
// has such a text: under Wine 8.0, each errno value from 1 to 133 injected
// with strace into the read of a file gave none). Each report_error line is
// read back through a pipe and compared; a difference is printed, and the
// exit status is 1.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console_io.hpp"

namespace {

// What report_error writes for reason, without its line ending; false when
// it cannot be read back.
bool reported(const char *what, Reason reason, char *line, int size)
{
	int ends[2];
	if (_pipe(ends, 4096, _O_BINARY) != 0)
		return false;
	const int saved = _dup(_fileno(stderr));
	std::fflush(stderr);
	_dup2(ends[1], _fileno(stderr));
	report_error("reason_rules", what, reason);
	std::fflush(stderr);
	_dup2(saved, _fileno(stderr));
	_close(saved);
	_close(ends[1]);
	const int length = _read(ends[0], line, static_cast<unsigned>(size - 1));
	_close(ends[0]);
	if (length < 0)
		return false;
	line[length] = '\0';
	line[std::strcspn(line, "\r\n")] = '\0';
	return true;
}

// Compares what report_error writes for reason with want.
bool check(const char *what, Reason reason, const char *want)
{
	char line[512];
	if (!reported(what, reason, line, sizeof line)) {
		std::printf("%s: report not read back\n", what);
		return false;
	}
	if (std::strcmp(line, want) != 0) {
		std::printf("%s: got \"%s\", want \"%s\"\n", what, line, want);
		return false;
	}
	return true;
}

} // namespace

int main()
{
	const int closed = _dup(_fileno(stdout));
	_close(closed);

	// An earlier failure that leaves a system code: a file in a folder that
	// is not there. Its reason is cleared before the next call; then a
	// system call fails outside the C runtime, which sets the thread's last
	// error again, though no call of the C runtime failed.
	if (_open("no such folder\\file", _O_RDONLY) != -1 || _doserrno == 0) {
		std::printf("opening a file in a missing folder left no system code\n");
		return 1;
	}
	clear_reason();
	if (GetFileAttributesA("no such folder\\file") != INVALID_FILE_ATTRIBUTES) {
		std::printf("a file in a missing folder was found\n");
		return 1;
	}

	// A read of a descriptor that is not open: the C runtime refuses it
	// without asking the system, and names it in its own words.
	char c = 0;
	const bool refused = _read(closed, &c, 1) == -1;
	const Reason own = last_reason();
	if (!refused || own.error != EBADF) {
		std::printf("a read of a closed descriptor did not fail with EBADF\n");
		return 1;
	}
	char want[512];
	std::snprintf(want, sizeof want, "reason_rules: read error: %s", std::strerror(EBADF));
	bool good = check("read error", own, want);

	// A failure that left no reason: the line names the failure alone.
	clear_reason();
	good = check("write error", last_reason(), "reason_rules: write error") && good;

	// A system text with an insert, %1 (the file the loader's message for
	// ERROR_BAD_EXE_FORMAT names), which the report has no argument for.
	char text[512];
	DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
				      nullptr, ERROR_BAD_EXE_FORMAT, 0, text, sizeof text, nullptr);
	while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
		--length;
	text[length] = '\0';
	if (std::strstr(text, "%1") == nullptr) {
		std::printf("the system's text for ERROR_BAD_EXE_FORMAT, \"%s\", has no %%1\n",
			    text);
		return 1;
	}
	std::snprintf(want, sizeof want, "reason_rules: read error: %s", text);
	good = check("read error", Reason{EINVAL, ERROR_BAD_EXE_FORMAT}, want) && good;
	return good ? 0 : 1;
}
