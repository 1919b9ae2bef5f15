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
2. pack: each format once into BUILD/packages/ (emptied first), by its
   module in packaging/formats/ (which says how its bytes are made), from
   its stage and what the notices found embedded (notices/embedded.json);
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

import hashlib
import importlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True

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


def write_page_programs(settings, top):
    """The web page's list of programs, beside the page (settings'
    page_programs names the file): each program's name, its module and what
    it does, from the build's one list of programs."""
    listed = json.loads((pathlib.Path(settings["build"]) / "programs.json").read_text())
    page = {"programs": [{"name": p["name"], "module": f"bin/{p['file']}",
                          "description": p["description"]} for p in listed["programs"]]}
    (top / settings["page_programs"]).write_text(json.dumps(page, indent=1) + "\n")


def archive_stage(settings):
    """Where the archive's tree is staged: what the .tar.gz or .zip (and the
    .msi) hold, the Windows programs signed there."""
    return pathlib.Path(settings["build"]) / "stage" / "archive" / settings["stem"]


def embedded_of(settings):
    """What the notices found embedded (embedded.json), or None for a build
    that makes no notices."""
    if not settings["notices"]:
        return None
    return json.loads((pathlib.Path(settings["notices"]) / "embedded.json").read_text())


def stage_all(settings, epoch):
    build = pathlib.Path(settings["build"])
    staged = build / "stage"
    for folder in (staged, build / "packages"):
        shutil.rmtree(folder, ignore_errors=True)
    (build / "manifest.json").unlink(missing_ok=True)
    staged.mkdir()
    archive = archive_stage(settings)
    stage(settings, "archive", archive, epoch)
    if settings["page_programs"]:
        write_page_programs(settings, archive)
    for kind in ("deb", "rpm"):
        if kind in settings["formats"]:
            stage(settings, kind, staged / kind / "usr", epoch)


def pack_all(settings, epoch):
    build = pathlib.Path(settings["build"])
    staged, out = build / "stage", build / "packages"
    # The tree each format holds: its own stage, or the archive's.
    tops = {"deb": staged / "deb", "rpm": staged / "rpm"}
    embedded = embedded_of(settings)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    for kind in settings["formats"]:
        name = "formats." + kind.replace(".", "_")
        try:
            module = importlib.import_module(name)
        except ModuleNotFoundError as e:
            if e.name != name:
                raise
            fail(f"no such format {kind}")
        module.write(settings, tops.get(kind, archive_stage(settings)), epoch, out, embedded)
    made = sorted(p.name for p in out.iterdir())
    if made != sorted(settings["packages"]):
        fail(f"made {made}, want {sorted(settings['packages'])}")


def record(settings, epoch):
    build = pathlib.Path(settings["build"])
    listed = json.loads((build / "programs.json").read_text())
    shipped = archive_stage(settings) / "bin"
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
    manifest = {"version": settings["version"], "epoch": epoch,
                "platform": settings["platform"],
                "deb_architecture": settings["deb_architecture"] if "deb" in settings["formats"]
                else None,
                "programs": programs, "packages": packages, "embedded": embedded_of(settings)}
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
