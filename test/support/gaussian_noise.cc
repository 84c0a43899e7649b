/*
 * Seeds a new Mersenne Twister on each call; at zero mean, the RMS equals the standard deviation.
 */
#include "test/support/gaussian_noise.h"

#include <random>

namespace kiv_test {

std::vector<float> GaussianNoise(size_t length, float rms, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.f, rms);
  std::vector<float> samples(length);
  for (float& s : samples) s = normal(generator);
  return samples;
}

}  // namespace kiv_test
