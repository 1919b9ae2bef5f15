# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The .tar.gz: the staged tree under one folder named after the package
(stem/), with Python's own modules."""

import gzip
import io
import os
import tarfile

from formats import entries, mode_of


def tar_bytes(top, epoch, prefix):
    """A tar archive (GNU format) of the tree top, its members named
    PREFIX + the path below top; then gzipped with no name or time."""
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path in entries(top):
            # (The prefix ends in "/", which names top itself.)
            member = tarfile.TarInfo(prefix if name == "." else prefix + name)
            if path.is_symlink():
                member.type, member.linkname = tarfile.SYMTYPE, os.readlink(path)
            elif path.is_dir():
                member.type = tarfile.DIRTYPE
                if name != ".":
                    member.name += "/"
            else:
                member.size = path.stat().st_size
            member.mode, member.mtime = mode_of(path), epoch
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            if member.isfile():
                with open(path, "rb") as data:
                    tar.addfile(member, data)
            else:
                tar.addfile(member)
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as z:
        z.write(buf.getvalue())
    return out.getvalue()


def write(settings, top, epoch, out, _embedded):
    stem = settings["stem"]
    (out / f"{stem}.tar.gz").write_bytes(tar_bytes(top, epoch, f"{stem}/"))
