// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// Runs a WASI module (wasm32-wasi, preview 1) under Node, as a program is
// run: its standard streams are this process's, its arguments those given
// after it, and its exit status this process's.
//
// usage: node --experimental-wasi-unstable-preview1 run.mjs MODULE [ARG...]
//
// (The first releases of Node 18 want the flag before they let a program
// use WASI; later ones, Node 20 among them, take it and need it no more.
// Checked with Node 20 and with Debian 12's nodejs 18.20.4.) The module sees no environment and no files
// but its three streams. Node warns, once, that WASI is experimental: that
// warning alone is kept off standard error, which belongs to the program.
import { readFile } from "node:fs/promises";
import { basename } from "node:path";
import process from "node:process";

const warn = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
	const type = typeof rest[0] === "object" ? rest[0]?.type : rest[0];
	if (type === "ExperimentalWarning" && String(warning).startsWith("WASI ")) return;
	warn.call(process, warning, ...rest);
};

const [module, ...args] = process.argv.slice(2);
if (!module) {
	process.stderr.write("usage: node --experimental-wasi-unstable-preview1 run.mjs MODULE [ARG...]\n");
	process.exit(2);
}
const { WASI } = await import("node:wasi");
const wasi = new WASI({
	version: "preview1",
	args: [basename(module, ".wasm"), ...args],
	env: {},
	returnOnExit: true,
});
const compiled = await WebAssembly.compile(await readFile(module));
const instance = await WebAssembly.instantiate(compiled, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
