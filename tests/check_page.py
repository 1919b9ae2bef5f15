#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Runs the WASI package's web page in a real browser and types rows of
the case table into it.

usage: check_page.py PACKAGE TABLE --programs PROGRAMS.JSON --chromium PATH
                     --driver PATH --screenshot FILE

PACKAGE (the WASI .tar.gz) is unpacked, and its folder served on
127.0.0.1 by a server of this process. chromium, headless and as wide as a
phone, is driven through chromium-driver (WebDriver over HTTP). For each
program the page offers (programs.json), the page must show the prompt the
program shows at a terminal (the row's tty fixture); then each row of the
case table for that program whose input is one line that a text field
holds, given through a pipe or a file, is typed and sent with Enter, and
the run the page shows must have written exactly the row's standard
output, nothing on standard error, and ended with the row's status. The
page may be no wider than the window, and may load no script module of
which it runs nothing but the top level (the browser's own coverage counts
each function's calls). A screenshot is saved in FILE.

Every process started here (the driver, and the browser it starts, in the
driver's process group) is stopped by its id, however the test ends.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import pathlib
import signal
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import urllib.error
import urllib.request

sys.dont_write_bytecode = True
from run_case import decode, fixtures, report, rows

WAIT = 30
# The longest line typed: hundreds of digits, not a megabyte.
LONGEST = 400
# A phone's width (and height), in CSS pixels.
WINDOW = (390, 844)
ENTER = "\ue007"


class Driver:
    """A WebDriver session over HTTP."""

    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=WAIT) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as e:
            answer = json.loads(e.read() or b"{}").get("value", {})
            raise RuntimeError(f"WebDriver {method} {path}: {answer.get('message', e)}") from None

    def ready(self):
        try:
            return self.call("GET", "/status").get("ready", False)
        except (OSError, RuntimeError):
            return False

    def start(self, chromium, profile):
        options = {"binary": chromium,
                   "args": ["--headless=new", "--no-sandbox", "--disable-gpu",
                            "--disable-dev-shm-usage", "--no-first-run",
                            f"--user-data-dir={profile}"],
                   "mobileEmulation": {"deviceMetrics": {
                       "width": WINDOW[0], "height": WINDOW[1], "pixelRatio": 2}}}
        made = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": options}}})
        self.session = made["sessionId"]

    def on(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def devtools(self, command, **params):
        """A command of the browser's DevTools protocol, which the driver
        passes on."""
        return self.on("POST", "/goog/cdp/execute", {"cmd": command, "params": params})

    def script(self, code, *args):
        return self.on("POST", "/execute/sync", {"script": code, "args": list(args)})

    def element(self, selector):
        found = self.on("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(found.values()))

    def until(self, code, *args, what):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            value = self.script(code, *args)
            if value:
                return value
            time.sleep(0.05)
        raise RuntimeError(f"waited {WAIT} s for {what}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def typed_rows(table, source):
    """The rows of a source's programs that a text field can take: given
    through a pipe or a file, exiting 0, whose input is one line of
    printable characters, at most LONGEST, that ends in Enter. Each as
    (case, line, standard output)."""
    found = []
    for row, _ in rows(table):
        if len(row) not in (6, 7) or row[0] != source:
            continue
        fix = fixtures(row[2])
        given = decode(row[3])
        text = given[:-1].decode("latin-1")
        if (fix.keys() - {"rest"} or row[4] != "0" or not given.endswith(b"\n")
                or len(text) > LONGEST or any(ord(c) < 32 or ord(c) > 126 for c in text)):
            continue
        found.append((row[1], text, decode(row[5])))
    return found


def terminal_prompt(table, source):
    """The prompt a source's programs show at a terminal (its tty row)."""
    for row, _ in rows(table):
        if len(row) in (6, 7) and row[0] == source and "tty" in fixtures(row[2]):
            return fixtures(row[2])["tty"]
    return None


def idle_modules(coverage, origin):
    """The script modules of origin the page loaded but runs nothing of
    beyond their top level (which only defines and passes on names): from
    the profiler's precise coverage, in which each function's first range
    counts its calls and the top level is the nameless one at offset 0."""
    idle = []
    for script in coverage:
        if not (script["url"].startswith(origin) and script["url"].endswith(".js")):
            continue
        if not any(f["ranges"][0]["count"] for f in script["functions"]
                   if f["functionName"] or f["ranges"][0]["startOffset"]):
            idle.append(script["url"].removeprefix(origin))
    return idle


LATEST = """const run = document.querySelector('#runs li');
const part = (c) => run.querySelector(c) ? run.querySelector(c).textContent : '';
return {stdout: part('.stdout'), stderr: part('.stderr'), status: part('.status')};"""


def check_page(driver, url, programs, table, screenshot):
    problems = []
    driver.devtools("Profiler.enable")
    driver.devtools("Profiler.startPreciseCoverage", callCount=True, detailed=False)
    driver.on("POST", "/url", {"url": url})
    offered = driver.until("return [...document.querySelectorAll('#program option')]"
                           ".map(o => o.value)", what="the page's list of programs")
    names = [p["name"] for p in programs]
    if offered != names:
        problems.append(f"the page offers {offered}, want {names}")
    runs = 0
    typed = 0
    for program in programs:
        name, source = program["name"], program["source"].split("/")[0]
        driver.on("POST", f"/element/{driver.element(f'#program option[value={name}]')}/click", {})
        driver.until("return document.getElementById('ask').dataset.ready === arguments[0]",
                     name, what=f"{name}'s prompt")
        shown = driver.script("return document.getElementById('prompt').textContent")
        want = terminal_prompt(table, source)
        if want is None or shown.encode("latin-1") != want:
            problems.append(f"{name}: the page shows the prompt {shown!r}, want {want!r}")
        field = driver.element("#line")
        for case, line, want_out in typed_rows(table, source):
            driver.on("POST", f"/element/{field}/value", {"text": line + ENTER})
            runs += 1
            driver.until("return document.getElementById('runs').dataset.runs === arguments[0]",
                         str(runs), what=f"{name}/{case} to run")
            got = driver.script(LATEST)
            said = (got["stdout"].encode("latin-1"), got["stderr"], got["status"])
            if said != (want_out, "", "exit status 0"):
                problems.append(f"{name}/{case}, typed {line!r}: stdout {said[0]!r}, stderr "
                                f"{said[1]!r}, {said[2]!r}; want stdout {want_out!r}, "
                                "no stderr, exit status 0")
            typed += 1
    width = driver.script("return [document.documentElement.scrollWidth, window.innerWidth]")
    if width[0] > width[1]:
        problems.append(f"the page is {width[0]} pixels wide in a window of {width[1]}")
    failure = driver.script("return document.getElementById('failure').hidden ? '' : "
                            "document.getElementById('failure').textContent")
    if failure:
        problems.append(f"the page says: {failure}")
    coverage = driver.devtools("Profiler.takePreciseCoverage")["result"]
    problems += [f"the page loads {m} and runs none of its functions"
                 for m in idle_modules(coverage, url)]
    screenshot.parent.mkdir(parents=True, exist_ok=True)
    screenshot.write_bytes(base64.b64decode(driver.on("GET", "/screenshot")))
    print(f"{typed} rows typed into the page, {len(programs)} programs; screenshot {screenshot}")
    return problems


def living(group, marker):
    """The processes started here that have not ended: those of the driver's
    process group, and those that left it (chromium's crash handler starts
    a session of its own) but carry the environment variable marker. (A
    process that ended and was not yet waited for is left out.)"""
    found = []
    for folder in pathlib.Path("/proc").glob("[0-9]*"):
        try:
            state, _, pgrp = folder.joinpath("stat").read_text().rpartition(")")[2].split()[:3]
            ours = int(pgrp) == group or marker in folder.joinpath("environ").read_bytes().split(b"\0")
        except (OSError, ValueError):
            continue
        if ours and state != "Z":
            found.append(int(folder.name))
    return found


def stop_all(group, marker):
    """Kills every process started here, each by its id, and waits until
    none lives (the browser's processes are not this one's children)."""
    deadline = time.monotonic() + WAIT
    while left := living(group, marker):
        if time.monotonic() > deadline:
            raise RuntimeError(f"processes {left} outlived the test")
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("package", type=pathlib.Path)
    ap.add_argument("table")
    ap.add_argument("--programs", type=pathlib.Path, required=True)
    ap.add_argument("--chromium", required=True)
    ap.add_argument("--driver", required=True)
    ap.add_argument("--screenshot", type=pathlib.Path, required=True)
    opt = ap.parse_args()
    programs = json.loads(opt.programs.read_text())["programs"]

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        with tarfile.open(opt.package) as t:
            t.extractall(tmp / "unpacked")
        (top,) = (tmp / "unpacked").iterdir()
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Quiet, directory=str(top)))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = free_port()
        log = open(tmp / "driver.log", "wb")
        # The browser keeps its files in the temporary folder, and every
        # process it starts carries the marker.
        marker = f"NUMPROMPT_PAGE_TEST={os.getpid()}"
        environment = dict(os.environ, HOME=str(tmp / "home"))
        environment.update([marker.split("=")])
        marker = marker.encode()
        driver_process = subprocess.Popen([opt.driver, f"--port={port}"], stdin=subprocess.DEVNULL,
                                          stdout=log, stderr=subprocess.STDOUT,
                                          start_new_session=True, env=environment)
        driver = Driver(port)
        try:
            deadline = time.monotonic() + WAIT
            while not driver.ready():
                if driver_process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError(f"{opt.driver} did not start")
                time.sleep(0.1)
            driver.start(opt.chromium, tmp / "profile")
            problems = check_page(driver, f"http://127.0.0.1:{server.server_port}/",
                                  programs, opt.table, opt.screenshot)
        except (RuntimeError, OSError) as e:
            problems = [str(e)] + (tmp / "driver.log").read_text(errors="replace").splitlines()[-20:]
        finally:
            if driver.session:
                try:
                    driver.call("DELETE", f"/session/{driver.session}")
                except (OSError, RuntimeError):
                    pass
            driver_process.terminate()
            try:
                driver_process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                driver_process.kill()
                driver_process.wait()
            stop_all(driver_process.pid, marker)
            log.close()
            server.shutdown()
            server.server_close()
    return report(f"the page of {opt.package.name}", problems)


if __name__ == "__main__":
    # Stopped (ctest's time limit), the test still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    sys.exit(main())
