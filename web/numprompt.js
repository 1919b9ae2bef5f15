// SPDX-FileCopyrightText: 2026 the numprompt authors
// SPDX-License-Identifier: MIT
// The page's own module: it runs the programs' WASI modules in the browser,
// through the vendored WASI shim. The programs it offers are those of
// programs.json, which the package step writes beside the page.
//
// A page cannot block while the user types, and each program reads once and
// ends: so each Enter runs a fresh instance of the module, its standard
// input the typed line and then end of input, and shows what it wrote. The
// prompt above the text field is the module's own: an instance run with a
// standard input whose first read stops it has written its prompt by then.
// Each module is compiled once. The shim's modules are imported one by one:
// its index would load them all, its other file systems and tracer too.
import WASI from "./vendor/browser_wasi_shim/dist/wasi.js";
import { Fd } from "./vendor/browser_wasi_shim/dist/fd.js";
import { File, OpenFile } from "./vendor/browser_wasi_shim/dist/fs_mem.js";

const page = (id) => document.getElementById(id);
const compiled = new Map();
let programs = [];
let runs = 0;

// Thrown by the standard input of the run that only shows the prompt.
class InputWanted extends Error {}

class NoInputYet extends Fd {
	fd_read() {
		throw new InputWanted();
	}
}

// Runs the program's module on stdin (a WASI file descriptor): its
// standard output and error as bytes, and its exit status (null when it
// stopped at its first read).
async function run(program, stdin) {
	let module = compiled.get(program.name);
	if (!module) {
		const response = await fetch(program.module);
		if (!response.ok) throw new Error(`${program.module}: ${response.status} ${response.statusText}`);
		module = await WebAssembly.compile(await response.arrayBuffer());
		compiled.set(program.name, module);
	}
	const stdout = new OpenFile(new File([]));
	const stderr = new OpenFile(new File([]));
	const wasi = new WASI([program.name], [], [stdin, stdout, stderr]);
	const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
	let status = null;
	try {
		status = wasi.start(instance);
	} catch (error) {
		if (!(error instanceof InputWanted)) throw error;
	}
	return { status, stdout: stdout.file.data, stderr: stderr.file.data };
}

const text = (bytes) => new TextDecoder().decode(bytes);

function element(tag, className, content) {
	const made = document.createElement(tag);
	made.className = className;
	made.textContent = content;
	return made;
}

function fail(error) {
	page("failure").textContent = `The program could not be run: ${error.message || error}`;
	page("failure").hidden = false;
}

function current() {
	return programs.find((p) => p.name === page("program").value);
}

async function choose() {
	const program = current();
	const line = page("line");
	line.disabled = true;
	delete page("ask").dataset.ready;
	page("description").textContent = program.description;
	page("prompt").textContent = "";
	try {
		const { stdout } = await run(program, new NoInputYet());
		page("prompt").textContent = text(stdout);
		line.disabled = false;
		line.focus();
		page("ask").dataset.ready = program.name;
	} catch (error) {
		fail(error);
	}
}

async function answer(event) {
	event.preventDefault();
	const program = current();
	const line = page("line");
	const typed = line.value;
	line.value = "";
	try {
		const input = new TextEncoder().encode(typed + "\n");
		const result = await run(program, new OpenFile(new File(input, { readonly: true })));
		const entry = document.createElement("li");
		entry.append(
			element("div", "typed", `${program.name}, typed: ${JSON.stringify(typed)}`),
			element("pre", "stdout", text(result.stdout)));
		if (result.stderr.length) entry.append(element("pre", "stderr", text(result.stderr)));
		entry.append(element("div", "status", `exit status ${result.status}`));
		page("runs").prepend(entry);
		runs += 1;
		page("runs").dataset.runs = String(runs);
	} catch (error) {
		fail(error);
	}
}

async function start() {
	try {
		const response = await fetch("programs.json");
		if (!response.ok) throw new Error(`programs.json: ${response.status} ${response.statusText}`);
		programs = (await response.json()).programs;
	} catch (error) {
		fail(error);
		return;
	}
	for (const program of programs) {
		const option = document.createElement("option");
		option.value = option.textContent = program.name;
		page("program").append(option);
	}
	page("program").addEventListener("change", choose);
	page("ask").addEventListener("submit", answer);
	await choose();
}

start();
