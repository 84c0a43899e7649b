// Any samples, rate and lag bound: the tracker stays inside the samples and
// answers -1 or a frequency of the lag it stored into the bound.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "test/support/fuzz_reader.h"
#include "ua/test/avsync_verifier/avsync_verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv_test::FuzzReader reader(data, size);
  const auto rate = reader.Value<int32_t>() % 200000;
  const int bound_in = reader.Value<int32_t>();
  // Exactly as many samples as claimed, so that a read past them is seen.
  std::vector<int16_t> samples;
  while (!reader.empty() && samples.size() < 4096) samples.push_back(reader.Value<int16_t>());
  int bound = bound_in;
  const int result =
      AvsyncVerifier::TrackAudioBaseFrequency(samples.data(), samples.size(), rate, &bound);
  if (result == -1) {
    if (bound != bound_in) abort();
  } else if (bound < 1 || bound >= bound_in || result != (rate / bound + 5) / 10 * 10) {
    abort();
  }
  return 0;
}
