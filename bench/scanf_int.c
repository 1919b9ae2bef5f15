/* SPDX-FileCopyrightText: 2026 the numprompt authors */
/* SPDX-License-Identifier: MIT */
/* The yardstick for the read on huge input: a plain C program that reads its
   number with scanf("%d") and prints it. */
#include <stdio.h>

int main(void)
{
	int n;
	if (scanf("%d", &n) == 1)
		printf("%d\n", n);
	return 0;
}
