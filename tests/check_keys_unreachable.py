#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Looks, from inside a release's tests, for a way to get a file signed:
what any test, compiler or build script run by the release could find.

usage: check_keys_unreachable.py

packaging/release marks every process of its run with NUMPROMPT_RELEASE_RUN
in the environment (kept by one that has left its parent, as an agent gpg
starts does). Among the run's processes, none may:
- hold the bundle's password variable, or the keyring's or a bundle's
  path, in its environment (this test's own environment included);
- be the signing step or a gpg agent (or its helpers), or hold a UNIX
  socket of one;
- have a PKCS#12 bundle or a file of a gpg keyring's private keys open.
Each process's files under /proc are read once. Exit status 77 (skipped)
outside a release.
"""

import os
import pathlib
import sys

# What only the keys' side of a release has any use for.
SECRET_VARIABLES = (b"NUMPROMPT_AUTHENTICODE_PASSWORD", b"GNUPGHOME", b"NUMPROMPT_SIGNING")
KEY_PROGRAMS = (b"gpg-agent", b"keyboxd", b"scdaemon", b"dirmngr", b"osslsigncode", b"rpmsign",
                b"signing.py", b"authenticode.py")
AGENT_SOCKETS = ("S.gpg-agent", "S.keyboxd", "S.scdaemon", "S.dirmngr")
BUNDLE_SUFFIXES = (".p12", ".pfx")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def key_path(value):
    """Why a path names a key, or None."""
    path = pathlib.Path(os.fsdecode(value))
    try:
        if path.is_file() and path.suffix.lower() in BUNDLE_SUFFIXES:
            return "a PKCS#12 bundle"
        if path.is_dir() and (path / "private-keys-v1.d").is_dir():
            return "a gpg keyring"
        if path.parent.name == "private-keys-v1.d":
            return "a gpg keyring's private key"
    except OSError:
        pass
    return None


def unix_sockets():
    """{inode: path} of the machine's UNIX sockets that have a path."""
    found = {}
    for line in (read("/proc/net/unix") or b"").decode(errors="replace").splitlines()[1:]:
        fields = line.split()
        if len(fields) >= 8:
            found[fields[6]] = fields[7]
    return found


def problems_of(pid, environ, sockets):
    found = []
    variables = dict(v.partition(b"=")[::2] for v in environ.split(b"\0") if v)
    for name in SECRET_VARIABLES:
        if name in variables:
            found.append(f"has {name.decode()} in its environment")
    for name, value in variables.items():
        why = key_path(value) if value.startswith(b"/") else None
        if why:
            found.append(f"has {name.decode(errors='replace')} naming {why}, "
                         f"{value.decode(errors='replace')}")
    words = (read(f"/proc/{pid}/cmdline") or b"").split(b"\0")
    if any(w.rsplit(b"/", 1)[-1] in KEY_PROGRAMS for w in words[:2]):
        found.append("is the signing step or a gpg agent")
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        fds = []
    for fd in fds:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            path = sockets.get(target[len("socket:["):-1], "")
            if path.rsplit("/", 1)[-1].startswith(AGENT_SOCKETS):
                found.append(f"holds the gpg agent's socket {path}")
        elif target.startswith("/") and key_path(target.encode()):
            found.append(f"has {key_path(target.encode())} open, {target}")
    return found


def main():
    mark = os.environ.get("NUMPROMPT_RELEASE_RUN")
    if not mark:
        print("check_keys_unreachable.py: not run by packaging/release (no NUMPROMPT_RELEASE_RUN)")
        return 77
    marked = f"NUMPROMPT_RELEASE_RUN={mark}".encode()
    sockets = unix_sockets()
    looked = 0
    failures = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        environ = read(f"/proc/{name}/environ")
        if environ is None or marked not in environ.split(b"\0"):
            continue
        looked += 1
        command = (read(f"/proc/{name}/cmdline") or b"").replace(b"\0", b" ").decode(
            errors="replace").strip()
        failures += [f"process {name} ({command[:100]}) {p}"
                     for p in problems_of(name, environ, sockets)]
    for failure in failures:
        print(f"check_keys_unreachable.py: {failure}")
    print(f"check_keys_unreachable.py: {looked} processes of the release looked at, "
          f"{len(failures)} ways to a key found")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
