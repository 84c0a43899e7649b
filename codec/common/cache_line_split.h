#ifndef CODEC_COMMON_CACHE_LINE_SPLIT_H_
#define CODEC_COMMON_CACHE_LINE_SPLIT_H_

// When the line-aware multi-candidate SADs read a candidate from aligned
// addresses: only its first row's offset in a 64-byte line is examined.

#include <stdint.h>

namespace wels {
// Internal linkage: files built for different instruction sets each keep
// their own copy, so that a form never calls another set's out-of-line one.
namespace {

// An 8-sample row starting at offsets 57..63 crosses its line.
inline bool SplitsLine8(const uint8_t* row) {
  return (reinterpret_cast<uintptr_t>(row) & 63) > 56;
}

// 16-sample rows at offsets 49..55 and 57..63; offset 56 (8 modulo 16, never
// realigned) is not counted although its row ends in the next line.
inline bool SplitsLine16(const uint8_t* row) {
  return (reinterpret_cast<uintptr_t>(row) & 0x37) > 0x30;
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_CACHE_LINE_SPLIT_H_
