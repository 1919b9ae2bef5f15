#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Makes a build's packages, each once, from what `cmake --install` stages.

usage: pack.py [stage | pack | record] PACKAGING.JSON

PACKAGING.JSON (packaging/install-rules.cmake writes it) names the build,
the formats, the package time (epoch: SOURCE_DATE_EPOCH, else the time of
this run) and what the packages say. The steps, in order (both, where no
step is named: the build's last target runs them so):
1. stage: `cmake --install --strip` of the components each format holds
   into BUILD/stage/ (made afresh): the archive's (programs and docs)
   under one folder named after the package, the .deb's (programs and
   debian) and the .rpm's (programs and docs) under usr/; where the
   archive holds the web page (WASI), the page's list of programs beside
   it;
2. pack: each format once into BUILD/packages/ (emptied first), each
   written here as it is to stay, every member owned by root, sorted by
   name, folders 0755, files 0644 or 0755 as they are executable, every
   time the package time: the .tar.gz and .zip with Python's own modules,
   the .deb as dpkg-deb would lay it out (its Installed-Size counted from
   the files, as dpkg counts it), the .rpm with rpmbuild in a private
   folder of this step, the .msi with packaging/make_msi.py from the stage;
3. record: the build's manifest, BUILD/manifest.json, the one record of
   what the build made, which the bill of materials, the toolchain record
   and the release read instead of the packages: the version, the package
   time, the platform, each program with the SHA-256 of its file as
   shipped, each package's file name, size and digests (SHA-256, and the
   MD5 and SHA-1 a toolchain record lists), the Debian architecture of its
   .deb, and what the notices found embedded (notices/embedded.json).
A signed release runs the steps apart, and signs between the first two
and before the last (packaging/signing.py: the staged Windows programs, so that the .zip
and the .msi hold the same signed files; then the .msi and the .rpm):
nothing here sees a key. Nothing else is left: the private folders are
removed however the step ends. The packages' tests read BUILD/packages/;
the release collects it.
"""

import gzip
import hashlib
import io
import json
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent

# The components each format holds, and where they are staged: an archive
# under its own folder, the system packages under usr/.
COMPONENTS = {"archive": ("programs", "docs"), "deb": ("programs", "debian"),
              "rpm": ("programs", "docs")}


def fail(message):
    sys.exit(f"pack.py: {message}")


def stage(settings, kind, into, epoch):
    # (The strip of a Windows program writes the time into its header:
    # SOURCE_DATE_EPOCH's, so that it is the package time.)
    for component in COMPONENTS[kind]:
        run = subprocess.run([settings["cmake"], "--install", settings["build"], "--strip",
                              "--component", component, "--prefix", str(into)],
                             capture_output=True, text=True, check=False,
                             env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            fail(f"cmake --install of the component {component} failed")


def entries(top):
    """Every file, link and folder under top, as (name relative to top,
    path), sorted by name; top itself is ".". """
    found = [(".", top)]
    for path in top.rglob("*"):
        found.append((path.relative_to(top).as_posix(), path))
    return sorted(found)


def mode_of(path):
    """The mode a package gives a staged file or folder."""
    info = path.lstat()
    if stat.S_ISLNK(info.st_mode):
        return 0o777
    if stat.S_ISDIR(info.st_mode) or info.st_mode & 0o111:
        return 0o755
    return 0o644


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
    return gzip_bytes(buf.getvalue())


def gzip_bytes(data):
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as z:
        z.write(data)
    return out.getvalue()


def write_tar_gz(top, stem, epoch, out):
    # The archive unpacks into one folder, stem/.
    (out / f"{stem}.tar.gz").write_bytes(tar_bytes(top, epoch, f"{stem}/"))


def write_zip(top, stem, epoch, out):
    # ZIP keeps local time in two-second steps and no earlier than 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out / f"{stem}.zip", "w") as z:
        for name, path in entries(top):
            is_dir = path.is_dir()
            info = zipfile.ZipInfo(f"{stem}/" if name == "." else
                                   f"{stem}/{name}" + ("/" if is_dir else ""), stamp)
            info.create_system = 3  # Unix, so that the modes below count
            kind = 0o040000 if is_dir else 0o100000
            info.external_attr = (kind | mode_of(path)) << 16
            if is_dir:
                info.external_attr |= 0x10  # the MS-DOS folder flag
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, path.read_bytes(), compresslevel=9)


def installed_size(top):
    """Installed-Size as dpkg computes it: each regular file and link in
    KiB rounded up, and 1 KiB for each other object (a folder)."""
    total = 0
    for _, path in entries(top):
        if path.is_symlink():
            total += (len(os.readlink(path)) + 1023) // 1024
        elif path.is_dir():
            total += 1
        else:
            total += (path.stat().st_size + 1023) // 1024
    return total


def ar_member(name, data, epoch):
    header = f"{name:<16}{epoch:<12}{0:<6}{0:<6}{0o100644:<8o}{len(data):<10}`\n".encode()
    return header + data + (b"\n" if len(data) % 2 else b"")


def write_deb(settings, root, epoch, out, notices):
    """The .deb: debian-binary, control.tar.gz (control and md5sums) and
    data.tar.gz, members of an ar archive."""
    description = "\n".join(" " + (line or ".") for line in settings["description"].split("\n"))
    fields = [("Package", settings["name"]), ("Version", settings["version"]),
              ("Architecture", settings["deb_architecture"]),
              ("Maintainer", settings["contact"]), ("Installed-Size", str(installed_size(root))),
              ("Section", "utils"), ("Priority", "optional"),
              # The programs are static: the package of any architecture
              # satisfies a dependency of a package of any other.
              ("Multi-Arch", "foreign")]
    control = "".join(f"{k}: {v}\n" for k, v in fields)
    if notices:
        # Static-Built-Using and Built-Using, from packaging/notices.py.
        control += (pathlib.Path(notices) / "deb-control").read_text()
    control += f"Description: {settings['summary']}\n{description}\n"
    md5sums = "".join(f"{hashlib.md5(path.read_bytes()).hexdigest()}  {name}\n"
                      for name, path in entries(root)
                      if path.is_file() and not path.is_symlink())
    with tempfile.TemporaryDirectory(prefix="numprompt-deb.") as tmp:
        meta = pathlib.Path(tmp)
        (meta / "control").write_text(control)
        (meta / "md5sums").write_text(md5sums)
        control_tar = tar_bytes(meta, epoch, "./")
    data_tar = tar_bytes(root, epoch, "./")
    name = f"{settings['name']}_{settings['version']}_{settings['deb_architecture']}.deb"
    (out / name).write_bytes(b"!<arch>\n" + ar_member("debian-binary", b"2.0\n", epoch)
                             + ar_member("control.tar.gz", control_tar, epoch)
                             + ar_member("data.tar.gz", data_tar, epoch))


def rpm_recipe(settings, root, notices):
    """What rpmbuild makes the .rpm from: its header, and the staged tree
    (copied into the build root as it is) with its file list. It owns its
    files and only the project's own folders, not the system's."""
    licence, provides = "MIT", ""
    if notices:
        found = json.loads((pathlib.Path(notices) / "rpm.json").read_text())
        licence, provides = found["licence"], found["provides"]
    doc = f"/usr/share/doc/{settings['name']}"
    files = []
    for name, path in entries(root):
        if name == ".":
            continue
        installed = "/" + name
        if path.is_dir() and not path.is_symlink():
            if installed == doc:
                files.append(f'%dir "{installed}"')
        elif installed in (f"{doc}/LICENSE", f"{doc}/NOTICES"):
            # Licence files, kept by an install without documents.
            files.append(f'%license "{installed}"')
        else:
            files.append(f'"{installed}"')
    header = [("Name", settings["name"]), ("Version", settings["version"]),
              ("Release", settings["rpm_release"]), ("Summary", settings["rpm_summary"]),
              ("License", licence), ("Group", "Applications/Text"),
              ("Vendor", settings["vendor"]), ("Packager", settings["contact"])]
    if provides:
        header.append(("Provides", provides))
    # The programs are static: rpm's scan for requirements would only
    # invent one for the C library's loader.
    header.append(("AutoReqProv", "no"))
    changelog = pathlib.Path(settings["rpm_changelog"]).read_text()
    return "".join(f"{k}: {v}\n" for k, v in header) + f"""
%description
{settings["description"]}

%install
cp -a "%{{_topdir}}/root/." "%{{buildroot}}/"

%files
%defattr(-,root,root,-)
""" + "\n".join(files) + f"""

%changelog
{changelog.replace("%", "%%")}"""


def write_rpm(settings, root, epoch, out, notices):
    """rpmbuild, once, in a private folder of its own (it refuses a path
    with a space, and leaves its work behind): the staged tree is copied
    there with its modes and times set, so that the package is the same
    from every build: owners root, times the package time, no build host,
    no build-id links; the programs are already stripped, so rpm's own
    post-install scripts (which would run the host's strip) are skipped."""
    rpmbuild = shutil.which("rpmbuild")
    if rpmbuild is None:
        fail("rpmbuild not found (Debian package rpm)")
    with tempfile.TemporaryDirectory(prefix="numprompt-rpm.") as tmp:
        top = pathlib.Path(tmp)
        shutil.copytree(root, top / "root", symlinks=True)
        for _, path in entries(top / "root"):
            if not path.is_symlink():
                path.chmod(mode_of(path))
            os.utime(path, (epoch, epoch), follow_symlinks=False)
        recipe = top / f"{settings['name']}.rpmbuild"
        recipe.write_text(rpm_recipe(settings, root, notices))
        defines = {"_topdir": str(top), "_buildhost": "reproducible",
                   "use_source_date_epoch_as_buildtime": "1",
                   "clamp_mtime_to_source_date_epoch": "1",
                   "source_date_epoch_from_changelog": "0", "_build_id_links": "none",
                   "__spec_install_post": "/bin/true", "_unpackaged_files_terminate_build": "1"}
        args = [rpmbuild, "-bb", "--quiet", "--target", settings["rpm_architecture"]]
        for name, value in defines.items():
            args += ["--define", f"{name} {value}"]
        run = subprocess.run(args + [str(recipe)], capture_output=True, text=True, check=False,
                             env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch), LC_ALL="C"))
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            fail("rpmbuild failed")
        (made,) = (top / "RPMS").rglob("*.rpm")
        shutil.copyfile(made, out / made.name)


def write_page_programs(settings, top):
    """The web page's list of programs, beside the page (settings'
    page_programs names the file): each program's name, its module and what
    it does, from the build's one list of programs."""
    listed = json.loads((pathlib.Path(settings["build"]) / "programs.json").read_text())
    page = {"programs": [{"name": p["name"], "module": f"bin/{p['file']}",
                          "description": p["description"]} for p in listed["programs"]]}
    (top / settings["page_programs"]).write_text(json.dumps(page, indent=1) + "\n")


def write_msi(settings, top, epoch, out):
    run = subprocess.run([sys.executable, str(HERE / "make_msi.py"),
                          "--version", settings["version"], "--manufacturer", settings["vendor"],
                          "--summary", settings["summary"], "--epoch", str(epoch),
                          "--platform", settings["platform"],
                          "--path-program", settings["path_program"],
                          str(top), str(out / f"{settings['stem']}.msi")], check=False)
    if run.returncode != 0:
        fail("make_msi.py failed")


def stage_all(settings, epoch):
    build = pathlib.Path(settings["build"])
    staged = build / "stage"
    for folder in (staged, build / "packages"):
        shutil.rmtree(folder, ignore_errors=True)
    (build / "manifest.json").unlink(missing_ok=True)
    staged.mkdir()
    archive = staged / "archive" / settings["stem"]
    stage(settings, "archive", archive, epoch)
    if settings["page_programs"]:
        write_page_programs(settings, archive)
    for kind in ("deb", "rpm"):
        if kind in settings["formats"]:
            stage(settings, kind, staged / kind / "usr", epoch)


def pack_all(settings, epoch):
    build = pathlib.Path(settings["build"])
    staged, out = build / "stage", build / "packages"
    archive = staged / "archive" / settings["stem"]
    notices = settings["notices"]
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    for kind in settings["formats"]:
        if kind == "tar.gz":
            write_tar_gz(archive, settings["stem"], epoch, out)
        elif kind == "zip":
            write_zip(archive, settings["stem"], epoch, out)
        elif kind == "deb":
            write_deb(settings, staged / "deb", epoch, out, notices)
        elif kind == "rpm":
            write_rpm(settings, staged / "rpm", epoch, out, notices)
        elif kind == "msi":
            write_msi(settings, archive, epoch, out)
        else:
            fail(f"no such format {kind}")
    made = sorted(p.name for p in out.iterdir())
    if made != sorted(settings["packages"]):
        fail(f"made {made}, want {sorted(settings['packages'])}")


def record(settings, epoch):
    build = pathlib.Path(settings["build"])
    listed = json.loads((build / "programs.json").read_text())
    # The archive's stage is what the .tar.gz or .zip holds, signed.
    shipped = build / "stage" / "archive" / settings["stem"] / "bin"
    programs = [{"name": p["name"], "file": p["file"],
                 "sha256": hashlib.sha256((shipped / p["file"]).read_bytes()).hexdigest()}
                for p in listed["programs"]]
    packages = []
    for path in sorted((build / "packages").iterdir()):
        data = path.read_bytes()
        packages.append({"name": path.name, "size": len(data),
                         "sha256": hashlib.sha256(data).hexdigest(),
                         "md5": hashlib.md5(data).hexdigest(),
                         "sha1": hashlib.sha1(data).hexdigest()})
    embedded = None
    if settings["notices"]:
        embedded = json.loads((pathlib.Path(settings["notices"]) / "embedded.json").read_text())
    manifest = {"version": settings["version"], "epoch": epoch,
                "platform": settings["platform"],
                "deb_architecture": settings["deb_architecture"] if "deb" in settings["formats"]
                else None,
                "programs": programs, "packages": packages, "embedded": embedded}
    (build / "manifest.json").write_text(json.dumps(manifest, indent=1, sort_keys=True) + "\n")


def main(argv):
    steps = {"stage": stage_all, "pack": pack_all, "record": record}
    if len(argv) == 2 and argv[0] in steps:
        chosen = [steps[argv[0]]]
    elif len(argv) == 1:
        chosen = list(steps.values())
    else:
        sys.exit(__doc__.split("\n\n")[1])
    settings = json.loads(pathlib.Path(argv[-1]).read_text())
    epoch = int(settings["epoch"]) if settings["epoch"] else int(time.time())
    for step in chosen:
        step(settings, epoch)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
