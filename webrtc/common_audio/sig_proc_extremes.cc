/*
 * Finds the largest, smallest and largest absolute values of sample arrays, and the position of
 * the maximum, in one scalar pass each. Each search starts from the value that can't win against a
 * real sample, so an empty array returns that start value. The SSE2 forms depend on this when they
 * pass their possibly empty tail to the 16-bit functions here.
 */
#include "webrtc/common_audio/sig_proc_extremes.h"

#include <stdlib.h>

namespace webrtc {

int16_t SigProcMaxAbsValue16C(const int16_t* vector, size_t length) {
  int32_t maximum = 0;
  for (size_t i = 0; i < length; ++i) {
    const int32_t magnitude = abs(static_cast<int32_t>(vector[i]));
    if (magnitude > maximum)
      maximum = magnitude;
  }
  // -32768 counts as 32767.
  return static_cast<int16_t>(maximum > 32767 ? 32767 : maximum);
}

int32_t SigProcMaxAbsValue32C(const int32_t* vector, size_t length) {
  uint32_t maximum = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint32_t v = static_cast<uint32_t>(vector[i]);
    // Negating in unsigned arithmetic is defined for INT32_MIN too: it gives 0x80000000, which the
    // return clamps to 0x7FFFFFFF.
    const uint32_t magnitude = vector[i] < 0 ? 0u - v : v;
    if (magnitude > maximum)
      maximum = magnitude;
  }
  return static_cast<int32_t>(maximum > 0x7FFFFFFFu ? 0x7FFFFFFFu : maximum);
}

int16_t SigProcMaxValue16C(const int16_t* vector, size_t length) {
  int16_t maximum = -32768;
  for (size_t i = 0; i < length; ++i)
    maximum = vector[i] > maximum ? vector[i] : maximum;
  return maximum;
}

int32_t SigProcMaxValue32C(const int32_t* vector, size_t length) {
  int32_t maximum = INT32_MIN;
  for (size_t i = 0; i < length; ++i)
    maximum = vector[i] > maximum ? vector[i] : maximum;
  return maximum;
}

int16_t SigProcMinValue16C(const int16_t* vector, size_t length) {
  int16_t minimum = 32767;
  for (size_t i = 0; i < length; ++i)
    minimum = vector[i] < minimum ? vector[i] : minimum;
  return minimum;
}

int32_t SigProcMinValue32C(const int32_t* vector, size_t length) {
  int32_t minimum = INT32_MAX;
  for (size_t i = 0; i < length; ++i)
    minimum = vector[i] < minimum ? vector[i] : minimum;
  return minimum;
}

namespace {

template <typename T>
size_t FirstMaxIndex(const T* vector, size_t length) {
  size_t index = 0;
  for (size_t i = 1; i < length; ++i) {
    // The strict comparison keeps the earliest of equal values: {3, 7, 7} gives 1. Starting at
    // index 1 means that lengths 0 and 1 both skip the loop and return 0.
    if (vector[i] > vector[index])
      index = i;
  }
  return index;
}

}  // namespace

size_t SigProcMaxIndex16(const int16_t* vector, size_t length) {
  return FirstMaxIndex(vector, length);
}

size_t SigProcMaxIndex32(const int32_t* vector, size_t length) {
  return FirstMaxIndex(vector, length);
}

}  // namespace webrtc
