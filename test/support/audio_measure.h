#ifndef TEST_SUPPORT_AUDIO_MEASURE_H_
#define TEST_SUPPORT_AUDIO_MEASURE_H_

#include <stddef.h>
#include <stdint.h>

#include <complex>
#include <vector>

namespace kiv_test {

// Measurements of test audio in double precision, independent of the
// library's transforms so that they can check them.

// The DFT X[k] = sum of x[j]·e^(-2πijk/n) for k < n.
std::vector<std::complex<double>> Dft(const std::vector<double>& x);
// Root mean square of the samples (0 for none).
double Rms(const int16_t* samples, size_t length);
// RMS in dB relative to 32768 (digital silence gives -200).
double RmsDbfs(const int16_t* samples, size_t length);
// Amplitude of the sinusoid at frequency_hz (one DFT bin, any frequency).
double ToneAmplitude(const int16_t* samples, size_t length, int sample_rate,
                     double frequency_hz);
// Averaged periodogram: the power of Hann-windowed fft_size-point blocks
// (half overlapping, fft_size a power of two) for bins 0..fft_size/2.
std::vector<double> PowerSpectrum(const int16_t* samples, size_t length, size_t fft_size);
// Energy in dB of the band [low_hz, high_hz) of the 4096-point periodogram.
double BandEnergyDb(const int16_t* samples, size_t length, int sample_rate, double low_hz,
                    double high_hz);
// 10·log10(energy of reference / energy of (test - reference)); 200 when equal.
double SnrDb(const int16_t* reference, const int16_t* test, size_t length);
// The linear convolution of x and h (length |x| + |h| - 1), by FFT.
std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& h);
// Echo return loss enhancement 10·log10(Σnear² / Σout²) of each whole
// second from skip_seconds on (out silent: 200).
std::vector<double> ErlePerSecond(const int16_t* near, const int16_t* out, size_t length,
                                  int sample_rate, double skip_seconds);
// The median of the values (0 for none).
double Median(std::vector<double> values);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_AUDIO_MEASURE_H_
