#!/usr/bin/env python3
"""Rewrites packages so that nothing of the builder stays in them.

usage: normalize_package.py EPOCH PACKAGE...

cpack records in an archive the owner of each staged file (the user who
built it) and, in a .deb's outer ar archive, modes that follow the umask.
This keeps every byte a user unpacks and sets the rest to fixed values:
members sorted by name, owned by root (0:0), folders 0755, files 0644 or
0755 as they were executable, every time stamp EPOCH, and a gzip header
with no name or time.

An .rpm is left as rpmbuild made it: its header and payload are signed by
their digests, so it cannot be rewritten as an archive, and the macros
packaging/install-rules.cmake sets already make it the same from every
build (owners root, times SOURCE_DATE_EPOCH, no build host).
"""

import gzip
import io
import sys
import tarfile
import time
import zipfile


def mode(is_dir, old):
    return 0o755 if is_dir or old & 0o111 else 0o644


def tar_gz(path, epoch):
    with tarfile.open(path, "r:gz") as src:
        members = [(m, src.extractfile(m).read() if m.isfile() else None)
                   for m in src.getmembers()]
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as dst:
        for member, data in sorted(members, key=lambda m: m[0].name):
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.mtime = epoch
            if not member.issym():
                member.mode = mode(member.isdir(), member.mode)
            dst.addfile(member, io.BytesIO(data) if data is not None else None)
    with open(path, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f,
                                               compresslevel=9, mtime=0) as z:
        z.write(buf.getvalue())


def zip_file(path, epoch):
    with zipfile.ZipFile(path) as src:
        entries = [(i, src.read(i)) for i in src.infolist()]
    # ZIP keeps local time in two-second steps and no earlier than 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(path, "w") as dst:
        for old, data in sorted(entries, key=lambda e: e[0].filename):
            info = zipfile.ZipInfo(old.filename, stamp)
            info.create_system = 3  # Unix, so that the modes below count
            kind = 0o040000 if old.is_dir() else 0o100000
            info.external_attr = (kind | mode(old.is_dir(), old.external_attr >> 16)) << 16
            if old.is_dir():
                info.external_attr |= 0x10  # the MS-DOS folder flag
            info.compress_type = zipfile.ZIP_STORED if old.is_dir() else zipfile.ZIP_DEFLATED
            dst.writestr(info, data, compresslevel=9)


def deb(path, epoch):
    """The outer ar archive: a fixed header per member; cpack already makes
    the tar archives inside it with fixed owners and times."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:8] != b"!<arch>\n":
        raise ValueError(f"{path}: not an ar archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        data[at + 16:at + 48] = (f"{epoch:<12}{0:<6}{0:<6}{0o100644:<8o}").encode()
        at += 60 + size + size % 2
    with open(path, "wb") as f:
        f.write(data)


def main():
    epoch = int(sys.argv[1])
    for path in sys.argv[2:]:
        if path.endswith(".tar.gz"):
            tar_gz(path, epoch)
        elif path.endswith(".zip"):
            zip_file(path, epoch)
        elif path.endswith(".deb"):
            deb(path, epoch)
        elif not path.endswith(".rpm"):
            raise ValueError(f"{path}: no known kind of package")
    return 0


if __name__ == "__main__":
    sys.exit(main())
