// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// without_stdin PROGRAM: runs PROGRAM with no standard input handle at all
// (NULL), as Windows starts a program whose parent gave it none, and with
// this program's standard output and error; exits with PROGRAM's exit
// status, or 2 when it cannot be started. Windows only: elsewhere a closed
// standard input is a closed descriptor, which the tests make themselves.
#include <cstddef>
#include <cstdio>

#include <windows.h>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: without_stdin PROGRAM\n");
		return 2;
	}
	STARTUPINFOA start{};
	start.cb = sizeof start;
	start.dwFlags = STARTF_USESTDHANDLES;
	start.hStdInput = nullptr;
	start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	char command[4096];
	const int length = std::snprintf(command, sizeof command, "\"%s\"", argv[1]);
	PROCESS_INFORMATION process{};
	if (length < 0 || static_cast<std::size_t>(length) >= sizeof command ||
	    CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
			   &process) == 0) {
		std::fprintf(stderr, "without_stdin: cannot start %s: error %lu\n", argv[1],
			     GetLastError());
		return 2;
	}
	DWORD status = 2;
	if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
	    GetExitCodeProcess(process.hProcess, &status) == 0)
		status = 2;
	CloseHandle(process.hThread);
	CloseHandle(process.hProcess);
	return static_cast<int>(status);
}
