#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Fetches and checks the npm packages the web page uses (web/vendor.json).

usage: vendor.py fetch    each package's tarball by its exact version
                          (npm pack), checked against the integrity
                          recorded, and the files listed unpacked into
                          web/vendor/FOLDER/, their sha256 recorded
       vendor.py check    each vendored file is there with the sha256
                          recorded, and nothing else is in the folders

fetch needs npm and the registry; check needs neither (a test runs it).
"""

import base64
import hashlib
import json
import pathlib
import subprocess
import sys
import tarfile
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
RECORD = HERE / "vendor.json"
VENDOR = HERE / "vendor"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def fetch(record):
    for package in record["packages"]:
        pinned = f"{package['name']}@{package['version']}"
        with tempfile.TemporaryDirectory() as tmp:
            run = subprocess.run(["npm", "pack", "--json", "--pack-destination", tmp, pinned],
                                 capture_output=True, text=True, check=False)
            if run.returncode != 0:
                sys.exit(f"vendor.py: npm pack {pinned} failed: {run.stderr.strip()}")
            (made,) = pathlib.Path(tmp).glob("*.tgz")
            data = made.read_bytes()
            algorithm, _, digest = package["integrity"].partition("-")
            if base64.b64encode(hashlib.new(algorithm, data).digest()).decode() != digest:
                sys.exit(f"vendor.py: {pinned}'s tarball is not the one whose integrity is "
                         "recorded")
            folder = VENDOR / package["folder"]
            with tarfile.open(made) as tar:
                for name in package["files"]:
                    body = tar.extractfile(f"package/{name}").read()
                    (folder / name).parent.mkdir(parents=True, exist_ok=True)
                    (folder / name).write_bytes(body)
                    package["files"][name] = sha256(body)
        print(f"{pinned}: {len(package['files'])} files in web/vendor/{package['folder']}/")
    RECORD.write_text(json.dumps(record, indent=2) + "\n")


def check(record):
    problems = []
    for package in record["packages"]:
        folder = VENDOR / package["folder"]
        for name, digest in package["files"].items():
            path = folder / name
            if not path.is_file() or sha256(path.read_bytes()) != digest:
                problems.append(f"web/vendor/{package['folder']}/{name} is not "
                                f"{package['name']} {package['version']}'s")
        extra = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*")
                       if p.is_file() and p.relative_to(folder).as_posix() not in package["files"])
        problems += [f"web/vendor/{package['folder']}/{name} is no file of "
                     f"{package['name']} {package['version']}" for name in extra]
        if not problems:
            print(f"{package['name']} {package['version']}: its {len(package['files'])} files "
                  "as pinned")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def main(argv):
    record = json.loads(RECORD.read_text())
    if argv == ["fetch"]:
        fetch(record)
        return 0
    if argv == ["check"]:
        return check(record)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
