#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Checks a signed release's signatures as a user would, and that each
fails on one flipped byte.

usage: check_signatures.py [--timestamped] DIST KEYS

KEYS is a folder of .ci/make-throwaway-keys: the public OpenPGP key
openpgp.asc, the code-signing certificate codesign.pem, the trust anchor,
and the time-stamp authority's certificate tsa.pem. The release's own
copies of the public keys (DIST/numprompt-VERSION-openpgp.asc,
-codesign.pem and, with --timestamped, the authority's chain
-timestamp.pem, whose root must be tsa.pem) must be those keys, as one who
got them from the signer would compare; the signatures are checked with
the release's copies, each with the file as released and with a copy that
has one byte flipped:
- SHA256SUMS.asc against SHA256SUMS, with gpg in an empty keyring that
  holds only the public key;
- each .rpm with rpm -K, the public key imported into an empty rpm
  database;
- each .msi, every .exe in each .zip and every .exe the .msi holds, with
  osslsigncode verify; with --timestamped, its timestamp too (against
  the release's -timestamp.pem: verify's status does not show it, its
  output does), and the
  signature again as of a day after the certificate expired, which only
  the timestamp keeps valid.
"""

import datetime
import pathlib
import subprocess
import sys
import tempfile
import zipfile

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
from run_case import report  # noqa: E402


def flipped(path, into):
    """A copy of path with its middle byte inverted."""
    data = bytearray(path.read_bytes())
    data[len(data) // 2] ^= 0xFF
    copy = into / f"flipped-{path.parent.name}-{path.name}"
    copy.write_bytes(data)
    return copy


def run(args):
    return subprocess.run(args, capture_output=True, text=True, check=False)


def not_after(certificate):
    """The Unix time a certificate expires."""
    text = run(["openssl", "x509", "-noout", "-enddate", "-in", str(certificate)]).stdout
    when = datetime.datetime.strptime(text.strip().split("=", 1)[1], "%b %d %H:%M:%S %Y %Z")
    return int(when.replace(tzinfo=datetime.timezone.utc).timestamp())


def main():
    args = sys.argv[1:]
    timestamped = args[:1] == ["--timestamped"]
    args = args[1:] if timestamped else args
    dist, keys = pathlib.Path(args[0]), pathlib.Path(args[1])
    problems = []
    checked = 0
    released = {}
    # Each key the release ships, and the signer's own of it, used in its
    # place where the release has none (and then reported).
    own = {"openpgp.asc": "openpgp.asc", "codesign.pem": "codesign.pem"}
    if timestamped:
        own["timestamp.pem"] = "tsa.pem"
    for name, signers in own.items():
        found = sorted(dist.glob(f"numprompt-*-{name}"))
        released[name] = found[0] if found else keys / signers
        if not found:
            problems.append(f"no numprompt-VERSION-{name} in {dist}")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        home = tmp / "gnupg"
        home.mkdir(mode=0o700)
        gpg = ["gpg", "--batch", "--no-tty", "--homedir", str(home)]
        fingerprints = [
            [line.split(":")[9] for line in run(gpg + ["--with-colons", "--import-options",
                                                       "show-only", "--import", str(key)])
             .stdout.splitlines() if line.startswith("fpr:")]
            for key in (keys / "openpgp.asc", released["openpgp.asc"])]
        if fingerprints[0] != fingerprints[1] or not fingerprints[0]:
            problems.append(f"{released['openpgp.asc'].name} is not the signer's OpenPGP key")
        if released["codesign.pem"].read_bytes() != (keys / "codesign.pem").read_bytes():
            problems.append(f"{released['codesign.pem'].name} is not the signer's certificate")
        if timestamped and not released["timestamp.pem"].read_text().endswith(
                (keys / "tsa.pem").read_text()):
            problems.append(f"{released['timestamp.pem'].name} does not end with the "
                            "authority's root, tsa.pem")
        run(gpg + ["--import", str(released["openpgp.asc"])])
        database = tmp / "rpmdb"
        database.mkdir()
        rpmkeys = ["rpmkeys", "--dbpath", str(database)]
        run(rpmkeys + ["--import", str(released["openpgp.asc"])])
        anchor = str(released["codesign.pem"])

        def gpg_ok(sums):
            status = run(gpg + ["--status-fd", "1", "--verify", str(dist / "SHA256SUMS.asc"),
                                str(sums)])
            return status.returncode == 0 and "[GNUPG:] VALIDSIG" in status.stdout

        def rpm_ok(path):
            status = run(rpmkeys + ["-Kv", str(path)])
            return status.returncode == 0 and "Signature, key ID" in status.stdout

        verify = ["osslsigncode", "verify", "-CAfile", anchor]
        if timestamped:
            verify += ["-TSA-CAfile", str(released["timestamp.pem"])]
        later = str(not_after(keys / "codesign.pem") + 86400)

        # osslsigncode verify exits 0 even when the timestamp fails, as long
        # as the certificate is still valid: its line on the timestamp is read.
        def authenticode_ok(path):
            now = run(verify + ["-in", str(path)])
            if now.returncode != 0:
                return False
            if not timestamped:
                return True
            expired = run(verify + ["-time", later, "-in", str(path)])
            return ("Timestamp Server Signature verification: ok" in now.stdout
                    and expired.returncode == 0
                    and "Timestamp Server Signature verification: ok" in expired.stdout)

        signed = [(dist / "SHA256SUMS", gpg_ok)]
        signed += [(p, rpm_ok) for p in sorted(dist.glob("*.rpm"))]
        signed += [(p, authenticode_ok) for p in sorted(dist.glob("*.msi"))]
        for archive in sorted(dist.glob("*.zip")):
            with zipfile.ZipFile(archive) as z:
                for name in z.namelist():
                    if name.endswith(".exe"):
                        path = tmp / archive.name / name
                        path.parent.mkdir(parents=True, exist_ok=True)
                        path.write_bytes(z.read(name))
                        signed.append((path, authenticode_ok))
        for msi in sorted(dist.glob("*.msi")):
            into = tmp / msi.name
            subprocess.run(["msiextract", "-C", str(into), str(msi)], check=True,
                           stdout=subprocess.DEVNULL)
            signed += [(p, authenticode_ok) for p in sorted(into.rglob("*.exe"))]
        if len(signed) < 2 or not (dist / "SHA256SUMS.asc").is_file():
            problems.append("no SHA256SUMS.asc, or nothing else signed")
        for path, ok in signed:
            shown = path.relative_to(tmp) if path.is_relative_to(tmp) else path.name
            if not ok(path):
                problems.append(f"{shown}: its signature does not verify")
            if ok(flipped(path, tmp)):
                problems.append(f"{shown}: its signature still verifies with a byte flipped")
            checked += 1
    print(f"check_signatures.py: {checked} signed files checked")
    return report(dist.name, problems)


if __name__ == "__main__":
    sys.exit(main())
