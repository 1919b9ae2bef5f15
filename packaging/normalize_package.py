#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Rewrites packages so that nothing of the builder stays in them.

usage: normalize_package.py [--deb-control FIELDS] EPOCH PACKAGE...

cpack records in an archive the owner of each staged file (the user who
built it) and, in a .deb's outer ar archive, modes that follow the umask; it
also writes a folder twice when two components hold it, and leaves out the
entry of the top folder. This keeps every byte a user unpacks and sets the
rest to fixed values: each member once, an entry for every folder, members
sorted by name, owned by root (0:0), folders 0755, files 0644 or 0755 as
they were executable, every time stamp EPOCH, and a gzip header with no name
or time.

An .rpm is left as rpmbuild made it: its header and payload are signed by
their digests, so it cannot be rewritten as an archive, and the macros
packaging/install-rules.cmake sets already make it the same from every
build (owners root, times SOURCE_DATE_EPOCH, no build host).

--deb-control adds the control fields in the file FIELDS (the lines
"Name: value") to a .deb's control file, before its Description: fields
that cpack cannot write, such as Static-Built-Using.
"""

import gzip
import io
import posixpath
import sys
import tarfile
import time
import zipfile


def mode(is_dir, old):
    return 0o755 if is_dir or old & 0o111 else 0o644


def parents(name):
    """The folders above a member, e.g. "a/b" for "a/b/c" and "." for "./usr"."""
    while True:
        name = posixpath.dirname(name)
        if not name:
            return
        yield name
        if name == ".":
            return


def once_each(entries, name_of, is_dir, new_folder):
    """The entries by name, each once, with an entry made by new_folder(name)
    for every folder that has none. A name given twice must be a folder both
    times (two components that install into it)."""
    by_name = {}
    for entry in entries:
        name = name_of(entry)
        if name in by_name and not (is_dir(by_name[name]) and is_dir(entry)):
            raise ValueError(f"{name}: two different members of that name")
        by_name.setdefault(name, entry)
    for name in list(by_name):
        for folder in parents(name):
            if folder not in by_name:
                by_name[folder] = new_folder(folder)
    return by_name


def tar_folder(name):
    member = tarfile.TarInfo(name)
    member.type = tarfile.DIRTYPE
    return member, None


def gzip_bytes(data):
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as z:
        z.write(data)
    return out.getvalue()


def with_fields(control, fields):
    """A control file with the lines of fields before its Description."""
    at = control.index(b"\nDescription:") + 1
    return control[:at] + fields + control[at:]


def tar_bytes(compressed, epoch, control_fields=b""):
    """A gzipped tar archive, normalized and gzipped again; control_fields
    go into its control file, if it has one."""
    with tarfile.open(fileobj=io.BytesIO(compressed), mode="r:gz") as src:
        members = [(m, src.extractfile(m).read() if m.isfile() else None)
                   for m in src.getmembers()]
    if control_fields:
        for at, (member, data) in enumerate(members):
            if member.name in ("./control", "control"):
                data = with_fields(data, control_fields)
                member.size = len(data)
                members[at] = (member, data)
    by_name = once_each(members, lambda m: m[0].name, lambda m: m[0].isdir(), tar_folder)
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as dst:
        for name in sorted(by_name):
            member, data = by_name[name]
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.mtime = epoch
            if not member.issym():
                member.mode = mode(member.isdir(), member.mode)
            dst.addfile(member, io.BytesIO(data) if data is not None else None)
    return gzip_bytes(buf.getvalue())


def tar_gz(path, epoch):
    with open(path, "rb") as f:
        data = tar_bytes(f.read(), epoch)
    with open(path, "wb") as f:
        f.write(data)


def zip_file(path, epoch):
    with zipfile.ZipFile(path) as src:
        entries = [(i, src.read(i)) for i in src.infolist()]
    by_name = once_each(entries, lambda e: e[0].filename.rstrip("/"), lambda e: e[0].is_dir(),
                        lambda folder: (zipfile.ZipInfo(folder + "/"), b""))
    # ZIP keeps local time in two-second steps and no earlier than 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(path, "w") as dst:
        for name in sorted(by_name):
            old, data = by_name[name]
            info = zipfile.ZipInfo(old.filename, stamp)
            info.create_system = 3  # Unix, so that the modes below count
            kind = 0o040000 if old.is_dir() else 0o100000
            info.external_attr = (kind | mode(old.is_dir(), old.external_attr >> 16)) << 16
            if old.is_dir():
                info.external_attr |= 0x10  # the MS-DOS folder flag
            info.compress_type = zipfile.ZIP_STORED if old.is_dir() else zipfile.ZIP_DEFLATED
            dst.writestr(info, data, compresslevel=9)


def deb(path, epoch, control_fields):
    """The outer ar archive gets a fixed header per member, and the gzipped
    tar archives inside it are normalized as a .tar.gz is."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"!<arch>\n":
        raise ValueError(f"{path}: not an ar archive")
    out = bytearray(data[:8])
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        name = header[:16].decode().rstrip().rstrip("/")
        body = data[at + 60:at + 60 + size]
        if name == "control.tar.gz":
            body = tar_bytes(body, epoch, control_fields)
        elif name.endswith(".tar.gz"):
            body = tar_bytes(body, epoch)
        out += header[:16] + f"{epoch:<12}{0:<6}{0:<6}{0o100644:<8o}{len(body):<10}".encode()
        out += header[58:60] + body + (b"\n" if len(body) % 2 else b"")
        at += 60 + size + size % 2
    with open(path, "wb") as f:
        f.write(out)


def main():
    args = sys.argv[1:]
    control_fields = b""
    if args[:1] == ["--deb-control"]:
        with open(args[1], "rb") as f:
            control_fields = f.read()
        args = args[2:]
    epoch = int(args[0])
    for path in args[1:]:
        if path.endswith(".tar.gz"):
            tar_gz(path, epoch)
        elif path.endswith(".zip"):
            zip_file(path, epoch)
        elif path.endswith(".deb"):
            # The programs are static: the package of any architecture
            # satisfies a dependency of a package of any other.
            deb(path, epoch, b"Multi-Arch: foreign\n" + control_fields)
        elif not path.endswith(".rpm"):
            raise ValueError(f"{path}: no known kind of package")
    return 0


if __name__ == "__main__":
    sys.exit(main())
