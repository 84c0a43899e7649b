/*
 * Mixes two PCM chunks by saturating addition, so 30000 + 10000 gives 32767 rather than wrapping;
 * an odd last byte is not written.
 */
#include "ua/recorder/chunk_mix.h"

#include <string.h>

#include <algorithm>

void MixChunk(const uint8_t* capture, const uint8_t* render, size_t bytes, uint8_t* out) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    int16_t a;
    int16_t b;
    memcpy(&a, capture + i, 2);
    memcpy(&b, render + i, 2);
    const auto sum = static_cast<int16_t>(std::min(32767, std::max(-32768, int{a} + int{b})));
    memcpy(out + i, &sum, 2);
  }
}
