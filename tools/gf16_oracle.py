#!/usr/bin/python3
"""Independent GF(2^16) arithmetic for the Reed-Solomon tests.

Multiplication is carry-less multiplication reduced by x^16+x^12+x^3+x+1
(0x1100B), written without tables; the tables are then derived from it.

  gf16_oracle.py tables FILE   writes exp[0..65534] then inv[0..65535] as
                               little-endian 16-bit words
  gf16_oracle.py solve         reads cases on stdin, solves each by Gaussian
                               elimination and prints one line per case

A case is "case K" followed by K lines "SLOT HEX" (the first K present
buffers in slot order; a media slot's value starts with its length as a
16-bit word, a parity slot's with its length symbol, then the bytes) and a
line "end". The answer is "ok" followed by " SLOT:HEX" for every missing
media slot below K, or "singular".
"""

import sys

POLY = 0x1100B


def slow_mul(a, b):
    product = 0
    while b:
        if b & 1:
            product ^= a
        b >>= 1
        a <<= 1
        if a & 0x10000:
            a ^= POLY
    return product


def build_tables():
    exp = [0] * 65535
    log = [0] * 65536
    x = 1
    for e in range(65535):
        exp[e] = x
        log[x] = e
        x = slow_mul(x, 2)
    if x != 1 or len(set(exp)) != 65535:
        raise SystemExit("2 is not primitive under the polynomial")
    inv = [0] * 65536
    inv[1] = 1
    for v in range(2, 65536):
        inv[v] = exp[(65535 - log[v]) % 65535]
    return exp, log, inv


EXP, LOG, INV = build_tables()


def mul(a, b):
    if a == 0 or b == 0:
        return 0
    return EXP[(LOG[a] + LOG[b]) % 65535]


def words(data):
    if len(data) % 2:
        data = data + b"\0"
    return [(data[i] << 8) | data[i + 1] for i in range(0, len(data), 2)]


def solve(k, present):
    """present: list of (slot, bytes). Returns {slot: bytes} or None."""
    width = max(len(words(value)) for _, value in present)
    rows = []
    for slot, value in present:
        if slot < k:
            coefficients = [1 if c == slot else 0 for c in range(k)]
        else:
            x = EXP[(slot - k) % 65535]
            coefficients = [1]
            for _ in range(1, k):
                coefficients.append(mul(coefficients[-1], x))
        w = words(value)
        rows.append(coefficients + w + [0] * (width - len(w)))
    # Forward elimination with row pivoting, then back substitution.
    for col in range(k):
        pivot = next((r for r in range(col, k) if rows[r][col]), None)
        if pivot is None:
            return None
        rows[col], rows[pivot] = rows[pivot], rows[col]
        scale = INV[rows[col][col]]
        rows[col] = [mul(v, scale) for v in rows[col]]
        for r in range(k):
            factor = rows[r][col]
            if r != col and factor:
                rows[r] = [v ^ mul(factor, p) for v, p in zip(rows[r], rows[col])]
    have = {slot for slot, _ in present}
    result = {}
    for t in range(k):
        if t in have:
            continue
        w = rows[t][k:]
        length = w[0]
        data = b"".join(bytes([v >> 8, v & 0xFF]) for v in w[1:])
        result[t] = data[:length]
    return result


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "tables":
        with open(sys.argv[2], "wb") as out:
            for v in EXP + INV:
                out.write(bytes([v & 0xFF, v >> 8]))
        return
    if len(sys.argv) != 2 or sys.argv[1] != "solve":
        raise SystemExit(__doc__)
    lines = iter(sys.stdin.read().split("\n"))
    for line in lines:
        if not line.startswith("case "):
            continue
        k = int(line.split()[1])
        present = []
        for row in lines:
            if row == "end":
                break
            slot, value = row.split()
            present.append((int(slot), bytes.fromhex(value)))
        answer = solve(k, present)
        if answer is None:
            print("singular")
        else:
            print("ok" + "".join(" %d:%s" % (s, d.hex()) for s, d in sorted(answer.items())))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
