#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Authenticode signatures of the Windows programs and installer, with a
certificate and key that whoever makes the release supplies.

usage: authenticode.py check --epoch EPOCH P12
       authenticode.py check-timestamp URL
       authenticode.py sign --epoch EPOCH [--timestamp URL] P12 FILE...

P12 is a PKCS#12 bundle holding the signing certificate, its chain and its
key; its password, if it has one, is in the environment variable
NUMPROMPT_AUTHENTICODE_PASSWORD.

check: opens the bundle as the signing will (openssl), so that a wrong
password, an unreadable file, a bundle without a key or a certificate made
after EPOCH stops the release before it builds; one line names the cause.

check-timestamp: asks the RFC 3161 time-stamp authority at URL for one
timestamp (openssl ts makes the query), and stops the release, in one
line, unless it answers with one granted.

sign: signs each FILE in place with SHA-256 (Debian's osslsigncode), with
the signing time EPOCH, the release's SOURCE_DATE_EPOCH: the same file,
bundle and EPOCH give the same bytes with an RSA key (its PKCS#1 v1.5
signatures are deterministic; ECDSA's are not). With --timestamp, each
signature also carries a timestamp of the authority at URL, so that it
stays valid once the certificate has expired; that differs from one
signing to the next (the authority's time, the query's random nonce).
Only options that osslsigncode 2.5 (Debian 12) has are used: sign,
-pkcs12, -readpass, -h, -n, -time, -ts, -in, -out.
The password goes to osslsigncode in a file of a private folder, never on
a command line that other users of the machine could read.
"""

import argparse
import datetime
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import urllib.request

PASSWORD = "NUMPROMPT_AUTHENTICODE_PASSWORD"
# The program name a signature carries, shown by Windows' prompts.
DESCRIPTION = "numprompt"


def fail(message):
    sys.exit(f"packaging/release: {message}")


def openssl(args, bundle):
    """openssl ARGS on the bundle, the password given on its standard input."""
    return subprocess.run(["openssl", *args, "-in", str(bundle), "-passin", "stdin"],
                          input=os.environ.get(PASSWORD, "") + "\n", capture_output=True,
                          text=True, check=False)


def check(bundle, epoch):
    if shutil.which("openssl") is None or shutil.which("osslsigncode") is None:
        fail("--authenticode needs openssl and osslsigncode (Debian packages openssl, "
             "osslsigncode)")
    if not os.access(bundle, os.R_OK) or not bundle.is_file():
        fail(f"--authenticode: cannot read the PKCS#12 file {bundle}")
    keys = openssl(["pkcs12", "-nocerts", "-nodes"], bundle)
    if keys.returncode != 0:
        reason = ("wrong password (environment variable " + PASSWORD + ")"
                  if "password" in keys.stderr.lower() else "not a PKCS#12 file openssl can read")
        fail(f"--authenticode: {bundle}: {reason}")
    if "PRIVATE KEY" not in keys.stdout:
        fail(f"--authenticode: {bundle} holds no private key")
    leaf = openssl(["pkcs12", "-nokeys", "-clcerts"], bundle)
    dates = subprocess.run(["openssl", "x509", "-noout", "-startdate"], input=leaf.stdout,
                           capture_output=True, text=True, check=False)
    if leaf.returncode != 0 or dates.returncode != 0:
        fail(f"--authenticode: {bundle} holds no certificate for its key")
    start = datetime.datetime.strptime(dates.stdout.strip().split("=", 1)[1],
                                       "%b %d %H:%M:%S %Y %Z")
    start = int(start.replace(tzinfo=datetime.timezone.utc).timestamp())
    if start > epoch:
        fail(f"--authenticode: the certificate in {bundle} is valid only from "
             f"{stamp(start)}, after the release's time {stamp(epoch)} (SOURCE_DATE_EPOCH), "
             "which its signatures carry")


def stamp(epoch):
    return datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime(
        "%Y-%m-%d %H:%M:%S UTC")


def check_timestamp(url):
    if shutil.which("openssl") is None or shutil.which("osslsigncode") is None:
        fail("--timestamp needs openssl and osslsigncode (Debian packages openssl, osslsigncode)")
    with tempfile.TemporaryDirectory(prefix="numprompt-tsa.") as tmp:
        data, query = pathlib.Path(tmp) / "data", pathlib.Path(tmp) / "query.tsq"
        data.write_bytes(b"numprompt\n")
        subprocess.run(["openssl", "ts", "-query", "-data", str(data), "-sha256", "-cert",
                        "-out", str(query)], check=True, capture_output=True)
        request = urllib.request.Request(url, data=query.read_bytes(),
                                         headers={"Content-Type": "application/timestamp-query"})
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                reply = answer.read()
        except (OSError, ValueError) as e:
            fail(f"--timestamp: the time-stamp authority {url} does not answer: "
                 f"{getattr(e, 'reason', e)}")
        (pathlib.Path(tmp) / "reply.tsr").write_bytes(reply)
        shown = subprocess.run(["openssl", "ts", "-reply", "-in", str(pathlib.Path(tmp) /
                                                                      "reply.tsr"), "-text"],
                               capture_output=True, text=True, check=False)
        if "Status: Granted." not in shown.stdout:
            fail(f"--timestamp: the time-stamp authority {url} grants no timestamp")


def sign(bundle, epoch, files, timestamp=None):
    with tempfile.TemporaryDirectory(prefix="numprompt-sign.") as private:
        password = []
        if os.environ.get(PASSWORD):
            path = pathlib.Path(private) / "password"
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            with os.fdopen(fd, "w") as f:
                f.write(os.environ[PASSWORD])
            password = ["-readpass", str(path)]
        for file in files:
            signed = pathlib.Path(private) / "signed"
            stamp = ["-ts", timestamp] if timestamp else []
            run = subprocess.run(["osslsigncode", "sign", "-pkcs12", str(bundle), *password,
                                  "-h", "sha256", "-n", DESCRIPTION, "-time", str(epoch),
                                  *stamp, "-in", str(file), "-out", str(signed)],
                                 capture_output=True, text=True, check=False)
            if run.returncode != 0:
                sys.stderr.write(run.stdout + run.stderr)
                sys.exit(f"authenticode.py: osslsigncode could not sign {file}")
            shutil.copyfile(signed, file)
            signed.unlink()


def main():
    if sys.argv[1:2] == ["check-timestamp"] and len(sys.argv) == 3:
        check_timestamp(sys.argv[2])
        return 0
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=("check", "sign"))
    ap.add_argument("--epoch", type=int, required=True)
    ap.add_argument("--timestamp")
    ap.add_argument("bundle", type=pathlib.Path)
    ap.add_argument("files", nargs="*", type=pathlib.Path)
    opt = ap.parse_args()
    if opt.command == "check":
        check(opt.bundle, opt.epoch)
    else:
        sign(opt.bundle, opt.epoch, opt.files, opt.timestamp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
