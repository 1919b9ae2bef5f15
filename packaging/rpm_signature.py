#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
"""The signature header of an .rpm, detached from it and attached again.

usage: rpm_signature.py extract SIGNED.rpm OUT
       rpm_signature.py attach UNSIGNED.rpm SIG OUT

rpm has no command that attaches a signature made elsewhere; rpmsign
changes nothing of a package but its signature header, so the signed
package is the unsigned one with that header in place of its own.

An rpm file is: a 96-byte lead, the signature header (padded to a multiple
of 8 bytes), the main header (not padded), then the payload.  A header is
16 bytes (magic 8e ad e8 01, 4 reserved bytes, index count and data size as
big-endian 32-bit numbers), then count index entries of 16 bytes each
(tag, type, offset, count, all big-endian 32-bit), then the data.
"""

import hashlib
import struct
import sys

LEAD_SIZE = 96
LEAD_MAGIC = b"\xed\xab\xee\xdb"
HEADER_MAGIC = b"\x8e\xad\xe8\x01"
# Signature type stored in the lead at offset 78: 5 means "a header follows".
LEAD_SIGTYPE_HEADER = 5

# Value types used in header index entries.
TYPE_INT32 = 4
TYPE_INT64 = 5
TYPE_STRING = 6
TYPE_BIN = 7

# Signature header tags that describe the contents of the package.
SIGTAG_SIZE = 1000  # int32: size of main header + payload
SIGTAG_MD5 = 1004  # bin: MD5 of main header + payload
SIGTAG_LONGSIZE = 270  # int64: size of main header + payload
SIGTAG_SHA1 = 269  # string: hex SHA-1 of the main header
SIGTAG_SHA256 = 273  # string: hex SHA-256 of the main header


def _parse_header(data, offset, what, problem="not an rpm file"):
    """Parse the header at offset.

    Returns (entries, store, end): entries maps tag -> (type, offset, count),
    store is the data area, end is the offset just after the data area
    (before any padding).
    """
    if len(data) < offset + 16:
        raise ValueError(f"{problem}: truncated {what}")
    if data[offset:offset + 4] != HEADER_MAGIC:
        raise ValueError(f"{problem}: bad {what} magic "
                         f"{data[offset:offset + 4].hex(' ')}")
    count, size = struct.unpack_from(">II", data, offset + 8)
    index_start = offset + 16
    store_start = index_start + 16 * count
    end = store_start + size
    if end > len(data):
        raise ValueError(f"{problem}: {what} runs past the end of the data")
    store = data[store_start:end]
    entries = {}
    for i in range(count):
        tag, typ, off, cnt = struct.unpack_from(">IIII", data, index_start + 16 * i)
        if off > size:
            raise ValueError(f"{problem}: {what} entry for tag {tag} "
                             f"points outside its data")
        entries[tag] = (typ, off, cnt)
    return entries, store, end


def _value(entries, store, tag):
    """Return the value of tag decoded by its type, or None if absent."""
    if tag not in entries:
        return None
    typ, off, cnt = entries[tag]
    try:
        if typ == TYPE_INT32:
            return list(struct.unpack_from(f">{cnt}I", store, off))
        if typ == TYPE_INT64:
            return list(struct.unpack_from(f">{cnt}Q", store, off))
    except struct.error:
        raise ValueError(f"signature tag {tag} runs past its data") from None
    if typ == TYPE_STRING:
        nul = store.find(b"\0", off)
        if nul < 0:
            raise ValueError(f"unterminated string in signature tag {tag}")
        return store[off:nul].decode("ascii", "replace")
    if typ == TYPE_BIN:
        if off + cnt > len(store):
            raise ValueError(f"signature tag {tag} runs past its data")
        return store[off:off + cnt]
    raise ValueError(f"signature tag {tag} has unexpected type {typ}")


def _signature_bounds(data):
    """Check the lead and return (start, end) of the padded signature header."""
    if len(data) < LEAD_SIZE:
        raise ValueError("not an rpm file: shorter than the 96-byte lead")
    if data[:4] != LEAD_MAGIC:
        raise ValueError(f"not an rpm file: bad lead magic {data[:4].hex(' ')}")
    (sigtype,) = struct.unpack_from(">H", data, 78)
    if sigtype != LEAD_SIGTYPE_HEADER:
        raise ValueError(f"unsupported signature type {sigtype} in the lead")
    _, _, end = _parse_header(data, LEAD_SIZE, "signature header")
    end += (8 - (end - LEAD_SIZE) % 8) % 8
    if end > len(data):
        raise ValueError("not an rpm file: signature header padding runs past the end")
    return LEAD_SIZE, end


def signature_header(data: bytes) -> bytes:
    """Return the signature header of an rpm file, padding included."""
    start, end = _signature_bounds(data)
    return bytes(data[start:end])


def attach(unsigned: bytes, signature: bytes) -> bytes:
    """Return unsigned with its signature header replaced by signature.

    The lead, main header and payload of unsigned are kept.  Raises
    ValueError if the digests and sizes in signature do not match the
    main header and payload of unsigned.
    """
    _, sig_end = _signature_bounds(unsigned)
    main = unsigned[sig_end:]
    _, _, main_len = _parse_header(main, 0, "main header")
    main_header = main[:main_len]

    # The new signature must be one well-formed, padded header and nothing else.
    entries, store, end = _parse_header(signature, 0, "signature header",
                                        "not a signature header")
    padded = end + (8 - end % 8) % 8
    if padded != len(signature) or any(signature[end:]):
        raise ValueError("signature is not exactly one padded signature header")

    checked = []

    def check(name, expected, actual):
        if expected is None:
            return
        if expected != actual:
            if isinstance(expected, bytes):
                expected = expected.hex()
            if isinstance(actual, bytes):
                actual = actual.hex()
            raise ValueError(f"signature does not belong to this package: "
                             f"{name} is {expected}, package has {actual}")
        checked.append(name)

    # Digests of the main header.
    check("SHA256", _value(entries, store, SIGTAG_SHA256),
          hashlib.sha256(main_header).hexdigest())
    check("SHA1", _value(entries, store, SIGTAG_SHA1),
          hashlib.sha1(main_header).hexdigest())
    if not checked:
        raise ValueError("signature has no digest of the main header to check")
    # Size and digest of main header + payload.
    check("SIZE", _value(entries, store, SIGTAG_SIZE), [len(main)])
    check("LONGSIZE", _value(entries, store, SIGTAG_LONGSIZE), [len(main)])
    check("MD5", _value(entries, store, SIGTAG_MD5), hashlib.md5(main).digest())

    return bytes(unsigned[:LEAD_SIZE]) + bytes(signature) + bytes(main)


def _main(argv):
    usage = ("usage: rpm_signature.py extract SIGNED.rpm OUT\n"
             "       rpm_signature.py attach UNSIGNED.rpm SIG OUT")
    try:
        if len(argv) == 3 and argv[0] == "extract":
            with open(argv[1], "rb") as f:
                out = signature_header(f.read())
            dest = argv[2]
        elif len(argv) == 4 and argv[0] == "attach":
            with open(argv[1], "rb") as f:
                unsigned = f.read()
            with open(argv[2], "rb") as f:
                signature = f.read()
            out = attach(unsigned, signature)
            dest = argv[3]
        else:
            print(usage, file=sys.stderr)
            return 2
    except (OSError, ValueError) as e:
        print(f"rpm_signature.py: {e}", file=sys.stderr)
        return 1
    with open(dest, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
