#!/usr/bin/python3
"""The RFC 5769 STUN test vectors, computed independently of our codec.

Vectors 2.1 to 2.3 pad their strings with blanks; we pad with zeros. For each
of them this script first recomputes MESSAGE-INTEGRITY and FINGERPRINT over
the published bytes (Python hmac and zlib) and checks that it gets the
published values, then zeroes the padding, recomputes both and prints

  <vector> <hex of the zero-padded message>

one line per vector. Vector 2.4 already pads with zeros and is printed as
published after its MESSAGE-INTEGRITY was checked with the long-term key.
Exits 1 when a published value does not come out.

  stun-test-vectors.py
"""

import hashlib
import hmac
import struct
import sys
import zlib

SHORT_TERM_PASSWORD = b"VOkJxbRl1RmTxUk/WvJxBt"
LONG_TERM_USER = "\u30de\u30c8\u30ea\u30c3\u30af\u30b9".encode("utf-8")
LONG_TERM_REALM = b"example.org"
LONG_TERM_PASSWORD = b"TheMatrIX"  # after SASLprep

VECTORS = {
    "2.1": """
        00 01 00 58 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae
        80 22 00 10 53 54 55 4e 20 74 65 73 74 20 63 6c 69 65 6e 74
        00 24 00 04 6e 00 01 ff
        80 29 00 08 93 2f f9 b1 51 26 3b 36
        00 06 00 09 65 76 74 6a 3a 68 36 76 59 20 20 20
        00 08 00 14 9a ea a7 0c bf d8 cb 56 78 1e f2 b5 b2 d3 f2 49 c1 b5 71 a2
        80 28 00 04 e5 7a 3b cf""",
    "2.2": """
        01 01 00 3c 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae
        80 22 00 0b 74 65 73 74 20 76 65 63 74 6f 72 20
        00 20 00 08 00 01 a1 47 e1 12 a6 43
        00 08 00 14 2b 91 f5 99 fd 9e 90 c3 8c 74 89 f9 2a f9 ba 53 f0 6b e7 d7
        80 28 00 04 c0 7d 4c 96""",
    "2.3": """
        01 01 00 48 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae
        80 22 00 0b 74 65 73 74 20 76 65 63 74 6f 72 20
        00 20 00 14 00 02 a1 47 01 13 a9 fa a5 d3 f1 79 bc 25 f4 b5 be d2 b9 d9
        00 08 00 14 a3 82 95 4e 4b e6 7b f1 17 84 c9 7c 82 92 c2 75 bf e3 ed 41
        80 28 00 04 c8 fb 0b 4c""",
    "2.4": """
        00 01 00 60 21 12 a4 42 78 ad 34 33 c6 ad 72 c0 29 da 41 2e
        00 06 00 12 e3 83 9e e3 83 88 e3 83 aa e3 83 83 e3 82 af e3 82 b9 00 00
        00 15 00 1c 66 2f 2f 34 39 39 6b 39 35 34 64 36 4f 4c 33 34 6f 4c 39 46
                    53 54 76 79 36 34 73 41
        00 14 00 0b 65 78 61 6d 70 6c 65 2e 6f 72 67 00
        00 08 00 14 f6 70 24 65 6d d6 4a 3e 02 b8 e0 71 2e 85 c9 a2 8c a8 96 66""",
}

MESSAGE_INTEGRITY = 0x0008
FINGERPRINT = 0x8028


def attributes(message):
    """(offset, type, length) of each attribute."""
    offset = 20
    while offset + 4 <= len(message):
        attr_type, length = struct.unpack_from(">HH", message, offset)
        yield offset, attr_type, length
        offset += 4 + (length + 3) // 4 * 4


def integrity(message, key):
    """The HMAC-SHA1 over the bytes before MESSAGE-INTEGRITY, with the length
    field ending at MESSAGE-INTEGRITY."""
    for offset, attr_type, _ in attributes(message):
        if attr_type == MESSAGE_INTEGRITY:
            hashed = bytearray(message[:offset])
            struct.pack_into(">H", hashed, 2, offset - 20 + 24)
            return offset, hmac.new(key, bytes(hashed), hashlib.sha1).digest()
    raise ValueError("no MESSAGE-INTEGRITY")


def fingerprint(message):
    return (zlib.crc32(message[:-8]) ^ 0x5354554E) & 0xFFFFFFFF


def zero_padding(message):
    zeroed = bytearray(message)
    for offset, _, length in attributes(message):
        end = offset + 4 + length
        zeroed[end:offset + 4 + (length + 3) // 4 * 4] = bytes((-length) % 4)
    return zeroed


def with_new_integrity_and_fingerprint(message, key):
    out = bytearray(message)
    offset, mac = integrity(out, key)
    out[offset + 4:offset + 24] = mac
    if struct.unpack_from(">H", out, len(out) - 8)[0] == FINGERPRINT:
        struct.pack_into(">I", out, len(out) - 4, fingerprint(out))
    return out


def check(name, message, key):
    offset, mac = integrity(message, key)
    if mac != message[offset + 4:offset + 24]:
        sys.exit(f"{name}: MESSAGE-INTEGRITY does not come out")
    if (struct.unpack_from(">H", message, len(message) - 8)[0] == FINGERPRINT and
            struct.unpack_from(">I", message, len(message) - 4)[0] != fingerprint(message)):
        sys.exit(f"{name}: FINGERPRINT does not come out")


def main():
    long_term_key = hashlib.md5(LONG_TERM_USER + b":" + LONG_TERM_REALM + b":" +
                                LONG_TERM_PASSWORD).digest()
    for name, text in VECTORS.items():
        message = bytes.fromhex(text)
        key = long_term_key if name == "2.4" else SHORT_TERM_PASSWORD
        check(name, message, key)
        if name != "2.4":
            message = with_new_integrity_and_fingerprint(zero_padding(message), key)
        print(name, message.hex())


if __name__ == "__main__":
    main()
