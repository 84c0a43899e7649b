#!/usr/bin/python3
"""Prints the decomposition filters of the Daubechies wavelet with 8 vanishing
moments (16 taps) as a C++ header, derived by spectral factorisation:
|Q(e^iw)|^2 = sum_{k<p} C(p-1+k, k) y^k with y = sin^2(w/2); the roots of Q
inside the unit circle give the minimum-phase scaling filter
h(z) = ((1 + z^-1)/2)^p Q(z), normalised to sum sqrt(2). The low-pass
decomposition filter is h reversed; the high-pass one is its alternating flip.

Usage: tools/make-db8-taps.py > webrtc/modules/audio_processing/transient/wavelet_filters.h
"""
from math import comb, sqrt

import numpy as np

P = 8


def scaling_filter(p):
    # P(y) coefficients, highest power first for numpy.roots.
    poly_y = [comb(p - 1 + k, k) for k in range(p)][::-1]
    zeros = []
    for y in np.roots(poly_y):
        # y = (2 - z - 1/z) / 4  ->  z^2 - (2 - 4y) z + 1 = 0
        pair = np.roots([1.0, -(2.0 - 4.0 * y), 1.0])
        zeros.append(pair[np.argmin(np.abs(pair))])
    q = np.real(np.poly(zeros))
    binomial = np.array([comb(p, k) for k in range(p + 1)], dtype=float)
    h = np.convolve(binomial, q)
    return h * sqrt(2.0) / h.sum()


def main():
    h = scaling_filter(P)
    low = h[::-1]
    n = len(low)
    high = [(-1) ** (i + 1) * low[n - 1 - i] for i in range(n)]

    def row(values):
        return ",\n".join("    %.9gf" % v for v in values)

    print("""// Made by tools/make-db8-taps.py: the decomposition filters of the
// Daubechies wavelet with 8 vanishing moments, by spectral factorisation.
#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_FILTERS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_FILTERS_H_

#include <stddef.h>

namespace webrtc {

constexpr size_t kDaubechies8Taps = %d;

constexpr float kDaubechies8LowPass[kDaubechies8Taps] = {
%s};

constexpr float kDaubechies8HighPass[kDaubechies8Taps] = {
%s};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_FILTERS_H_""" % (n, row(low), row(high)))


if __name__ == "__main__":
    main()
