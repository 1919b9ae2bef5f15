#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Authenticode signatures of the Windows programs and installer, with a
certificate and key that whoever makes the release supplies.

usage: authenticode.py check [--password-fd N] --epoch EPOCH
                             [--timestamp URL [--timestamp-chain FILE]
                              [--timestamp-chain-out OUT]] P12
       authenticode.py chain [--password-fd N] P12

P12 is a PKCS#12 bundle holding the signing certificate, its chain and its
key; its password, if it has one, is read from the file descriptor N (a
pipe of packaging/release's), so that it is in no environment or command
line. packaging/signing.py calls sign() with it.

check: opens the bundle as the signing will (openssl) and checks what a
verifier of the signatures will, so that the release stops before it
builds, with one line naming the cause, for a wrong password, an
unreadable file, a bundle without a key, a certificate not valid at EPOCH
(not yet, or no longer), one whose extended key usage names no code
signing, or a chain that does not verify, as of EPOCH, to its own root
(the bundle's self-signed certificate; the system's authorities where it
holds none). With --timestamp, the RFC 3161 time-stamp authority at URL
is asked for one timestamp first (openssl ts makes the query): one that
does not answer with a timestamp granted stops the release; and since a
timestamp makes the certificate be checked at the moment it was stamped,
the certificate and its chain must be valid at the time that timestamp
gives as well. That timestamp must also verify, as of its time, to a
self-signed root of the authority, with the certificates its reply holds
and those of FILE (--timestamp-chain, PEM: what the authority publishes
of its chain): the authority's chain, from the certificate that signed
the timestamp up to that root, is what a verifier needs once the
code-signing certificate has expired, and check writes it to OUT (PEM,
the authority's own certificate first). A reply whose certificates do not
reach such a root, with FILE or without, stops the release with one line
asking for --timestamp-chain.

chain: prints the bundle's certificates, the signing certificate first,
as PEM without openssl's bag attributes: what a verifier checks the
signatures against.

sign(): signs each file in place with SHA-256 (Debian's osslsigncode), with
the signing time EPOCH, the release's SOURCE_DATE_EPOCH: the same file,
bundle and EPOCH give the same bytes with an RSA key (its PKCS#1 v1.5
signatures are deterministic; ECDSA's are not). With --timestamp, each
signature also carries a timestamp of the authority at URL, so that it
stays valid once the certificate has expired; that differs from one
signing to the next (the authority's time, the query's random nonce).
Only options that osslsigncode 2.5 (Debian 12) has are used: sign,
-pkcs12, -readpass, -h, -n, -time, -ts, -in, -out.
The password goes to osslsigncode in a file of a private folder (mode
0600, removed at once), and to openssl on its standard input.
"""

import argparse
import datetime
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.request

# The program name a signature carries, shown by Windows' prompts.
DESCRIPTION = "numprompt"


def fail(message):
    sys.exit(f"packaging/release: {message}")


def openssl(args, bundle, password):
    """openssl ARGS on the bundle, the password given on its standard input."""
    return subprocess.run(["openssl", *args, "-in", str(bundle), "-passin", "stdin"],
                          input=(password or "") + "\n", capture_output=True,
                          text=True, check=False)


def check(bundle, epoch, timestamp, password, timestamp_chain=None, chain_out=None):
    if shutil.which("openssl") is None or shutil.which("osslsigncode") is None:
        fail("--authenticode needs openssl and osslsigncode (Debian packages openssl, "
             "osslsigncode)")
    if not os.access(bundle, os.R_OK) or not bundle.is_file():
        fail(f"--authenticode: cannot read the PKCS#12 file {bundle}")
    keys = openssl(["pkcs12", "-nocerts", "-nodes"], bundle, password)
    if keys.returncode != 0:
        reason = ("wrong password (environment variable NUMPROMPT_AUTHENTICODE_PASSWORD)"
                  if "password" in keys.stderr.lower() else "not a PKCS#12 file openssl can read")
        fail(f"--authenticode: {bundle}: {reason}")
    if "PRIVATE KEY" not in keys.stdout:
        fail(f"--authenticode: {bundle} holds no private key")
    leaf, authorities = certificates(bundle, password)
    shown = subprocess.run(["openssl", "x509", "-noout", "-startdate", "-enddate", "-ext",
                            "extendedKeyUsage"], input="".join(leaf), capture_output=True,
                           text=True, check=False)
    if not leaf or shown.returncode != 0:
        fail(f"--authenticode: {bundle} holds no certificate for its key")
    start, end = (x509_time(shown.stdout, field) for field in ("notBefore", "notAfter"))
    times = [(epoch, "the release's time", "(SOURCE_DATE_EPOCH), which its signatures carry")]
    if timestamp:
        stamped, authority_chain = timestamp_check(timestamp, timestamp_chain)
        if chain_out:
            pathlib.Path(chain_out).write_text("".join(authority_chain))
        times.append((stamped, f"the time {timestamp} stamps", "(it is checked as of then)"))
    for when, what, why in times:
        if start > when:
            fail(f"--authenticode: the certificate in {bundle} is valid only from "
                 f"{stamp(start)}, after {what} {stamp(when)} {why}")
        if end < when:
            fail(f"--authenticode: the certificate in {bundle} expired at {stamp(end)}, "
                 f"before {what} {stamp(when)} {why}")
    if "Code Signing" not in shown.stdout.partition("Extended Key Usage")[2]:
        fail(f"--authenticode: the certificate in {bundle} is not for code signing "
             "(its extended key usage names no Code Signing)")
    chain = leaf + authorities
    with tempfile.TemporaryDirectory(prefix="numprompt-chain.") as tmp:
        tmp = pathlib.Path(tmp)
        roots = [c for c in chain if self_signed(c)]
        (tmp / "leaf.pem").write_text(chain[0])
        (tmp / "chain.pem").write_text("".join(chain))
        (tmp / "roots.pem").write_text("".join(roots))
        anchors = ["-no-CApath", "-no-CAstore", "-CAfile", str(tmp / "roots.pem")] \
            if roots else []
        for when, what, _ in times:
            verified = subprocess.run(["openssl", "verify", *anchors, "-untrusted",
                                       str(tmp / "chain.pem"), "-attime", str(when),
                                       str(tmp / "leaf.pem")],
                                      capture_output=True, text=True, check=False)
            if verified.returncode != 0:
                said = [line for line in (verified.stdout + verified.stderr).splitlines()
                        if line.startswith("error ")]
                fail(f"--authenticode: the certificate chain in {bundle} does not verify to "
                     f"its root as of {what} {stamp(when)}: "
                     + (said[0].split(": ", 1)[-1] if said else "openssl verify fails"))


def certificates(bundle, password):
    """The bundle's certificates as PEM: the signing certificate's (none
    where the bundle holds no certificate for its key), and its chain's."""
    def pem(kind):
        return pem_certificates(openssl(["pkcs12", "-nokeys", kind], bundle, password).stdout)
    return pem("-clcerts")[:1], pem("-cacerts")


def pem_certificates(text):
    """Each PEM certificate of text, alone (no bag attributes or text)."""
    return [m.group(0) + "\n" for m in re.finditer(
        r"-----BEGIN CERTIFICATE-----\n[A-Za-z0-9+/=\n]*-----END CERTIFICATE-----", text)]


def x509_time(shown, field):
    for line in shown.splitlines():
        if line.startswith(field + "="):
            when = datetime.datetime.strptime(line.split("=", 1)[1], "%b %d %H:%M:%S %Y %Z")
            return int(when.replace(tzinfo=datetime.timezone.utc).timestamp())
    fail(f"--authenticode: the certificate shows no {field}")


def names(certificate):
    """(subject, issuer) of a PEM certificate, as RFC 2253 names."""
    shown = subprocess.run(["openssl", "x509", "-noout", "-subject", "-issuer", "-nameopt",
                            "RFC2253"], input=certificate, capture_output=True, text=True,
                           check=False).stdout.splitlines()
    return tuple(line.partition("=")[2] for line in shown) if len(shown) == 2 else (None, None)


def self_signed(certificate):
    subject, issuer = names(certificate)
    return subject is not None and subject == issuer


def stamp(epoch):
    return datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime(
        "%Y-%m-%d %H:%M:%S UTC")


def timestamp_check(url, given):
    """The time the authority at URL stamps a query with now, and its chain
    (PEM, its own certificate first, its self-signed root last), with which
    that timestamp verifies: from the certificates of the reply and of the
    file given (None: the reply's alone)."""
    with tempfile.TemporaryDirectory(prefix="numprompt-tsa.") as tmp:
        tmp = pathlib.Path(tmp)
        when = timestamp_time(url, tmp)
        token = tmp / "token.der"
        subprocess.run(["openssl", "ts", "-reply", "-in", str(tmp / "reply.tsr"), "-token_out",
                        "-out", str(token)], check=True, capture_output=True)
        held = subprocess.run(["openssl", "pkcs7", "-inform", "DER", "-in", str(token),
                               "-print_certs"], capture_output=True, text=True, check=False)
        # The certificate that signed the timestamp, as the token names it
        # (its chain is not checked here: openssl ts -verify does, below).
        signer = tmp / "signer.pem"
        subprocess.run(["openssl", "cms", "-verify", "-inform", "DER", "-in", str(token),
                        "-noverify", "-signer", str(signer), "-out", os.devnull],
                       capture_output=True, check=False)
        pool = pem_certificates(held.stdout)
        if given:
            try:
                text = pathlib.Path(given).read_text().replace("\r\n", "\n")
            except (OSError, UnicodeDecodeError) as e:
                fail(f"--timestamp-chain: cannot read {given}: {getattr(e, 'strerror', e)}")
            if not pem_certificates(text):
                fail(f"--timestamp-chain: {given} holds no PEM certificate")
            pool += [c for c in pem_certificates(text) if c not in pool]
        leaf = pem_certificates(signer.read_text()) if signer.is_file() else []
        chain = issued_chain(leaf[:1], pool)
        if chain and self_signed(chain[-1]):
            (tmp / "root.pem").write_text(chain[-1])
            (tmp / "chain.pem").write_text("".join(chain))
            verified = subprocess.run(
                ["openssl", "ts", "-verify", "-in", str(tmp / "reply.tsr"), "-queryfile",
                 str(tmp / "query.tsq"), "-CAfile", str(tmp / "root.pem"), "-untrusted",
                 str(tmp / "chain.pem"), "-attime", str(when)],
                capture_output=True, text=True, check=False)
            if verified.returncode == 0:
                return when, chain
            said = [line.rpartition("Verify error:")[2] for line in verified.stderr.splitlines()
                    if "Verify error:" in line]
            reason = ("reach a self-signed root that the timestamp does not verify to ("
                      + (said[0] if said else "openssl ts -verify fails") + ")")
        else:
            reason = "reach no self-signed root"
        fail(f"--timestamp: the certificates of the reply of {url}"
             + (f" and of {given}" if given else "") + f" {reason}; give the authority's "
             "chain up to its root with --timestamp-chain FILE")


def issued_chain(start, pool):
    """start's certificate, then its issuer from pool, and so on up to a
    self-signed one or one whose issuer pool does not hold."""
    chain = list(start)
    while chain and not self_signed(chain[-1]) and len(chain) <= len(pool):
        issuer = names(chain[-1])[1]
        above = [c for c in pool if names(c)[0] == issuer and c not in chain]
        if not above:
            break
        chain.append(above[0])
    return chain


def timestamp_time(url, tmp):
    """The time the authority at URL stamps a query with now; the query
    and its reply are left in tmp (query.tsq, reply.tsr)."""
    data, query = tmp / "data", tmp / "query.tsq"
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
    (tmp / "reply.tsr").write_bytes(reply)
    shown = subprocess.run(["openssl", "ts", "-reply", "-in", str(tmp / "reply.tsr"), "-text"],
                           capture_output=True, text=True, check=False)
    if "Status: Granted." not in shown.stdout:
        fail(f"--timestamp: the time-stamp authority {url} grants no timestamp")
    # "Time stamp: Dec 24 10:00:00 2026 GMT", with a fraction of a
    # second after the seconds when the authority gives one.
    m = re.search(r"^Time stamp: (\w+ +\d+ \d+:\d+:\d+)(?:\.\d+)? (\d+) GMT$",
                  shown.stdout, re.M)
    if not m:
        fail(f"--timestamp: the time-stamp authority {url} gives no time")
    when = datetime.datetime.strptime(f"{m.group(1)} {m.group(2)}", "%b %d %H:%M:%S %Y")
    return int(when.replace(tzinfo=datetime.timezone.utc).timestamp())


def sign(bundle, epoch, files, timestamp, password):
    with tempfile.TemporaryDirectory(prefix="numprompt-sign.") as private:
        readpass = []
        if password:
            path = pathlib.Path(private) / "password"
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            with os.fdopen(fd, "w") as f:
                f.write(password)
            readpass = ["-readpass", str(path)]
        for file in files:
            signed = pathlib.Path(private) / "signed"
            stamp = ["-ts", timestamp] if timestamp else []
            run = subprocess.run(["osslsigncode", "sign", "-pkcs12", str(bundle), *readpass,
                                  "-h", "sha256", "-n", DESCRIPTION, "-time", str(epoch),
                                  *stamp, "-in", str(file), "-out", str(signed)],
                                 capture_output=True, text=True, check=False)
            if run.returncode != 0:
                sys.stderr.write(run.stdout + run.stderr)
                sys.exit(f"authenticode.py: osslsigncode could not sign {file}")
            shutil.copyfile(signed, file)
            signed.unlink()


def read_password(fd):
    """The password from the file descriptor fd (none: no password)."""
    if fd is None:
        return None
    with os.fdopen(fd, "r") as f:
        return f.read().removesuffix("\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=("check", "chain"))
    ap.add_argument("--password-fd", type=int)
    ap.add_argument("--epoch", type=int)
    ap.add_argument("--timestamp")
    ap.add_argument("--timestamp-chain")
    ap.add_argument("--timestamp-chain-out")
    ap.add_argument("bundle", type=pathlib.Path)
    opt = ap.parse_args()
    password = read_password(opt.password_fd)
    if opt.command == "chain":
        leaf, authorities = certificates(opt.bundle, password)
        sys.stdout.write("".join(leaf + authorities))
    elif opt.epoch is None:
        ap.error("check needs --epoch")
    elif (opt.timestamp_chain or opt.timestamp_chain_out) and not opt.timestamp:
        ap.error("--timestamp-chain and --timestamp-chain-out need --timestamp")
    else:
        check(opt.bundle, opt.epoch, opt.timestamp, password, opt.timestamp_chain,
              opt.timestamp_chain_out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
