# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The .rpm, built by rpmbuild from a recipe written here: its header
(License the conjunction of the project's licence and what the programs
embed, Provides a bundled(NAME) = VERSION for each library embedded, from
the notices), and the staged tree, copied into the build root as it is,
with its file list."""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from formats import entries, set_modes


def recipe(settings, root, embedded):
    """What rpmbuild makes the .rpm from. It owns its files and only the
    project's own folders, not the system's."""
    licence, provides = "MIT", ""
    if embedded:
        licence = embedded["licence"]
        provides = ", ".join(sorted({f"bundled({l['name']}) = {l['upstream_version']}"
                                     for l in embedded["libraries"].values()}))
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


def write(settings, top, epoch, out, embedded):
    """rpmbuild, once, in a private folder of its own (it refuses a path
    with a space, and leaves its work behind): the staged tree is copied
    there with its modes and times set, so that the package is the same
    from every build: owners root, times the package time, no build host,
    no build-id links; the programs are already stripped, so rpm's own
    post-install scripts (which would run the host's strip) are skipped."""
    rpmbuild = shutil.which("rpmbuild")
    if rpmbuild is None:
        sys.exit("pack.py: rpmbuild not found (Debian package rpm)")
    with tempfile.TemporaryDirectory(prefix="numprompt-rpm.") as tmp:
        work = pathlib.Path(tmp)
        shutil.copytree(top, work / "root", symlinks=True)
        set_modes(work / "root", epoch)
        recipe_file = work / f"{settings['name']}.rpmbuild"
        recipe_file.write_text(recipe(settings, top, embedded))
        defines = {"_topdir": str(work), "_buildhost": "reproducible",
                   "use_source_date_epoch_as_buildtime": "1",
                   "clamp_mtime_to_source_date_epoch": "1",
                   "source_date_epoch_from_changelog": "0", "_build_id_links": "none",
                   "__spec_install_post": "/bin/true", "_unpackaged_files_terminate_build": "1"}
        args = [rpmbuild, "-bb", "--quiet", "--target", settings["rpm_architecture"]]
        for name, value in defines.items():
            args += ["--define", f"{name} {value}"]
        run = subprocess.run(args + [str(recipe_file)], capture_output=True, text=True,
                             check=False,
                             env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch), LC_ALL="C"))
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            sys.exit("pack.py: rpmbuild failed")
        (made,) = (work / "RPMS").rglob("*.rpm")
        shutil.copyfile(made, out / made.name)
