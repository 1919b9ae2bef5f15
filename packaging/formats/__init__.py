# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The package formats, one module each, named after the format with "_"
for "." (tar_gz, zip, deb, rpm, msi). Each has
write(settings, top, epoch, out, embedded): it writes its one package of
the staged tree top into the folder out, from the build's settings
(packaging.json) and what the notices found embedded (embedded.json, or
None where the build makes no notices). Every package is the same bytes
for the same files and epoch: every member owned by root, sorted by name,
folders 0755, files 0644 or 0755 as they are executable, every time the
package time (epoch). They run under Debian's /usr/bin/python3 (the
packaging presets name it), whatever python3 comes first on PATH: its zlib
writes the archives' deflate streams, and another zlib may write others."""

import os
import stat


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


def set_modes(top, epoch):
    """Gives every file and folder under top (a private copy of a stage,
    for a format's own tool) the mode a package gives it and the package
    time."""
    for _, path in entries(top):
        if not path.is_symlink():
            path.chmod(mode_of(path))
        os.utime(path, (epoch, epoch), follow_symlinks=False)

