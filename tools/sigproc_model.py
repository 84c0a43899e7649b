#!/usr/bin/python3
"""Plain-integer model of the fixed-point signal-processing routines.

Written from their definitions with Python integers, wrapping to 32 bits
where the routines wrap, so that the C++ library can be diffed against it on
seeded vectors. Reads one command per line on stdin and answers one line of
integers per command:

  sqrt <v>
  div32hilow <num> <den_hi> <den_low>
  levinson <order> <r0> .. <r_order>        -> <stable> <a0..a_order> <k0..>
  qmf <frames> <samples of 320 per frame>   -> low, high and merged samples
  resample <name> <blocks> <samples>        -> the converter's output
      names: 48to16 16to48 48to8 22to16 16to22 22to8 8to22 down2 up2
"""

import sys


def wrap32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def low16(x):
    x &= 0xFFFF
    return x - 0x10000 if x & 0x8000 else x


def sat16(x):
    return max(-32768, min(32767, x))


def sat32(x):
    return max(-(1 << 31), min((1 << 31) - 1, x))


def norm_w32(x):
    if x == 0:
        return 0
    v = ~x if x < 0 else x
    if v == 0:
        return 31
    return 31 - v.bit_length()


def div32by16(num, den):
    if den == 0:
        return 0x7FFFFFFF
    q = abs(num) // abs(den)
    return wrap32(q if (num < 0) == (den < 0) else -q)


def split(v):
    hi = v >> 16
    return hi, wrap32(v - hi * 65536) >> 1


# Square root ------------------------------------------------------------

def sqrt(value):
    if value == 0:
        return 0
    a = 2147483647 if value == -2147483648 else abs(value)
    sh = norm_w32(a)
    a = wrap32(a << sh)
    a = a + 32768 if a < 0x7FFF8000 else 0x7FFFFFFF
    x_norm = a >> 16
    nshift = sh // 2
    a = abs(wrap32(x_norm << 16))
    half = a // 2
    x_half = low16((half - 0x40000000) >> 16)
    b = half + 0x40000000
    x2 = wrap32(x_half * x_half * 2)
    b = wrap32(b + (wrap32(-x2) >> 1))
    t = low16(wrap32(-x2) >> 16)
    t = low16((t * t * 2) >> 16)
    b = wrap32(b - 40960 * t)
    u = low16((x_half * t * 2) >> 16)
    b = wrap32(b + 57344 * u)
    v = low16(x2 >> 16)
    b = wrap32(b + ((x_half * v * 2) >> 1))
    b = wrap32(b + 32768)
    if sh % 2 == 0:
        t16 = low16(b >> 16)
        r = (wrap32(46340 * t16 + 32768) & 0x7FFF0000) >> 15
    else:
        r = b >> 16
    return (r & 0xFFFF) >> nshift


# Division of a 32-bit value by a split one -------------------------------

def div32hilow(num, den_hi, den_low):
    approx = low16(div32by16(0x1FFFFFFF, den_hi))
    t = wrap32(den_hi * approx + ((den_low * approx) >> 15))
    t = wrap32(0x7FFFFFFF - wrap32(t * 2))
    t_hi, t_low = split(t)
    r = wrap32(wrap32(t_hi * approx + ((t_low * approx) >> 15)) * 2)
    r_hi, r_low = split(r)
    n_hi, n_low = split(num)
    q = wrap32(n_hi * r_hi + ((n_hi * r_low) >> 15) + ((n_low * r_hi) >> 15))
    return wrap32(q * 8)


# Levinson-Durbin ---------------------------------------------------------

def mul_split(a, b):
    return wrap32((a[0] * b[0] + ((a[0] * b[1]) >> 15) + ((a[1] * b[0]) >> 15)) * 2)


def error_factor(k):
    square = wrap32(((k[0] * k[1]) >> 14) + k[0] * k[0])
    return wrap32(0x7FFFFFFF - abs(wrap32(square * 2)))


def levinson(r, order):
    norm = norm_w32(r[0])
    R = [split(wrap32(v << norm)) for v in r]
    r1 = wrap32(r[1] << norm)
    K = div32hilow(abs(r1), R[0][0], R[0][1])
    if r1 > 0:
        K = wrap32(-K)
    Ks = split(K)
    k = [Ks[0]]
    A = [None, split(K >> 4)]
    e = split(error_factor(Ks))
    alpha = mul_split(R[0], e)
    alpha_exp = norm_w32(alpha)
    Alpha = split(wrap32(alpha << alpha_exp))
    for i in range(2, order + 1):
        s = 0
        for j in range(1, i):
            s = wrap32(s + R[j][0] * A[i - j][0] * 2 + ((R[j][0] * A[i - j][1]) >> 15) * 2 +
                       ((R[j][1] * A[i - j][0]) >> 15) * 2)
        s = wrap32(wrap32(s * 16) + R[i][0] * 65536 + R[i][1] * 2)
        K = div32hilow(abs(s), Alpha[0], Alpha[1])
        if s > 0:
            K = wrap32(-K)
        if norm_w32(K) >= alpha_exp or K == 0:
            K = wrap32(K << alpha_exp)
        else:
            K = 0x7FFFFFFF if K > 0 else -0x80000000
        Ks = split(K)
        k.append(Ks[0])
        if abs(Ks[0]) > 32750:
            return 0, None, k
        new = [None] * (i + 1)
        for j in range(1, i):
            v = wrap32(A[j][0] * 65536 + A[j][1] * 2 + mul_split(Ks, A[i - j]))
            new[j] = split(v)
        new[i] = split(K >> 4)
        e = split(error_factor(Ks))
        alpha = mul_split(Alpha, e)
        n = norm_w32(alpha)
        Alpha = split(wrap32(alpha << n))
        alpha_exp += n
        A = new
    a = [4096] + [low16(wrap32(wrap32((A[i][0] * 65536 + A[i][1] * 2) * 2) + 32768) >> 16)
                  for i in range(1, order + 1)]
    return 1, a, k


# QMF ----------------------------------------------------------------------

QMF_A = (6418, 36982, 57261)
QMF_B = (21333, 49062, 63010)


def sub_sat32(a, b):
    return sat32(a - b)


def scale_diff32(coef, diff, state):
    return wrap32(state + (diff >> 16) * coef + (((diff & 0xFFFF) * coef) >> 16))


def all_pass_qmf(data, c, state):
    n = len(data)

    def section(src, coef, s):
        out = [0] * n
        out[0] = scale_diff32(coef, sub_sat32(src[0], state[s + 1]), state[s])
        for i in range(1, n):
            out[i] = scale_diff32(coef, sub_sat32(src[i], out[i - 1]), src[i - 1])
        state[s] = src[n - 1]
        state[s + 1] = out[n - 1]
        return out

    return section(section(section(data, c[0], 0), c[1], 2), c[2], 4)


def qmf(frames, samples):
    sa, sb, sc, sd = [0] * 6, [0] * 6, [0] * 6, [0] * 6
    result = []
    for f in range(frames):
        x = samples[f * 320:(f + 1) * 320]
        even = [v * 1024 for v in x[0::2]]
        odd = [v * 1024 for v in x[1::2]]
        f1 = all_pass_qmf(odd, QMF_A, sa)
        f2 = all_pass_qmf(even, QMF_B, sb)
        low = [sat16(wrap32(a + b + 1024) >> 11) for a, b in zip(f1, f2)]
        high = [sat16(wrap32(a - b + 1024) >> 11) for a, b in zip(f1, f2)]
        g1 = all_pass_qmf([(l + h) * 1024 for l, h in zip(low, high)], QMF_B, sc)
        g2 = all_pass_qmf([(l - h) * 1024 for l, h in zip(low, high)], QMF_A, sd)
        out = []
        for a, b in zip(g2, g1):
            out += [sat16(wrap32(a + 512) >> 10), sat16(wrap32(b + 512) >> 10)]
        result += low + high + out
    return result


# Resampler stages -------------------------------------------------------------
# The half-band and fractional stages saturate their sums to 32 bits (the
# library does, since full-scale edges would wrap them); values that fit are
# unchanged by that.

CHAIN_A = (3050, 9368, 15063)
CHAIN_B = (821, 6110, 12382)


def shift_round14(d):
    return (d >> 14) + (1 if d < 0 else 0)


def all_pass(x, s, o, c):
    d = (x - s[o + 1] + 8192) >> 14
    t1 = sat32(s[o] + d * c[0])
    s[o] = x
    d = shift_round14(t1 - s[o + 2])
    t0 = sat32(s[o + 1] + d * c[1])
    s[o + 1] = t1
    d = shift_round14(t0 - s[o + 3])
    s[o + 3] = sat32(s[o + 2] + d * c[2])
    s[o + 2] = t0
    return s[o + 3]


def half_offset(v):
    return v * 32768 + 16384


def down_short_to_int(x, s):
    h = len(x) // 2
    out = [all_pass(half_offset(x[2 * i]), s, 0, CHAIN_A) >> 1 for i in range(h)]
    for i in range(h):
        out[i] = sat32(out[i] + (all_pass(half_offset(x[2 * i + 1]), s, 4, CHAIN_B) >> 1))
    return out


def down_int_to_short(x, s):
    h = len(x) // 2
    x = list(x)
    for i in range(h):
        x[2 * i] = all_pass(x[2 * i], s, 0, CHAIN_A) >> 1
    for i in range(h):
        x[2 * i + 1] = all_pass(x[2 * i + 1], s, 4, CHAIN_B) >> 1
    return [sat16(sat32((x[2 * i] + x[2 * i + 1]) >> 15)) for i in range(h)]


def up(x, s, convert, saturate):
    out = [0] * (2 * len(x))
    for i, v in enumerate(x):
        out[2 * i] = all_pass(convert(v), s, 4, CHAIN_B) >> 15
    for i, v in enumerate(x):
        out[2 * i + 1] = all_pass(convert(v), s, 0, CHAIN_A) >> 15
    return [sat16(v) for v in out] if saturate else out


def lowpass(x, s, convert):
    h = len(x) // 2
    out = [0] * (2 * h)
    for i in range(h):
        v = s[12] if i == 0 else convert(x[2 * i - 1])
        out[2 * i] = all_pass(v, s, 0, CHAIN_A) >> 1
    for i in range(h):
        out[2 * i] = (out[2 * i] + (all_pass(convert(x[2 * i]), s, 4, CHAIN_B) >> 1)) >> 15
    for i in range(h):
        out[2 * i + 1] = all_pass(convert(x[2 * i]), s, 8, CHAIN_A) >> 1
    for i in range(h):
        out[2 * i + 1] = (out[2 * i + 1] +
                          (all_pass(convert(x[2 * i + 1]), s, 12, CHAIN_B) >> 1)) >> 15
    return out


F3_2 = ((778, -2050, 1087, 23285, 12903, -3783, 441, 222),
        (222, 441, -3783, 12903, 23285, 1087, -2050, 778))
F4_3 = ((767, -2362, 2434, 24406, 10620, -3838, 721, 90),
        (386, -381, -2646, 19062, 19062, -2646, -381, 386),
        (90, 721, -3838, 10620, 24406, 2434, -2362, 767))
F11_8 = ((117, -669, 2245, -6183, 26267, 13529, -3245, 845, -138),
         (-101, 612, -2283, 8532, 29790, -5138, 1789, -524, 91),
         (50, -292, 1016, -3064, 32010, 3933, -1147, 315, -53),
         (-156, 974, -3863, 18603, 21691, -6246, 2353, -712, 126))
F16_11 = ((127, -712, 2359, -6333, 23456, 16775, -3695, 945, -154),
          (-39, 230, -830, 2785, 32366, -2324, 760, -218, 38),
          (117, -663, 2222, -6133, 26634, 13070, -3174, 831, -137),
          (-77, 457, -1677, 5958, 31175, -4136, 1405, -408, 71),
          (98, -560, 1900, -5406, 29240, 9423, -2480, 663, -110))


def dot(x, at, step, coef):
    return sat32(16384 + sum(c * x[at + j * step] for j, c in enumerate(coef)))


def r3_2(x, blocks):
    out = []
    for b in range(blocks):
        out += [dot(x, 3 * b, 1, F3_2[0]), dot(x, 3 * b + 1, 1, F3_2[1])]
    return out


def r4_3(x, blocks):
    out = []
    for b in range(blocks):
        out += [dot(x, 4 * b + k, 1, F4_3[k]) for k in range(3)]
    return out


def r11_8(x, blocks):
    out = []
    for b in range(blocks):
        i = 11 * b
        o = [0] * 8
        o[0] = sat32(x[i + 3] * 32768 + 16384)
        o[4] = dot(x, i + 5, 1, F11_8[3])
        for p, (first, second) in enumerate(((0, 17), (2, 15), (3, 14))):
            o[1 + p] = dot(x, i + first, 1, F11_8[p])
            o[7 - p] = dot(x, i + second, -1, F11_8[p])
        out += o
    return out


PAIRS_16_11 = ((0, 22), (2, 20), (3, 19), (5, 17), (6, 16))


def r16_11(x, blocks, to_short):
    out = []
    for b in range(blocks):
        i = 16 * b
        o = [0] * 11
        o[0] = sat16(x[i + 3]) if to_short else sat32(x[i + 3] * 32768 + 16384)
        for p, (first, second) in enumerate(PAIRS_16_11):
            a = dot(x, i + first, 1, F16_11[p])
            c = dot(x, i + second, -1, F16_11[p])
            o[1 + p] = sat16(a >> 15) if to_short else a
            o[10 - p] = sat16(c >> 15) if to_short else c
        out += o
    return out


def same(v):
    return v


class Converter:
    def __init__(self, name):
        self.name = name
        self.s = {k: [0] * 16 for k in ("a", "b", "c")}
        self.h = [0] * 8

    def fractional(self, values, stage):
        x = self.h + values
        self.h = values[-8:]
        return stage(x)

    def run(self, x):
        n, s = self.name, self.s
        if n == "48to16":
            y = self.fractional(lowpass(x, s["a"], half_offset), lambda v: r3_2(v, 160))
            return down_int_to_short(y, s["b"])
        if n == "16to48":
            y = self.fractional(up(x, s["a"], half_offset, False), lambda v: r4_3(v, 80))
            return up(y, s["b"], same, True)
        if n == "48to8":
            y = lowpass(down_short_to_int(x, s["a"]), s["b"], same)
            y = self.fractional(y, lambda v: r3_2(v, 80))
            return down_int_to_short(y, s["c"])
        out = []
        if n == "22to16":
            for blk in range(5):
                y = self.fractional(up(x[44 * blk:44 * blk + 44], s["a"], half_offset, False),
                                    lambda v: r11_8(v, 8))
                out += down_int_to_short(y, s["b"])
        elif n == "16to22":
            for blk in range(4):
                y = up(x[40 * blk:40 * blk + 40], s["a"], half_offset, False)
                out += self.fractional(y, lambda v: r16_11(v, 5, True))
        elif n == "22to8":
            for blk in range(2):
                y = self.fractional(lowpass(x[110 * blk:110 * blk + 110], s["a"], half_offset),
                                    lambda v: r11_8(v, 10))
                out += down_int_to_short(y, s["b"])
        elif n == "8to22":
            for blk in range(2):
                y = self.fractional(up(x[40 * blk:40 * blk + 40], s["a"], half_offset, False),
                                    lambda v: r16_11(v, 5, False))
                out += up(y, s["b"], same, True)
        elif n == "down2":
            out = resample_by_2(x, s["a"], down=True)
        elif n == "up2":
            out = resample_by_2(x, s["a"], down=False)
        return out


UPPER = (3284, 24441, 49528)
LOWER = (12199, 37471, 60255)


def chain(x, s, o, c):
    t1 = scale_diff32(c[0], wrap32(x - s[o + 1]), s[o])
    s[o] = x
    t2 = scale_diff32(c[1], wrap32(t1 - s[o + 2]), s[o + 1])
    s[o + 1] = t1
    s[o + 3] = scale_diff32(c[2], wrap32(t2 - s[o + 3]), s[o + 2])
    s[o + 2] = t2
    return s[o + 3]


def resample_by_2(x, s, down):
    out = []
    if down:
        for i in range(len(x) // 2):
            lower = chain(x[2 * i] * 1024, s, 0, LOWER)
            upper = chain(x[2 * i + 1] * 1024, s, 4, UPPER)
            out.append(sat16(wrap32(lower + upper + 1024) >> 11))
    else:
        for v in x:
            out.append(sat16(wrap32(chain(v * 1024, s, 0, UPPER) + 512) >> 10))
            out.append(sat16(wrap32(chain(v * 1024, s, 4, LOWER) + 512) >> 10))
    return out


BLOCK_IN = {"48to16": 480, "16to48": 160, "48to8": 480, "22to16": 220, "16to22": 160,
            "22to8": 220, "8to22": 80, "down2": 160, "up2": 80}


def resample(name, blocks, samples):
    converter = Converter(name)
    size = BLOCK_IN[name]
    out = []
    for b in range(blocks):
        out += converter.run(samples[b * size:(b + 1) * size])
    return out


def answer(words):
    command, args = words[0], words[1:]
    if command == "sqrt":
        return [sqrt(int(args[0]))]
    if command == "div32hilow":
        return [div32hilow(*map(int, args))]
    if command == "levinson":
        order = int(args[0])
        stable, a, k = levinson([int(v) for v in args[1:]], order)
        return [stable] + (a if stable else []) + k
    if command == "qmf":
        return qmf(int(args[0]), [int(v) for v in args[1:]])
    if command == "resample":
        return resample(args[0], int(args[1]), [int(v) for v in args[2:]])
    raise ValueError("unknown command " + command)


def main():
    for line in sys.stdin:
        words = line.split()
        if words:
            print(" ".join(str(v) for v in answer(words)), flush=True)


if __name__ == "__main__":
    main()
