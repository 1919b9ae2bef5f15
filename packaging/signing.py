#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The signing of a release: a service that packaging/release starts with
the keys, which the package steps of its builds ask for each signature;
and the release's file of detached signatures.

usage: signing.py serve SOCKET --epoch EPOCH [--authenticode P12]
                  [--timestamp URL] [--gpg-key KEY] [--signatures FILE]
       signing.py check FILE
       signing.py keys FILE FOLDER
       signing.py collect --epoch EPOCH [--keys FOLDER] OUT BUILD...

serve: answers on the UNIX socket SOCKET (made in a private folder of the
release) until SIGTERM. The keys stay in it: no build, compiler or test
sees them or the bundle's password (NUMPROMPT_AUTHENTICODE_PASSWORD, read
here), and what it runs to sign is no part of the build's toolchain
record. A request is one JSON line naming the files to sign in place:
  {"kind": "authenticode", "files": [PATH...], "names": [NAME...],
   "keep": FOLDER}   each with packaging/authenticode.py (with an RFC 3161
                     timestamp from URL when given);
  {"kind": "rpm", "files": [PATH], "names": [NAME], "keep": FOLDER}
                     with rpmsign and the OpenPGP key;
and the answer one JSON line, {"ok": true} or {"error": "..."}. With
--signatures FILE (a release's numprompt-VERSION-signatures.tar.gz), and
no key, each signature is taken from it by name and attached instead.
Every signature made or attached is kept, detached, as FOLDER/NAME, NAME
being its name in a signatures file:
  authenticode/PACKAGE/PATH.pem   a signature of the file PATH of the
                                  .zip PACKAGE (the .msi holds the same
                                  programs), or of the .msi PACKAGE itself
                                  (PACKAGE/PACKAGE.pem)
  rpm/PACKAGE.sig                 the signature header of the .rpm PACKAGE
  keys/openpgp.asc                the public OpenPGP key that signed
  keys/codesign.pem               the code-signing certificate chain
The signatures' time is EPOCH, the release's package time.
packaging/pack.py asks through Client, when the environment names the
socket (NUMPROMPT_SIGNING); a build of one's own signs nothing.

check: FILE must be a signatures file of this version's packages (the
project's version, the platforms' package names); one line says why not.
keys: the keys/ members of the signatures file FILE, into FOLDER.
collect: OUT, the signatures file of the builds' BUILD/signatures/ folders
and of the keys in FOLDER (openpgp.asc, codesign.pem, as keys/NAME), the
same bytes for the same signatures (members sorted, owned by root, dated
EPOCH).
"""

import argparse
import json
import os
import pathlib
import shutil
import signal
import socket
import socketserver
import subprocess
import sys
import tarfile
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PASSWORD = "NUMPROMPT_AUTHENTICODE_PASSWORD"


def fail(message):
    sys.exit(f"pack.py: {message}")


class Client:
    """What pack.py asks the release's signing service for."""

    def __init__(self, build):
        self.socket = os.environ.get("NUMPROMPT_SIGNING", "")
        self.keep = pathlib.Path(build) / "signatures"
        shutil.rmtree(self.keep, ignore_errors=True)

    def ask(self, kind, files, names):
        if not self.socket:
            return
        request = {"kind": kind, "files": [str(f) for f in files], "names": names,
                   "keep": str(self.keep)}
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(self.socket)
            s.sendall(json.dumps(request).encode() + b"\n")
            answer = json.loads(s.makefile("rb").readline() or b'{"error": "no answer"}')
        if "error" in answer:
            fail(answer["error"])

    def authenticode(self, files, package, top=None):
        """Signs each file of the package (top: the folder the package's
        paths are relative to; none: the package itself)."""
        self.ask("authenticode", files,
                 [f"authenticode/{package}/" + (f.relative_to(top).as_posix() if top else f.name)
                  + ".pem" for f in files])

    def rpm(self, path):
        self.ask("rpm", [path], [f"rpm/{path.name}.sig"])


class Signer:
    """The service's side: signs with the keys, or attaches."""

    def __init__(self, opt):
        self.opt = opt
        self.attached = read_signatures(opt.signatures) if opt.signatures else {}
        # The bundle's password, for the Authenticode signing alone: rpmsign,
        # gpg and the agent gpg may start never see it.
        self.password = os.environ.pop(PASSWORD, None)

    def handle(self, request):
        keep = pathlib.Path(request["keep"])
        files = [pathlib.Path(f) for f in request["files"]]
        names = request["names"]
        if self.attached:
            for file, name in zip(files, names):
                if name not in self.attached:
                    raise ValueError(f"the signatures file has no {name}: it is not this build's")
                if request["kind"] == "rpm":
                    import rpm_signature
                    try:
                        file.write_bytes(rpm_signature.attach(file.read_bytes(),
                                                              self.attached[name]))
                    except ValueError as e:
                        raise ValueError(f"the signatures file's {name} does not fit the "
                                         f"{file.name} built here: {e}") from None
                else:
                    attach_authenticode(file, self.attached[name])
                kept(keep, name, self.attached[name])
            return
        if request["kind"] == "authenticode" and self.opt.authenticode:
            command = [sys.executable, str(HERE / "authenticode.py"), "sign", "--epoch",
                       str(self.opt.epoch)]
            if self.opt.timestamp:
                command += ["--timestamp", self.opt.timestamp]
            env = dict(os.environ, **({PASSWORD: self.password} if self.password else {}))
            run = subprocess.run(command + [self.opt.authenticode, *map(str, files)],
                                 capture_output=True, text=True, check=False, env=env)
            if run.returncode != 0:
                raise ValueError(f"could not sign {', '.join(f.name for f in files)}: "
                                 + last_line(run))
            for file, name in zip(files, names):
                kept(keep, name, extract_authenticode(file))
        elif request["kind"] == "rpm" and self.opt.gpg_key:
            import rpm_signature
            for file, name in zip(files, names):
                gpg = shutil.which("gpg") or "gpg"
                run = subprocess.run(
                    ["rpmsign", "--addsign", "--define", f"_gpg_name {self.opt.gpg_key}",
                     "--define", f"__gpg {gpg}", "--define",
                     f"_gpg_sign_cmd_extra_args --faked-system-time {self.opt.epoch}! "
                     "--digest-algo SHA256", str(file)],
                    capture_output=True, text=True, check=False)
                if run.returncode != 0:
                    raise ValueError(f"rpmsign could not sign {file.name}: "
                                     + last_line(run))
                kept(keep, name, rpm_signature.signature_header(file.read_bytes()))


def last_line(run):
    said = (run.stdout + run.stderr).strip().splitlines()
    return said[-1] if said else f"status {run.returncode}"


def kept(folder, name, data):
    path = folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def serve(opt):
    signer = Signer(opt)

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            try:
                signer.handle(json.loads(self.rfile.readline()))
                answer = {"ok": True}
            except (ValueError, OSError, KeyError) as e:
                answer = {"error": str(e)}
            self.wfile.write(json.dumps(answer).encode() + b"\n")

    server = socketserver.UnixStreamServer(opt.socket, Handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
    try:
        server.serve_forever()
    finally:
        server.server_close()
        pathlib.Path(opt.socket).unlink(missing_ok=True)


def extract_authenticode(file):
    """The file's Authenticode signature, detached (PEM, which every
    osslsigncode version reads back)."""
    with tempfile.TemporaryDirectory(prefix="numprompt-sig.") as tmp:
        out = pathlib.Path(tmp) / "signature.pem"
        run = subprocess.run(["osslsigncode", "extract-signature", "-pem", "-in", str(file),
                              "-out", str(out)], capture_output=True, text=True, check=False)
        if run.returncode != 0:
            raise ValueError(f"osslsigncode could not extract the signature of {file.name}")
        return out.read_bytes()


def attach_authenticode(file, signature):
    """Attaches a detached signature to the file. osslsigncode checks the
    result against the system's certificate authorities, which need not
    know the signer (it then fails, the file written all the same): what
    counts is that the digest the signature holds is the file's, which
    verify shows with no MISMATCH."""
    with tempfile.TemporaryDirectory(prefix="numprompt-sig.") as tmp:
        sig, out = pathlib.Path(tmp) / "signature.pem", pathlib.Path(tmp) / "signed"
        sig.write_bytes(signature)
        run = subprocess.run(["osslsigncode", "attach-signature", "-sigin", str(sig),
                              "-in", str(file), "-out", str(out)],
                             capture_output=True, text=True, check=False)
        shown = subprocess.run(["osslsigncode", "verify", "-in", str(out)],
                               capture_output=True, text=True, check=False) \
            if out.is_file() else None
        if shown is None or "MISMATCH" in shown.stdout or "Calculated" not in shown.stdout:
            raise ValueError(f"the signatures file's {file.name} signature does not fit the "
                             f"{file.name} built here")
        shutil.copyfile(out, file)


def read_signatures(path):
    """{name: bytes} of a signatures file's members."""
    with tarfile.open(path) as t:
        return {m.name.removeprefix("./"): t.extractfile(m).read()
                for m in t.getmembers() if m.isfile()}


def package_names(version):
    """Every package file the platforms make at this version."""
    sys.path.insert(0, str(HERE.parent / "cmake"))
    import platforms
    names = set()
    for row in platforms.platforms():
        stem = platforms.file_stem(row, version)
        names |= {stem + ".zip", stem + ".msi", stem + ".tar.gz"}
        names |= {n for n in (platforms.deb_name(row, version), platforms.rpm_name(row, version))
                  if n}
    return names


def project_version():
    import re
    found = re.search(r"\bproject\(\w+\s+VERSION\s+(\S+)",
                      (HERE.parent / "CMakeLists.txt").read_text())
    return found.group(1)


def check(path):
    version = project_version()
    try:
        members = read_signatures(path)
    except (OSError, tarfile.TarError) as e:
        return f"--signatures: {path}: not a signatures file ({e})"
    known = package_names(version)
    # Each member is authenticode/PACKAGE/..., rpm/PACKAGE.sig or keys/NAME.
    packages = {parts[1].removesuffix(".sig") if len(parts) > 1 else name
                for name, parts in ((name, name.split("/")) for name in members)
                if parts[0] != "keys"}
    foreign = sorted(packages - known)
    if not members or foreign:
        return (f"--signatures: {path} holds no signature of numprompt {version}'s packages"
                + (f" (it signs {', '.join(foreign)})" if foreign else ""))
    return None


KEYS = ("openpgp.asc", "codesign.pem")


def keys(path, folder):
    for name, data in read_signatures(path).items():
        if name.startswith("keys/") and name[len("keys/"):] in KEYS:
            (pathlib.Path(folder) / name[len("keys/"):]).write_bytes(data)


def collect(epoch, out, builds, keys_folder=None):
    sys.path.insert(0, str(HERE))
    import pack
    with tempfile.TemporaryDirectory(prefix="numprompt-signatures.") as tmp:
        top = pathlib.Path(tmp)
        for name in KEYS:
            if keys_folder and (pathlib.Path(keys_folder) / name).is_file():
                kept(top / "keys", name, (pathlib.Path(keys_folder) / name).read_bytes())
        for build in builds:
            folder = pathlib.Path(build) / "signatures"
            if folder.is_dir():
                shutil.copytree(folder, top, dirs_exist_ok=True)
        pathlib.Path(out).write_bytes(pack.tar_bytes(top, epoch, "./"))


def main(argv):
    if argv[:1] == ["serve"]:
        ap = argparse.ArgumentParser(prog="signing.py serve")
        ap.add_argument("socket")
        ap.add_argument("--epoch", type=int, required=True)
        ap.add_argument("--authenticode")
        ap.add_argument("--timestamp")
        ap.add_argument("--gpg-key")
        ap.add_argument("--signatures")
        serve(ap.parse_args(argv[1:]))
        return 0
    if argv[:1] == ["check"] and len(argv) == 2:
        problem = check(argv[1])
        if problem:
            print(f"packaging/release: {problem}", file=sys.stderr)
            return 2
        return 0
    if argv[:1] == ["keys"] and len(argv) == 3:
        keys(argv[1], argv[2])
        return 0
    if argv[:1] == ["collect"]:
        ap = argparse.ArgumentParser(prog="signing.py collect")
        ap.add_argument("--epoch", type=int, required=True)
        ap.add_argument("--keys")
        ap.add_argument("out")
        ap.add_argument("builds", nargs="+")
        opt = ap.parse_args(argv[1:])
        collect(opt.epoch, opt.out, opt.builds, opt.keys)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.path.insert(0, str(HERE))
    sys.exit(main(sys.argv[1:]))
