#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Installs the Windows installer under Wine, in a fresh prefix of its own,
and checks what it does to the machine: an install into a folder of the
user's choice (with a space in its path), an upgrade that names no folder
and must stay in that one, a refused downgrade, and removal by product
code, as Apps & features removes it. Before that it reads the installer:
its File table, the processor it is for, and its upgrade and product codes,
which must be those cmake/platforms.py gives the platform and version.

usage: check_installer.py PACKAGES MAKE-MSI VERSION PREFIX WINE WINESERVER
                          PLATFORM PATH-PROGRAM PROGRAMS.JSON

The installer and the .zip are those the build made, in PACKAGES; a second
installer, of the next patch version, is made from the .zip's files with
MAKE-MSI (packaging/formats/msi.py) for PLATFORM (a row of
cmake/platforms.json), its PATH entry on PATH-PROGRAM's component, as the
build's is. PROGRAMS.JSON is the build's list of programs: each is run by
name once installed. PREFIX is the Wine prefix, made afresh (whatever it
held is removed first) and removed at the end, with every Wine process of
it.

Each Wine run has a time limit, its own process group (killed when the
limit is reached) and files, not pipes, for its streams: a Wine service
that outlived the run and kept a pipe open would hold the test up. The
whole test has a time limit too, below CTest's, and on reaching it, or on
SIGTERM, it still kills what runs in the prefix and removes it.
"""

import os
import pathlib
import posixpath
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
from check_package import Programs
from run_case import report

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cmake"))
import platforms  # noqa: E402  (cmake/platforms.py: the table of platforms)

PROGRAM_FILES = "drive_c/Program Files/numprompt"
# The folder chosen at install, as Windows and as Wine's drive_c name it.
CHOSEN = "C:\\Tools\\num prompt\\"
CHOSEN_HERE = "drive_c/Tools/num prompt"
FOLDER = CHOSEN + "bin\\"
RECORD = r"HKLM\Software\numprompt"
ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PUBLISHER = "the numprompt authors"

# Windows Installer's status for an install it refused (ERROR_INSTALL_FAILURE);
# a Unix exit status keeps its low 8 bits.
INSTALL_FAILURE = 1603 & 0xFF
TIME_LIMIT = 60
TOTAL_TIME_LIMIT = 300


class Wine:
    def __init__(self, wine, server, prefix, scratch):
        self.wine, self.server, self.prefix, self.scratch = wine, server, prefix, scratch
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    def run(self, *args, stdin=b""):
        """Runs a Windows program; returns its status, standard output and
        standard error, and how many bytes of its standard input it read."""
        src, out, err = (self.scratch / name for name in ("stdin", "stdout", "stderr"))
        src.write_bytes(stdin)
        with open(src, "rb") as i, open(out, "wb") as o, open(err, "wb") as e:
            proc = subprocess.Popen([self.wine, *args], stdin=i, stdout=o, stderr=e,
                                    env=self.env, cwd=self.scratch, start_new_session=True)
            try:
                status = proc.wait(TIME_LIMIT)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                raise RuntimeError(f"{' '.join(args)}: no end after {TIME_LIMIT} s") from None
            # The program shares this file position with the test.
            read = os.lseek(i.fileno(), 0, os.SEEK_CUR)
        return status, out.read_bytes(), err.read_bytes(), read

    def run_program(self, *args, stdin):
        """Runs one of the programs (or reg), given its input; returns its
        status, standard output and standard error. A program writes its
        prompt before it reads, and names every failure on standard error,
        as reg does (a missing key too); a run that failed with no output at
        all and its input unread never reached the program, but failed in
        Wine's start of it (which happens, rarely). Such a run is run once
        more, and says so."""
        status, out, err, read = self.run(*args, stdin=stdin)
        if status != 0 and not out and not err and not read:
            print(f"note: {' '.join(args)}: status {status} with no output and its input unread: "
                  "Wine did not start the program; running it once more")
            status, out, err, read = self.run(*args, stdin=stdin)
        return status, out, err

    def start(self):
        """Makes the prefix afresh. The first run in it starts Wine's
        services, which keep the streams they inherit: /dev/null, here
        (tests/start_wine.sh has the story)."""
        self.stop()
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.prefix.mkdir(parents=True)
        subprocess.run([self.server, "-p30"], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIME_LIMIT)
        subprocess.run([self.wine, "cmd", "/c", "exit"], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIME_LIMIT, start_new_session=True)

    def stop(self):
        """Kills every Wine process of the prefix and waits for its server
        (found through the prefix folder, so before that goes)."""
        subprocess.run([self.server, "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        subprocess.run([self.server, "-w"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False,
                       timeout=TIME_LIMIT)

    def msiexec(self, *args, want=0):
        """Runs msiexec with no user interface; returns its problems."""
        status, _, err, _ = self.run("msiexec", *args, "/qn")
        return [] if (status, err) == (want, b"") else [
            f"msiexec {' '.join(args)}: status {status}, want {want}; stderr {err!r}"]

    def registry(self, key):
        """The subkeys and values under KEY: {subkey: {name: value}}."""
        status, out, err = self.run_program("reg", "query", key, "/s", stdin=b"")
        if status != 0:
            raise RuntimeError(f"reg query {key}: status {status}, stderr {err!r}")
        keys, current = {}, None
        for line in out.decode("ascii", "replace").splitlines():
            if line.startswith("HKEY_"):
                current = keys.setdefault(line.strip(), {})
            elif line.startswith("    ") and current is not None:
                name, _, value = line.strip().partition("    ")
                current[name] = value.strip().partition("    ")[2]
        return keys

    def path(self):
        return next(iter(self.registry(ENVIRONMENT).values()))["PATH"]

    def entries(self):
        """numprompt's entries in Apps & features."""
        return [values for values in self.registry(UNINSTALL).values()
                if values.get("DisplayName", "").startswith("numprompt")]


def msi_table(msi, table):
    """The rows of an installer's table, each a list of its columns."""
    out = subprocess.run(["msiinfo", "export", str(msi), table], capture_output=True,
                         text=True, check=True).stdout
    return [row.split("\t") for row in out.splitlines()[3:]]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def files(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


def runs(programs):
    """Each program run by name from cmd, with the number typed and what it
    must write, byte for byte: the first of the package check's runs (one
    shows that cmd finds the program), each line ending in CR LF as a
    text-mode output writes it."""
    return [(program, given.decode().strip(), want.replace(b"\n", b"\r\n"))
            for program in programs.names for given, want in programs.runs[program][:1]]


def installed_problems(wine, payload, version, path_before, removals, programs, name):
    """The programs and documents in the chosen folder, byte for byte as in
    the .zip, and nothing in Program Files; one Apps & features entry, with
    the version and the folder; the folder's bin once in PATH; each program
    found by name from cmd.

    Wine's cmd stops its search of PATH at an empty entry, and says nothing
    when it finds no program: once a removal has left one before the folder
    (see path_problems), the programs cannot be found by name under Wine,
    so after an upgrade each is run from its full path instead."""
    problems = []
    folder = wine.prefix / CHOSEN_HERE
    there = files(folder)
    if there != sorted(payload):
        problems.append(f"{CHOSEN} holds {there}, want {sorted(payload)}")
    problems += [f"{name} differs from the .zip's" for name, data in payload.items()
                 if (folder / name).is_file() and (folder / name).read_bytes() != data]
    stray = files(wine.prefix / PROGRAM_FILES)
    if stray:
        problems.append(f"Program Files\\numprompt holds {stray}")

    want = [(name, version, PUBLISHER, CHOSEN)]
    shown = [(e.get("DisplayName"), e.get("DisplayVersion"), e.get("Publisher"),
              e.get("InstallLocation")) for e in wine.entries()]
    if shown != want:
        problems.append(f"Apps & features shows {shown}, want {want}")

    problems += path_problems(wine.path(), path_before + [FOLDER], removals)

    for program, number, want in runs(programs):
        command = [FOLDER + program + ".exe"] if removals else ["cmd", "/c", program]
        run = wine.run_program(*command, stdin=number.encode() + b"\r\n")
        if run != (0, want, b""):
            problems.append(f"{command}: status {run[0]}, stdout {run[1]!r}, stderr {run[2]!r}; "
                            f"want stdout {want!r}")
    return problems


def path_problems(value, want, removals):
    """PATH holds the folders of WANT, in order. Wine's msi, taking a folder
    out of PATH, leaves the ';' that went before it, so each removal so far
    (an upgrade removes the old version) may have left one empty entry.
    Up to that number they are tolerated, and shown. (Windows skips an
    empty entry when it searches PATH, but Wine's cmd does not: see
    installed_problems. Real Windows was not at hand to compare.)"""
    entries = value.split(";")
    kept = [e for e in entries if e]
    empty = len(entries) - len(kept)
    problems = [] if kept == want else [f"PATH is {value!r}, want the folders {want}"]
    if empty > removals:
        problems.append(f"PATH {value!r} has {empty} empty entries, after {removals} removals")
    elif empty:
        print(f"note: Wine left {empty} empty entries in PATH after {removals} removals: "
              f"{value!r}")
    return problems


class OutOfTime(Exception):
    pass


def out_of_time(signum, _frame):
    raise OutOfTime(f"no end after {TOTAL_TIME_LIMIT} s" if signum == signal.SIGALRM
                    else f"stopped by signal {signum}")


def main():
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(TOTAL_TIME_LIMIT)
    (packages, make_msi, version, prefix, wine_, server, platform, path_program,
     manifest) = sys.argv[1:]
    programs = Programs(pathlib.Path(manifest))
    msi_row = platforms.platform(platform)["msi"]
    major, minor, patch = version.split(".")
    newer = f"{major}.{minor}.{int(patch) + 1}"
    prefix = pathlib.Path(prefix)

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        (msi,) = pathlib.Path(packages).glob("*.msi")
        (zip_,) = pathlib.Path(packages).glob("*.zip")
        with zipfile.ZipFile(zip_) as z:
            top = zip_.name.removesuffix(".zip") + "/"
            payload = {i.filename.removeprefix(top): z.read(i)
                       for i in z.infolist() if not i.is_dir()}
        staged = tmp / "files"
        for name, data in payload.items():
            (staged / name).parent.mkdir(parents=True, exist_ok=True)
            (staged / name).write_bytes(data)
        upgrade = tmp / f"numprompt-{newer}.msi"
        subprocess.run([sys.executable, make_msi, "--version", newer, "--manufacturer", PUBLISHER,
                        "--summary", "the next version", "--epoch", "0", "--platform", platform,
                        "--path-program", path_program, str(staged), str(upgrade)],
                       check=True)

        # Windows Installer decides from the File table's versions and
        # languages whether a file on the disk is replaced; each program's
        # are those of its version resource (cmake/version.rc.in). Every
        # file of the .zip is one, named by its name.
        table = msi_table(msi, "File")
        found = {row[0]: (row[4], row[5]) for row in table}
        want = {posixpath.basename(name): (version + ".0", "1033") if name.endswith(".exe")
                else ("", "") for name in payload}
        problems = [] if found == want else [f"versions and languages {found}, want {want}"]
        in_bin = sorted(n for n in payload if n.startswith("bin/"))
        if in_bin != sorted(f"bin/{p}.exe" for p in programs.names):
            problems.append(f"the .zip's bin/ holds {in_bin}, want the programs {programs.names}")
        failed = report(f"{msi.name}: File table", problems)
        (product_code,) = (row[1] for row in msi_table(upgrade, "Property")
                           if row[0] == "ProductCode")
        # The processor it is for: the folder under which it installs by
        # default (a 32-bit one's: the 32-bit Program Files) and the platform
        # in its summary information, which Windows reads to refuse a 64-bit
        # installer on 32-bit Windows.
        folder, summary_platform = msi_row["folder"], f"{msi_row['platform']};1033"
        parents = {row[0]: row[1] for row in msi_table(msi, "Directory")}
        template = re.search(r"^Template: (.*)$", subprocess.run(
            ["msiinfo", "suminfo", str(msi)], capture_output=True, text=True,
            check=True).stdout, re.M)
        found = (parents.get("INSTALLDIR"), template and template.group(1))
        failed |= report(f"{msi.name}: for {platform}",
                         [] if found == (folder, summary_platform) else
                         [f"installs under {found[0]}, platform {found[1]}; "
                          f"want {folder}, {summary_platform}"])

        # The codes the table decides (cmake/platforms.py): the upgrade
        # code, which every version has and its search for other versions
        # names, and this version's product code. (The next version is made
        # by the same script, so it would agree with any code.)
        upgrade_code = "{" + msi_row["upgrade"].upper() + "}"
        properties = {row[0]: row[1] for row in msi_table(msi, "Property")}
        found = (properties.get("UpgradeCode"),
                 sorted({row[0] for row in msi_table(msi, "Upgrade")}),
                 properties.get("ProductCode"))
        want = (upgrade_code, [upgrade_code],
                platforms.product_code(platforms.platform(platform), version))
        failed |= report(f"{msi.name}: codes", [] if found == want else
                         [f"upgrade code {found[0]}, upgrades found by {found[1]}, product code "
                          f"{found[2]}; want {want[0]}, {want[1]}, {want[2]}"])

        wine = Wine(wine_, server, prefix, tmp)
        try:
            wine.start()
            before = [e for e in wine.path().split(";") if e]

            problems = wine.msiexec("/i", windows_path(msi), "INSTALLDIR=" + CHOSEN)
            problems += installed_problems(wine, payload, version, before, 0, programs,
                                           msi_row["name"])
            failed |= report(f"install {msi.name} into {CHOSEN}", problems)

            problems = wine.msiexec("/i", windows_path(upgrade))
            problems += installed_problems(wine, payload, newer, before, 1, programs,
                                           msi_row["name"])
            failed |= report(f"upgrade to {newer}, naming no folder", problems)

            problems = wine.msiexec("/i", windows_path(msi), want=INSTALL_FAILURE)
            problems += installed_problems(wine, payload, newer, before, 1, programs,
                                           msi_row["name"])
            failed |= report(f"downgrade to {version} refused", problems)

            problems = wine.msiexec("/x", product_code)
            left = files(wine.prefix / CHOSEN_HERE) + files(wine.prefix / PROGRAM_FILES)
            problems += [f"left behind: {left}"] if left else []
            # The folders the install made go too, once empty.
            folders = [f for f in (CHOSEN_HERE, PROGRAM_FILES) if (wine.prefix / f).exists()]
            problems += [f"left behind: the folder {f}" for f in folders]
            entries = wine.entries()
            problems += [f"Apps & features still shows {entries}"] if entries else []
            problems += path_problems(wine.path(), before, 2)
            status = wine.run("reg", "query", RECORD)[0]
            problems += [f"{RECORD} is still there"] if status == 0 else []
            failed |= report(f"remove by product code {product_code}", problems)
        finally:
            signal.alarm(0)
            wine.stop()
            shutil.rmtree(prefix, ignore_errors=True)
    return failed


if __name__ == "__main__":
    sys.exit(main())
