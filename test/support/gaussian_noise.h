#ifndef TEST_SUPPORT_GAUSSIAN_NOISE_H_
#define TEST_SUPPORT_GAUSSIAN_NOISE_H_

#include <stddef.h>

#include <vector>

namespace kiv_test {

// Zero-mean Gaussian samples of the given RMS, the same for the same seed.
std::vector<float> GaussianNoise(size_t length, float rms, unsigned seed);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_GAUSSIAN_NOISE_H_
