/*
 * Measures 16-bit test audio and transforms it in double precision, using free functions that
 * share no state. Levels, SNR and echo reduction come from plain sums of squares, while the
 * spectrum and the convolution go through one in-place FFT, and band energy is summed from that
 * spectrum. The plain DFT takes any length at quadratic cost, whereas the FFT needs a power of
 * two. Digital silence gives a level of -200 dB and an exact match an SNR of 200, so both stay
 * finite in comparisons.
 */
#include "test/support/audio_measure.h"

#include <math.h>

#include <algorithm>

namespace kiv_test {

std::vector<std::complex<double>> Dft(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (size_t j = 0; j < n; ++j) {
      // The exponent repeats every n steps, so j·k is reduced first to keep the angle within one
      // turn, where cos and sin are most accurate. With n = 8 and j = k = 7, 49 becomes 1.
      const double angle = -2 * M_PI * static_cast<double>((j * k) % n) / static_cast<double>(n);
      sum += x[j] * std::complex<double>(cos(angle), sin(angle));
    }
    out[k] = sum;
  }
  return out;
}

double Rms(const int16_t* samples, size_t length) {
  if (length == 0)
    return 0;
  double sum = 0;
  for (size_t i = 0; i < length; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return sqrt(sum / static_cast<double>(length));
}

double RmsDbfs(const int16_t* samples, size_t length) {
  const double rms = Rms(samples, length);
  // A constant 16384 gives 20·log10(0.5), about -6 dB; a full-scale sine reads about -3 dB, since
  // RMS and not peak is measured.
  return rms == 0 ? -200 : 20 * log10(rms / 32768.0);
}

double ToneAmplitude(const int16_t* samples, size_t length, int sample_rate,
                     double frequency_hz) {
  std::complex<double> sum = 0;
  for (size_t j = 0; j < length; ++j) {
    const double angle = -2 * M_PI * frequency_hz * static_cast<double>(j) / sample_rate;
    sum += static_cast<double>(samples[j]) * std::complex<double>(cos(angle), sin(angle));
  }
  // A real sinusoid puts half its amplitude at the negative frequency, hence the factor 2. The
  // result is exact over whole periods, such as multiples of 16 samples for 1000 Hz at 16000 Hz.
  // The length must not be 0.
  return 2 * std::abs(sum) / static_cast<double>(length);
}

namespace {

// In-place radix-2 complex FFT in double precision (n a power of two).
void Fft(std::vector<std::complex<double>>* data) {
  std::vector<std::complex<double>>& a = *data;
  const size_t n = a.size();
  // Bit-reversal reordering: j counts with its carry running from the top bit downwards, so for n
  // = 8 it goes 4, 2, 6, 1, 5, 3, 7 as i goes from 1 to 7.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    // Each pair is swapped only on its first visit; a second swap would undo it.
    if (i < j)
      std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len/2 points into one of len points, which works
  // only on the reordered data.
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w(cos(angle * k), sin(angle * k));
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> PowerSpectrum(const int16_t* samples, size_t length, size_t fft_size) {
  // For real input the bins above fft_size/2 mirror those below, so they are not kept.
  std::vector<double> power(fft_size / 2 + 1, 0.0);
  std::vector<std::complex<double>> block(fft_size);
  // Blocks advance by half their size, and a tail too short for a block is ignored: 8192 samples
  // with 4096 points give three blocks. Input shorter than one block gives all zeros. Powers add
  // up over the blocks, so longer input gives larger values.
  for (size_t start = 0; start + fft_size <= length; start += fft_size / 2) {
    for (size_t j = 0; j < fft_size; ++j) {
      // Dividing by fft_size and not fft_size - 1 makes two windows half a block apart add up to
      // exactly 1.
      const double window = 0.5 - 0.5 * cos(2 * M_PI * static_cast<double>(j) / fft_size);
      block[j] = window * samples[start + j];
    }
    Fft(&block);
    for (size_t k = 0; k < power.size(); ++k)
      power[k] += std::norm(block[k]);
  }
  return power;
}

double BandEnergyDb(const int16_t* samples, size_t length, int sample_rate, double low_hz,
                    double high_hz) {
  constexpr size_t kFftSize = 4096;
  const std::vector<double> power = PowerSpectrum(samples, length, kFftSize);
  const double bin_hz = static_cast<double>(sample_rate) / kFftSize;
  double energy = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz;
    // The upper edge is excluded so that adjoining bands share no bin. At 16000 Hz a bin is
    // 3.90625 Hz wide, and the band 1000 to 1100 takes bins 256 to 281.
    if (f >= low_hz && f < high_hz)
      energy += power[k];
  }
  return energy == 0 ? -200 : 10 * log10(energy);
}

double SnrDb(const int16_t* reference, const int16_t* test, size_t length) {
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i < length; ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    const double d = static_cast<double>(test[i]) - reference[i];
    noise += d * d;
  }
  if (noise == 0)
    return 200;
  return 10 * log10(signal / noise);
}

}  // namespace kiv_test

namespace kiv_test {

std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& h) {
  if (x.empty() || h.empty())
    return {};
  const size_t length = x.size() + h.size() - 1;
  size_t n = 1;
  // The FFT product is a circular convolution; padding to at least the full length keeps the tail
  // from wrapping onto the start. Sizes 3 and 4 give length 6 and n = 8.
  while (n < length)
    n <<= 1;
  std::vector<std::complex<double>> a(n), b(n);
  for (size_t i = 0; i < x.size(); ++i)
    a[i] = x[i];
  for (size_t i = 0; i < h.size(); ++i)
    b[i] = h[i];
  Fft(&a);
  Fft(&b);
  // The inverse as the forward transform of the conjugate.
  for (size_t k = 0; k < n; ++k)
    a[k] = std::conj(a[k] * b[k]);
  Fft(&a);
  std::vector<double> y(length);
  // Only the real part is read, so the closing conjugation can be left out; the division by n is
  // needed because Fft does not scale.
  for (size_t i = 0; i < length; ++i)
    y[i] = a[i].real() / static_cast<double>(n);
  return y;
}

std::vector<double> ErlePerSecond(const int16_t* near, const int16_t* out, size_t length,
                                  int sample_rate, double skip_seconds) {
  std::vector<double> erle;
  const size_t second = static_cast<size_t>(sample_rate);
  // Only whole seconds count: at 16000 Hz, skipping 0.5 s of 40000 samples gives two values,
  // starting at 8000 and 24000.
  for (size_t start = static_cast<size_t>(skip_seconds * sample_rate); start + second <= length;
       start += second) {
    double near_energy = 0;
    double out_energy = 0;
    for (size_t i = start; i < start + second; ++i) {
      near_energy += static_cast<double>(near[i]) * near[i];
      out_energy += static_cast<double>(out[i]) * out[i];
    }
    erle.push_back(out_energy == 0 ? 200 : 10 * log10(near_energy / out_energy));
  }
  return erle;
}

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: {1, 2,
// 3, 10} gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace kiv_test
