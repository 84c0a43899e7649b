#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_MERGE_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_MERGE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"

namespace webrtc {

// Joins newly decoded audio to concealment when a packet arrives after an
// expansion: finds by correlation at 4 kHz where the new audio fits the
// expanded signal best, lowers the new audio's gain when it is louder, and
// cross-fades into it. Unplayed history is replaced by the merged signal.
class Merge {
 public:
  Merge(int fs_hz, size_t num_channels, Expand* expand, SyncBuffer* sync_buffer);
  Merge(const Merge&) = delete;
  Merge& operator=(const Merge&) = delete;
  virtual ~Merge();

  // Merges `input_length` interleaved samples into `output` (empty on
  // entry); `mute_factors` (one Q14 value per channel) are read and
  // updated. Returns the samples per channel added beyond the unplayed
  // history taken.
  virtual size_t Process(const int16_t* input, size_t input_length, int16_t* mute_factors,
                         AudioMultiVector* output);
  // Decoded samples (all channels) wanted before merging: 10 ms.
  virtual size_t RequiredFutureSamples();

 private:
  static constexpr size_t kMaxCorrelationLength = 60;
  static constexpr size_t kMaxSampleRate = 48000;
  static constexpr size_t kExpandDownsampLength = 100;
  static constexpr size_t kInputDownsampLength = 40;
  static constexpr size_t kMaxOldLength = 210 * kMaxSampleRate / 8000;

  // Prepares `expanded_`; returns its required length and writes the
  // unplayed length taken and the expansion period.
  size_t GetExpandedSignal(size_t* old_length, size_t* expand_period);
  // Q14 gain that brings louder new audio to the expanded level.
  int16_t SignalScaling(const int16_t* input, size_t input_length,
                        const int16_t* expanded_signal) const;
  void Downsample(const int16_t* input, size_t input_length, const int16_t* expanded_signal,
                  size_t expanded_length);
  size_t CorrelateAndPeakSearch(size_t start_position, size_t input_length,
                                size_t expand_period) const;

  const int fs_hz_;
  const size_t num_channels_;
  const int fs_mult_;
  const size_t timestamps_per_call_;
  Expand* const expand_;
  SyncBuffer* const sync_buffer_;
  int16_t expanded_downsampled_[kExpandDownsampLength] = {};
  int16_t input_downsampled_[kInputDownsampLength] = {};
  AudioMultiVector expanded_;
  AudioMultiVector expansion_;
  AudioMultiVector input_vector_;
  std::vector<int16_t> input_channel_;
  std::vector<int16_t> expanded_channel_;
  std::vector<int16_t> temp_data_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_MERGE_H_
