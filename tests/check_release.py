#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Checks the release's bill of materials and toolchain record against the
release itself.

usage: check_release.py DIST

DIST/numprompt-VERSION.spdx.json must be an SPDX 2.3 document whose
identifiers are unique and whose relationships name them, with the
namespace its content gives; it must describe every package of DIST once,
with its SHA-256, and the source tarball by name; each package,
unpacked, must hold exactly the programs the document says it contains,
byte for byte; and the libraries those programs embed must be exactly the
ones the package's NOTICES covers, under the licence its heading says
(each LicenseRef- with its text), and the npm packages it contains named
there under the same licence. DIST/numprompt-VERSION.buildinfo must
have the fields deb-buildinfo(5) requires, list the MD5, SHA-1 and SHA-256
of the same packages and the exact Debian version of each of those
libraries, and of the packages of wixl and the libraries it loads.
Each repository of DIST (apt/, rpm/) must be described, containing exactly
the packages it serves: each of this version byte for byte the package of
DIST of that name, and every package of DIST of its kind among them; each
other one an element of an earlier version, with the file's SHA-256.
"""

import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

# The project's own modules are imported from the source tree: no bytecode
# is written beside them, so that a run leaves the tree as it was.
sys.dont_write_bytecode = True
from check_package import notices, unpack
from run_case import report

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "packaging"))
from repository import POOL, version_of  # noqa: E402

DEB_LINE = re.compile(r"^Debian package: (\S+) (\S+) \((\S+)\)$", re.M)
SOURCE_INFO = re.compile(r"^Debian binary package (\S+) (\S+) \((\S+)\)")
# The fields deb-buildinfo(5) requires.
REQUIRED = ("Format", "Source", "Binary", "Architecture", "Version", "Checksums-Md5",
            "Checksums-Sha1", "Checksums-Sha256", "Build-Architecture",
            "Installed-Build-Depends", "Environment")
HEADING = re.compile(r"^\d+\. (\S+) (\S+): (.*); in ", re.M)


def loaded_packages(program):
    """The Debian packages of program and of the shared libraries it loads."""
    paths = [program] + re.findall(r"=> (/\S+)", subprocess.run(
        ["ldd", program], capture_output=True, text=True, check=False).stdout)
    return {p for p in map(notices.owner, paths) if p}


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def document_problems(doc):
    problems = []
    if doc.get("spdxVersion") != "SPDX-2.3" or doc.get("dataLicense") != "CC0-1.0" \
            or doc.get("SPDXID") != "SPDXRef-DOCUMENT":
        problems.append("not an SPDX 2.3 document (spdxVersion, dataLicense, SPDXID)")
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", doc["creationInfo"]["created"]):
        problems.append(f"created {doc['creationInfo']['created']!r} is not an SPDX date")
    ids = [p["SPDXID"] for p in doc["packages"]]
    problems += sorted({f"{i} is given twice" for i in ids if ids.count(i) > 1})
    known = set(ids) | {"SPDXRef-DOCUMENT"}
    for r in doc["relationships"]:
        for end in (r["spdxElementId"], r["relatedSpdxElement"]):
            if end not in known:
                problems.append(f"a relationship {r['relationshipType']} names {end}, "
                                "which is no element")
    for p in doc["packages"]:
        missing = [k for k in ("name", "downloadLocation", "filesAnalyzed", "licenseConcluded",
                               "copyrightText") if k not in p]
        if missing or not re.fullmatch(r"SPDXRef-[A-Za-z0-9.-]+", p["SPDXID"]):
            problems.append(f"{p['SPDXID']}: a bad identifier or no {', '.join(missing)}")
    refs = {i["licenseId"] for i in doc.get("hasExtractedLicensingInfos", [])
            if i.get("extractedText")}
    for p in doc["packages"]:
        for field in ("licenseConcluded", "licenseDeclared"):
            for ref in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", p.get(field, "")):
                if ref not in refs:
                    problems.append(f"{p['SPDXID']}: {ref} has no text in "
                                    "hasExtractedLicensingInfos")
    given = doc["documentNamespace"]
    blank = dict(doc, documentNamespace="")
    digest = sha256(json.dumps(blank, sort_keys=True).encode())
    if not given.endswith("-" + digest):
        problems.append(f"the namespace {given} is not derived from the content")
    return problems


def related(doc, element, kind):
    return [r["relatedSpdxElement"] for r in doc["relationships"]
            if r["spdxElementId"] == element and r["relationshipType"] == kind]


def main():
    dist = pathlib.Path(sys.argv[1])
    boms = sorted(dist.glob("numprompt-*.spdx.json"))
    infos = sorted(dist.glob("numprompt-*.buildinfo"))
    if len(boms) != 1 or len(infos) != 1:
        return report(str(dist), [f"holds {len(boms)} .spdx.json and {len(infos)} .buildinfo "
                                  "files, want one of each"])
    doc = json.loads(boms[0].read_text())
    problems = document_problems(doc)
    by_id = {p["SPDXID"]: p for p in doc["packages"]}
    described = {by_id[i]["packageFileName"]: by_id[i]
                 for i in related(doc, "SPDXRef-DOCUMENT", "DESCRIBES") if i in by_id}
    version = doc["name"].removeprefix("numprompt-")
    source = f"numprompt-{version}.tar.gz"
    files = sorted(p.name for p in dist.iterdir() if p.is_file() and p.name not in
                   ("SHA256SUMS", "SHA256SUMS.asc", boms[0].name, infos[0].name, source)
                   and not p.name.endswith("-signatures.tar.gz"))
    folders = {"apt": (POOL, ".deb"), "rpm": ("rpm", ".rpm")}
    repositories = [f"{f}/" for f in folders if (dist / f).is_dir()]
    if sorted(described) != sorted(files + [source] + repositories):
        problems.append(f"describes {sorted(described)}, "
                        f"want {sorted(files + [source] + repositories)}")
    for folder in repositories:
        served, kind = folders[folder.rstrip("/")]
        held = {p.name: p for p in (dist / served).glob("*" + kind)}
        contained = {by_id[i]["packageFileName"]: by_id[i] for i in
                     related(doc, described[folder]["SPDXID"], "CONTAINS") if i in by_id} \
            if folder in described else {}
        if sorted(contained) != sorted(held):
            problems.append(f"{folder}: holds {sorted(held)}, the document says "
                            f"{sorted(contained)}")
        for name in sorted(n for n in files if n.endswith(kind)):
            if name not in held or held[name].read_bytes() != (dist / name).read_bytes():
                problems.append(f"{folder}: does not serve {name} as it is")
        for name, element in sorted(contained.items()):
            if name not in held:
                continue
            ours = element["SPDXID"].startswith("SPDXRef-Package-")
            if ours != (version_of(name) == version):
                problems.append(f"{folder}{name}: of version {version_of(name)}, described as "
                                + ("this version's" if ours else "an earlier one"))
            elif not ours and element.get("checksums") != [
                    {"algorithm": "SHA256", "checksumValue": sha256(held[name].read_bytes())}]:
                problems.append(f"{folder}{name}: the SHA-256 is not the file's")

    libraries_used = set()
    with tempfile.TemporaryDirectory() as tmp:
        for name in files:
            package = described.get(name)
            if package is None:
                continue
            data = (dist / name).read_bytes()
            if package.get("checksums") != [{"algorithm": "SHA256",
                                             "checksumValue": sha256(data)}]:
                problems.append(f"{name}: the SHA-256 is not the file's")
            top, _ = unpack(dist / name, pathlib.Path(tmp) / name)
            held = {f"bin/{p.name}": sha256(p.read_bytes())
                    for p in (top / "bin").iterdir() if p.is_file()}
            programs = [by_id[i] for i in related(doc, package["SPDXID"], "CONTAINS")
                        if by_id[i]["primaryPackagePurpose"] == "APPLICATION"]
            said = {p["packageFileName"]: p["checksums"][0]["checksumValue"] for p in programs}
            if said != held:
                problems.append(f"{name}: holds {sorted(held)}, which are not the programs "
                                "the document names with their SHA-256")
            embeds = set()
            for program in programs:
                for i in related(doc, program["SPDXID"], "STATIC_LINK"):
                    m = SOURCE_INFO.match(by_id[i].get("sourceInfo", ""))
                    if not m:
                        problems.append(f"{i}: no Debian package in its sourceInfo")
                        continue
                    embeds.add(m.groups())
            # (Windows: NOTICES.txt; WASI: NOTICES; Linux: in the doc folder.)
            notices = next((p for p in (top / "NOTICES.txt", top / "NOTICES",
                                        top / "share/doc/numprompt/NOTICES")
                            if p.is_file()), None)
            covered = set(DEB_LINE.findall(notices.read_text())) if notices else set()
            # The licence of each library, in the document as in the NOTICES.
            headings = set(HEADING.findall(notices.read_text())) if notices else set()
            for program in programs:
                for i in related(doc, program["SPDXID"], "STATIC_LINK"):
                    library = by_id[i]
                    said = (library["name"], library["versionInfo"].split(":")[-1].rsplit("-", 1)[0],
                            library["licenseConcluded"])
                    if said not in headings:
                        problems.append(f"{name}: {i} is under {library['licenseConcluded']}, "
                                        "which its NOTICES heading does not say")
            if covered != embeds:
                problems.append(f"{name}: its NOTICES covers {sorted(covered)}, the document "
                                f"says its programs embed {sorted(embeds)}")
            # The npm packages it carries beside the programs, under the same
            # licence in both.
            for i in related(doc, package["SPDXID"], "CONTAINS"):
                vendored = by_id[i]
                if vendored["primaryPackagePurpose"] == "LIBRARY" and not re.search(
                        rf"^{re.escape(vendored['name'])} {re.escape(vendored['versionInfo'])}, "
                        rf"in .*\nLicense: {re.escape(vendored['licenseConcluded'])}$",
                        notices.read_text() if notices else "", re.M):
                    problems.append(f"{name}: its NOTICES does not name {i} under "
                                    f"{vendored['licenseConcluded']}")
            libraries_used |= embeds

    text = infos[0].read_text()
    fields = re.findall(r"^([A-Za-z0-9-]+):", text, re.M)
    missing = [f for f in REQUIRED if f not in fields]
    if missing:
        problems.append(f"{infos[0].name}: no {', '.join(missing)} field")
    for field, algorithm in (("Md5", hashlib.md5), ("Sha1", hashlib.sha1),
                             ("Sha256", hashlib.sha256)):
        block = re.search(rf"^Checksums-{field}:\n((?: .*\n)*)", text, re.M)
        listed = {n: (s, int(z)) for s, z, n in
                  re.findall(r"^ ([0-9a-f]+) (\d+) (\S+)$", block.group(1) if block else "",
                             re.M)}
        want = {n: (algorithm((dist / n).read_bytes()).hexdigest(), (dist / n).stat().st_size)
                for n in files}
        if listed != want:
            problems.append(f"{infos[0].name}: Checksums-{field} lists {sorted(listed)}, "
                            f"not the digests and sizes of {files}")
    depends = dict(re.findall(r"^ (\S+) \(= (\S+)\),?$", text, re.M))
    arch = re.search(r"^Build-Architecture: (\S+)$", text, re.M)
    for package, version, architecture in sorted(libraries_used):
        key = package if arch and architecture in (arch.group(1), "all") \
            else f"{package}:{architecture}"
        if depends.get(key) != version:
            problems.append(f"{infos[0].name}: lists {key} as {depends.get(key)}, "
                            f"the programs embed {version}")
    # The toolchain record is found from what the release ran: wixl, which
    # writes the installer, with the libraries it loads.
    if any(n.endswith(".msi") for n in files) and shutil.which("wixl"):
        for package in sorted(loaded_packages(shutil.which("wixl"))):
            name = package.removesuffix(":" + arch.group(1)) if arch else package
            if name not in depends:
                problems.append(f"{infos[0].name}: does not list {name}, whose library "
                                "wixl loads")
    print(f"{boms[0].name}: {len(doc['packages'])} elements, "
          f"{len(doc['relationships'])} relationships; {infos[0].name}: "
          f"{len(depends)} packages")
    return report(dist.name, problems)


if __name__ == "__main__":
    sys.exit(main())
