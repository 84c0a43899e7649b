#include "webrtc/common_audio/vad/vad_internal.h"

namespace webrtc {

namespace {

constexpr int16_t kSlotLifetime = 100;
constexpr int16_t kEmptyValue = 10000;
constexpr int16_t kEmptyAge = 101;
constexpr int16_t kSmoothingDown = 6553;
constexpr int16_t kSmoothingUp = 32439;
constexpr int16_t kInitialMinimum = 1600;

}  // namespace

int16_t VadFindMinimum(VadInstance* self, int16_t feature, int channel) {
  int16_t* age = &self->index_vector[channel * kVadMinimumSlots];
  int16_t* value = &self->low_value_vector[channel * kVadMinimumSlots];

  // Age the slots; one that reached its lifetime leaves, and the entry moved
  // into its place is not aged in this call.
  for (int i = 0; i < kVadMinimumSlots; ++i) {
    if (age[i] != kSlotLifetime) {
      ++age[i];
      continue;
    }
    for (int j = i; j < kVadMinimumSlots - 1; ++j) {
      value[j] = value[j + 1];
      age[j] = age[j + 1];
    }
    value[kVadMinimumSlots - 1] = kEmptyValue;
    age[kVadMinimumSlots - 1] = kEmptyAge;
  }

  // Insert a value smaller than the largest kept, behind equal ones.
  if (feature < value[kVadMinimumSlots - 1]) {
    int position = 0;
    for (int step = kVadMinimumSlots / 2; step > 0; step /= 2) {
      if (!(feature < value[position + step - 1]))
        position += step;
    }
    for (int j = kVadMinimumSlots - 1; j > position; --j) {
      value[j] = value[j - 1];
      age[j] = age[j - 1];
    }
    value[position] = feature;
    age[position] = 1;
  }

  int16_t median = kInitialMinimum;
  if (self->frame_counter > 2)
    median = value[2];
  else if (self->frame_counter > 0)
    median = value[0];

  int32_t alpha = 0;
  int16_t& mean = self->mean_value[channel];
  if (self->frame_counter > 0)
    alpha = median < mean ? kSmoothingDown : kSmoothingUp;
  const int32_t smoothed = (alpha + 1) * mean + (32767 - alpha) * median + 16384;
  mean = static_cast<int16_t>(smoothed >> 15);
  return mean;
}

}  // namespace webrtc
