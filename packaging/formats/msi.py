#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Builds the Windows installer from the staged files of the Windows .zip.

usage: msi.py --version V --manufacturer M --summary S --epoch EPOCH
              --platform PRESET --path-program NAME.exe FOLDER MSI

The installer holds exactly the files of FOLDER, the staged .zip's tree
(its bin/ and the documents beside it), built from packaging/numprompt.wxs
by Debian's wixl with a component for each file (written here), then
finished with msibuild:
- wixl has no element for environment strings, so the Environment row that
  appends the bin folder to the system PATH (and takes it out again on
  removal) and the two standard actions that write and remove it are added
  to the database here;
- wixl leaves the File table's Version and Language columns empty, which
  Windows Installer's file replacement rules read; each .exe's are filled
  from its own version resource;
- INSTALLDIR is read back from the registry (numprompt.wxs) only when the
  command line names no folder, so that a folder named there wins over the
  recorded one;
- ARPINSTALLLOCATION, the folder Apps & features shows, is set to
  INSTALLDIR once the folders are resolved;
- INSTALLDIR is added to SecureCustomProperties, so that an elevated
  install keeps the folder chosen.
--platform is the row of cmake/platforms.json the programs are
built for: the installer is for that processor (the row's msi fields),
with its own upgrade code, and installs into that processor's Program
Files. --path-program names the program in bin/ whose component carries
the PATH entry: the first of the project's list, so that it stays the same
from version to version.
The result is the same bytes for the same files, version and EPOCH: wixl
stamps the database with the clock, so it runs at EPOCH (Debian's
faketime, clock frozen, UTC); the cabinet records each file's time, so the
files are stamped EPOCH; and the product and package codes, which wixl
would draw at random, are derived from the version and the contents.
"""

import argparse
import hashlib
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time

PACKAGING = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(PACKAGING.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)


def component(name, source, win64):
    """A component that installs one file, named by the file's name."""
    return (f'<Component Id="{name}" Guid="*" Win64="{win64}">'
            f'<File Id="{name}" Name="{name}" Source="{source}" KeyPath="yes"/></Component>')


def payload_fragment(payload, win64):
    """The wixl source of a component for each file of the payload, in
    INSTALLDIR and its bin folder (BINDIR), and the group Payload of them."""
    top = sorted(p.name for p in payload.iterdir() if p.is_file())
    programs = sorted(p.name for p in (payload / "bin").iterdir())
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>',
        '<DirectoryRef Id="INSTALLDIR">',
        *(component(n, f"{payload.name}/{n}", win64) for n in top),
        '<Directory Id="BINDIR" Name="bin">',
        *(component(n, f"{payload.name}/bin/{n}", win64) for n in programs),
        '</Directory></DirectoryRef>',
        '<ComponentGroup Id="Payload">',
        *(f'<ComponentRef Id="{n}"/>' for n in top + programs),
        '</ComponentGroup></Fragment></Wix>', ""])


def file_version(data):
    """The file version and language of a PE file's version resource, as
    Windows Installer writes them: a.b.c.d from its fixed part
    (VS_FIXEDFILEINFO), and the decimal language ID of its first
    Translation; None where the resource has no such part."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    ms, ls = struct.unpack_from("<II", data, at + 8)
    version = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    # The Translation value: (language, code page) pairs, after the key
    # and the padding that aligns them to 32 bits.
    key = "Translation\0".encode("utf-16-le")
    at = data.find(key)
    if at < 0:
        return None
    (language,) = struct.unpack_from("<H", data, (at + len(key) + 3) & ~3)
    return version, str(language)


def tool(name, package):
    path = shutil.which(name)
    if path is None:
        sys.exit(f"msi.py: {name} not found (Debian package {package})")
    return path


def secure_properties(msi):
    """The SecureCustomProperties wixl wrote (those of the upgrade search)."""
    table = subprocess.run([tool("msiinfo", "msitools"), "export", str(msi), "Property"],
                           capture_output=True, text=True, check=True).stdout
    for line in table.splitlines():
        name, _, value = line.partition("\t")
        if name == "SecureCustomProperties":
            return value
    sys.exit("msi.py: wixl wrote no SecureCustomProperties")


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def write(settings, top, epoch, out, _embedded):
    make(argparse.Namespace(
        version=settings["version"], manufacturer=settings["vendor"],
        summary=settings["summary"], epoch=epoch, platform=settings["platform"],
        path_program=settings["path_program"], folder=top,
        msi=out / f"{settings['stem']}.msi"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", required=True)
    ap.add_argument("--manufacturer", required=True)
    ap.add_argument("--summary", required=True)
    ap.add_argument("--epoch", type=int, required=True)
    ap.add_argument("--platform", required=True)
    ap.add_argument("--path-program", required=True)
    ap.add_argument("folder", type=pathlib.Path)
    ap.add_argument("msi", type=pathlib.Path)
    return make(ap.parse_args())


def make(opt):
    arch = platforms.platform(opt.platform)["msi"]
    wixl = tool("wixl", "wixl")
    msibuild = tool("msibuild", "msitools")
    faketime = tool("faketime", "faketime")

    with tempfile.TemporaryDirectory() as tmp:
        payload = pathlib.Path(tmp) / "payload"
        contents = hashlib.sha256()
        files = {p.relative_to(opt.folder).as_posix(): p
                 for p in opt.folder.rglob("*") if p.is_file()}
        for name, path in sorted(files.items()):
            data = path.read_bytes()
            contents.update(b"/" + name.encode() + b"\0" + data)
            copy = payload / name
            copy.parent.mkdir(parents=True, exist_ok=True)
            copy.write_bytes(data)
            os.utime(copy, (opt.epoch, opt.epoch))
        versions = {p.name: file_version(p.read_bytes()) for p in (payload / "bin").glob("*.exe")}

        env = dict(os.environ, TZ="UTC")
        frozen = [faketime, "-f", time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(opt.epoch))]
        defines = {
            "ProductName": arch["name"],
            "Version": opt.version,
            "Manufacturer": opt.manufacturer,
            "Summary": opt.summary,
            "ProductCode": platforms.product_code(platforms.platform(opt.platform), opt.version),
            "UpgradeCode": arch["upgrade"],
            "ProgramFilesFolder": arch["folder"],
            "Win64": arch["win64"],
            "Payload": payload.name,  # wixl takes sources relative to where it runs
        }
        if not (payload / "bin" / opt.path_program).is_file():
            sys.exit(f"msi.py: {opt.folder} has no bin/{opt.path_program} to put on PATH")
        fragment = pathlib.Path(tmp) / "payload.wxs"
        fragment.write_text(payload_fragment(payload, arch["win64"]))
        out = pathlib.Path(tmp) / "out.msi"
        subprocess.run(frozen + [wixl, "-a", arch["wixl"], "-o", str(out)]
                       + [a for k, v in defines.items() for a in ("-D", f"{k}={v}")]
                       + [str(PACKAGING / "numprompt.wxs"), str(fragment)], cwd=tmp, env=env,
                       check=True)

        queries = [
            "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
            "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, "
            "`Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)",
            # = set on install, - remove on removal, * the system's, not the
            # user's; [~]; appends to what PATH holds.
            "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
            f"VALUES ('PATH', '=-*PATH', '[~];[BINDIR]', {quote(opt.path_program)})",
            # Their places in the standard sequence: removal among the
            # other removals, writing after the files are in place.
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
            "VALUES ('RemoveEnvironmentStrings', 3300)",
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
            "VALUES ('WriteEnvironmentStrings', 5200)",
            # A folder given on the command line is not searched for.
            *(f"UPDATE `{table}` SET `Condition` = 'NOT INSTALLDIR' WHERE `Action` = 'AppSearch'"
              for table in ("InstallUISequence", "InstallExecuteSequence")),
            # An elevated install by a user who is not an administrator
            # passes on to the server side only the properties listed here:
            # without INSTALLDIR, a folder found by the registry search or
            # named on the command line would be dropped.
            "UPDATE `Property` SET `Value` = "
            f"{quote(secure_properties(out) + ';INSTALLDIR')} "
            "WHERE `Property` = 'SecureCustomProperties'",
            # Type 51 sets a property; just after CostFinalize, which
            # resolves the folders.
            "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
            "VALUES ('SetInstallLocation', 51, 'ARPINSTALLLOCATION', '[INSTALLDIR]')",
            "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
            "VALUES ('SetInstallLocation', 1001)",
        ]
        for name, found in sorted(versions.items()):
            if found is None:
                sys.exit(f"msi.py: bin/{name} has no version resource with a Translation")
            version, language = found
            queries.append(f"UPDATE `File` SET `Version` = {quote(version)}, "
                           f"`Language` = {quote(language)} WHERE `File` = {quote(name)}")
        # The package code names this very package: the version and every
        # byte it installs.
        summary = ["-s", f"numprompt {opt.version}: {opt.summary}", opt.manufacturer,
                   f"{arch['platform']};1033",
                   platforms.package_code(platforms.platform(opt.platform), opt.version,
                                          contents.hexdigest())]
        # (msibuild takes -s alone.)
        subprocess.run(frozen + [msibuild, str(out)] + summary, env=env, check=True)
        subprocess.run(frozen + [msibuild, str(out)] + [a for q in queries for a in ("-q", q)],
                       env=env, check=True)
        shutil.move(out, opt.msi)
    return 0


if __name__ == "__main__":
    sys.exit(main())
