#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""Writes the release's bill of materials, an SPDX 2.3 JSON document.

usage: sbom.py --dist DIST BUILD...

Each BUILD is a platform's build folder, after its package step: its
manifest (manifest.json, packaging/pack.py record), which names its
packages, their SHA-256, its programs' as shipped and what the notices
found embedded (packaging/notices.py), and whose SOURCE_DATE_EPOCH dates
the document; and packaging.json, which names the npm packages an archive
carries. No package is read here: tests/check_release.py unpacks those of
DIST and compares them with the document. It describes every package with
its SHA-256; the programs each holds, with the SHA-256 of the program as
shipped; and
each library a program embeds: its name, Debian version, the Debian
package it came from, its licence, which each of its linked objects'
licences make up (a LicenseRef- with its text where SPDX has no
identifier), and the copyright lines of the source files linked; and the
source tarball numprompt-VERSION.tar.gz, by name, as what the packages
are generated from. An archive that carries npm packages beside its
programs (the WASI package's web page, whose build's packaging.json names
their record, web/vendor.json) contains each, with its tarball's checksum
and licence. The source tarball's SHA-256 is in SHA256SUMS, not here: the
document made from the unpacked source tarball must be the same, and
there the tarball is not.
A signed release's repositories, DIST/apt/ and DIST/rpm/
(packaging/repository.py), are each an element that contains the
packages it serves: this release's, and each one kept from the previous
release's repositories as an element of its own, with its version and
SHA-256, that this release did not build.

The document is DIST/numprompt-VERSION.spdx.json; the same packages give
the same bytes: no clock (the build's SOURCE_DATE_EPOCH) and no random
identifier (the namespace is derived from the content).
"""

import argparse
import base64
import datetime
import hashlib
import json
import pathlib
import re
import sys
import urllib.parse

# The project's module it imports leaves no bytecode in the tree.
sys.dont_write_bytecode = True
import repository  # noqa: E402

BASE = "https://example.invalid/numprompt"
US = "Organization: the numprompt authors"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def ident(*parts):
    """An SPDX identifier: letters, digits, '.' and '-' only."""
    return "SPDXRef-" + "-".join(re.sub(r"[^A-Za-z0-9.]+", "-", p).strip("-") for p in parts)


def purl(library):
    version = urllib.parse.quote(library["version"], safe="")
    return (f"pkg:deb/debian/{library['package']}@{version}"
            f"?arch={library['architecture']}&upstream={library['source']}")


def library_package(library):
    """A library the programs embed; its copyright text, the lines of the
    source files linked (those of the library's copyright file, for one
    under a single licence)."""
    copyrights = list(dict.fromkeys(([library["copyright"]] if library.get("copyright") else [])
                                    + [c for o in library["objects"] for c in o["copyright"]]))
    source = urllib.parse.quote(library["source"], safe="")
    version = urllib.parse.quote(library["source_version"], safe="")
    return {
        "SPDXID": ident("Deb", library["package"], library["architecture"], library["version"]),
        "name": library["name"],
        "versionInfo": library["version"],
        "supplier": "Organization: Debian",
        "downloadLocation": f"https://snapshot.debian.org/package/{source}/{version}/",
        "sourceInfo": (f"Debian binary package {library['package']} {library['version']} "
                       f"({library['architecture']}), from Debian source package "
                       f"{library['source']} {library['source_version']}"),
        "filesAnalyzed": False,
        "licenseConcluded": library["spdx"],
        "licenseDeclared": library["spdx"],
        "copyrightText": "; ".join(copyrights) or "NOASSERTION",
        "comment": "Linked from: " + ", ".join(library["files"]) + ". Licence of each part, "
                   "by its source file: " + "; ".join(
                       f"{o['object']}: {o['licence']}"
                       + (f" ({', '.join(o['sources'])})" if o["sources"] else "")
                       for o in library["objects"]),
        "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                          "referenceLocator": purl(library)}],
        "primaryPackagePurpose": "LIBRARY",
    }


def vendored_packages(build):
    """The npm packages a build's archive carries beside its programs (the
    WASI package's web page vendors its shim): the record packaging.json
    names (web/vendor.json), each as an SPDX package."""
    record = json.loads((build / "packaging.json").read_text()).get("vendored")
    found = []
    for package in json.loads(pathlib.Path(record).read_text())["packages"] if record else []:
        algorithm, _, digest = package["integrity"].partition("-")
        name = urllib.parse.quote(package["name"], safe="/")
        found.append({
            "SPDXID": ident("Npm", package["name"], package["version"]),
            "name": package["name"],
            "versionInfo": package["version"],
            "supplier": "NOASSERTION",
            "downloadLocation": "NOASSERTION",
            "checksums": [{"algorithm": algorithm.upper(),
                           "checksumValue": base64.b64decode(digest).hex()}],
            "filesAnalyzed": False,
            "licenseConcluded": package["licence"],
            "licenseDeclared": package["licence"],
            "copyrightText": "NOASSERTION",
            "comment": f"The npm package's tarball (its checksum); its files "
                       f"{', '.join(package['files'])} are in vendor/{package['folder']}/.",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": f"pkg:npm/{name}@{package['version']}"}],
            "primaryPackagePurpose": "LIBRARY",
        })
    return found


def our_package(spdx_id, name, file_name, purpose, record, digest=None, **more):
    """One of the project's own: a package file of the release, a program
    it holds, or the source tarball; with its SHA-256 where given.
    The licence and the copyright holder are the notices record's."""
    package = {
        "SPDXID": spdx_id,
        "name": name,
        "versionInfo": record["version"],
        "packageFileName": file_name,
        "supplier": US,
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "licenseConcluded": record["licence"],
        "licenseDeclared": record["licence"],
        "copyrightText": record["copyright"],
        "primaryPackagePurpose": purpose,
    }
    if digest is not None:
        package["checksums"] = [{"algorithm": "SHA256", "checksumValue": digest}]
    package.update(more)
    return package


def document(dist, builds):
    packages = {}
    relationships = []
    epochs = set()
    extracted = {}
    record = None
    dist_names = set()
    for build in builds:
        manifest = json.loads((build / "manifest.json").read_text())
        record = manifest["embedded"]
        if record is None:
            sys.exit(f"sbom.py: {build} was built without its notices")
        extracted.update(record["licence_texts"])
        epochs.add(manifest["epoch"])
        made = manifest["packages"]
        archives = [p["name"] for p in made if p["name"].endswith((".tar.gz", ".zip"))]
        if not archives:
            sys.exit(f"sbom.py: {build} made no .tar.gz or .zip")
        platform = re.sub(r"^numprompt-[^-]+-|\.(tar\.gz|zip)$", "", archives[0])
        files = {p["file"]: n for n, p in record["programs"].items()}
        shipped = {p["file"]: p["sha256"] for p in manifest["programs"]}
        missing = sorted(set(files) - set(shipped))
        if missing:
            sys.exit(f"sbom.py: {build}'s manifest has no {', '.join(missing)}")
        program_ids = {}
        for file, name in sorted(files.items()):
            program_id = ident("Program", platform, name)
            program_ids[name] = program_id
            packages[program_id] = our_package(
                program_id, name, f"bin/{file}", "APPLICATION", record, shipped[file],
                comment=f"The program {file} for {platform}, as its packages install it.")
            for library_id in record["programs"][name]["embeds"]:
                library = library_package(record["libraries"][library_id])
                packages[library["SPDXID"]] = library
                relationships.append((program_id, "STATIC_LINK", library["SPDXID"]))
        vendored = vendored_packages(build)
        licence = " AND ".join([record["licence"]] + [f"({v['licenseConcluded']})"
                                                      for v in vendored])
        for made_package in made:
            name = made_package["name"]
            spdx_id = ident("Package", name)
            purpose = "ARCHIVE" if name.endswith((".tar.gz", ".zip")) else "INSTALL"
            packages[spdx_id] = our_package(spdx_id, "numprompt", name, purpose, record,
                                            made_package["sha256"], licenseConcluded=licence,
                                            licenseDeclared=licence)
            dist_names.add(name)
            relationships.append(("SPDXRef-DOCUMENT", "DESCRIBES", spdx_id))
            for program_id in program_ids.values():
                relationships.append((spdx_id, "CONTAINS", program_id))
            for package in vendored:
                packages[package["SPDXID"]] = package
                relationships.append((spdx_id, "CONTAINS", package["SPDXID"]))
    if len(epochs) != 1:
        sys.exit(f"sbom.py: the builds have different SOURCE_DATE_EPOCHs: {sorted(epochs)}")
    version = record["version"]
    source = f"numprompt-{version}.tar.gz"
    source_id = ident("Source", source)
    packages[source_id] = our_package(
        source_id, "numprompt", source, "SOURCE", record,
        licenseConcluded="NOASSERTION", licenseDeclared="MIT",
        comment="The source tarball; its SHA-256 is in the release's SHA256SUMS.")
    relationships.append(("SPDXRef-DOCUMENT", "DESCRIBES", source_id))
    for name in sorted(dist_names):
        relationships.append((ident("Package", name), "GENERATED_FROM", source_id))
    for folder, kind in (("apt", ".deb"), ("rpm", ".rpm")):
        if not (dist / folder).is_dir():
            continue
        repo_id = ident("Repository", folder)
        packages[repo_id] = our_package(
            repo_id, "numprompt", f"{folder}/", "OTHER", record,
            comment=f"The {'APT' if folder == 'apt' else 'RPM'} repository of the release's "
                    f"{kind} packages and the earlier versions it keeps; its files' SHA-256 "
                    "are in the release's SHA256SUMS.")
        relationships.append(("SPDXRef-DOCUMENT", "DESCRIBES", repo_id))
        earlier = {pathlib.PurePath(p).name: d for p, d in repository.earlier(dist, version)}
        served = sorted((dist / (repository.POOL if folder == "apt" else "rpm")).glob("*" + kind))
        for path in served:
            if path.name in earlier:
                earlier_id = ident("Earlier", path.name)
                packages[earlier_id] = our_package(
                    earlier_id, "numprompt", path.name, "INSTALL", record,
                    versionInfo=repository.version_of(path.name),
                    checksums=[{"algorithm": "SHA256", "checksumValue": earlier[path.name]}],
                    comment="An earlier version, kept from the previous release's "
                            "repository: not built by this release.")
                relationships.append((repo_id, "CONTAINS", earlier_id))
            elif path.name in dist_names and \
                    path.read_bytes() == (dist / path.name).read_bytes():
                relationships.append((repo_id, "CONTAINS", ident("Package", path.name)))
            else:
                sys.exit(f"sbom.py: {path} is not a package of {dist} as it is")
    created = datetime.datetime.fromtimestamp(epochs.pop(), datetime.timezone.utc)
    doc = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"numprompt-{version}",
        "documentNamespace": "",
        "creationInfo": {
            "created": created.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "creators": ["Tool: numprompt-packaging-sbom.py", US],
            "comment": "Dated by the release's SOURCE_DATE_EPOCH (its commit time).",
        },
        "packages": [packages[k] for k in sorted(packages)],
        # The licences SPDX has no identifier for, with their texts as the
        # libraries' copyright files give them.
        "hasExtractedLicensingInfos": [
            {"licenseId": ref, "extractedText": text, "name": ref.removeprefix("LicenseRef-")}
            for ref, text in sorted(extracted.items())],
        "relationships": [{"spdxElementId": a, "relationshipType": r, "relatedSpdxElement": b}
                          for a, r, b in sorted(set(relationships))],
    }
    # The namespace names this very content.
    digest = sha256(json.dumps(doc, sort_keys=True).encode())
    doc["documentNamespace"] = f"{BASE}/spdx/numprompt-{version}-{digest}"
    return version, doc


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", type=pathlib.Path, required=True)
    ap.add_argument("builds", nargs="+", type=pathlib.Path)
    opt = ap.parse_args()
    version, doc = document(opt.dist, opt.builds)
    out = opt.dist / f"numprompt-{version}.spdx.json"
    out.write_text(json.dumps(doc, indent=2, sort_keys=True) + "\n")
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
