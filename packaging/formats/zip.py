# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The .zip: the staged tree under one folder named after the package
(stem/), with Python's own module, Unix modes kept."""

import time
import zipfile

from formats import entries, mode_of


def write(settings, top, epoch, out, _embedded):
    stem = settings["stem"]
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
