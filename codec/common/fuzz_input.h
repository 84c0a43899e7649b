#ifndef CODEC_COMMON_FUZZ_INPUT_H_
#define CODEC_COMMON_FUZZ_INPUT_H_

// What the codec's kernel fuzzers share: their reader of the fuzzer's bytes
// and the feature words whose tables they fill.

#include <stddef.h>
#include <stdint.h>

#include "codec/common/cpu_features.h"

namespace wels {

// Reads the fuzzer's bytes; zeros once they run out.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  int16_t Int16() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Word `index` of kFuzzWordCount: the portable word 0, each older level the
// host has (MMX forms alone, then SSE2, SSSE3, SSE4.2 over them), then the
// host's own word.
constexpr uint32_t kFuzzWordCount = 6;
inline uint32_t FuzzWord(uint32_t host, uint32_t index) {
  constexpr uint32_t kMmx = CPU_FEATURE_MMXEX | CPU_FEATURE_SSE;
  constexpr uint32_t kSse2 = kMmx | CPU_FEATURE_SSE2;
  static const uint32_t kWords[kFuzzWordCount - 1] = {0, kMmx, kSse2, kSse2 | CPU_FEATURE_SSSE3,
                                                      kSse2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE42};
  return index < kFuzzWordCount - 1 ? (kWords[index] & host) : host;
}

}  // namespace wels

#endif  // CODEC_COMMON_FUZZ_INPUT_H_
