#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_TRANSIENT_DETECTOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_TRANSIENT_DETECTOR_H_

#include <stddef.h>

#include <memory>

#include "webrtc/modules/audio_processing/transient/sliding_moments.h"
#include "webrtc/modules/audio_processing/transient/wavelet_packet_tree.h"

namespace webrtc {

// How strongly each 10 ms chunk holds a transient (a key click), in [0, 1]:
// eight wavelet packet sub-bands compared with their moments over the last
// 30 ms, held for 30 ms, optionally weighted by a keyboard reference's
// energy rise.
class TransientDetector {
 public:
  static constexpr int kLeaves = 8;

  // The rate is 8000, 16000, 32000 or 48000 Hz.
  explicit TransientDetector(int sample_rate_hz);
  TransientDetector(const TransientDetector&) = delete;
  TransientDetector& operator=(const TransientDetector&) = delete;

  // The detection value of one chunk, or -1 when its length is wrong.
  // `reference` may be null.
  float Detect(const float* data, size_t length, const float* reference,
               size_t reference_length);
  // Whether the last Detect used the reference.
  bool UsesReference() const { return uses_reference_; }

 private:
  float ReferenceWeight(const float* reference, size_t length);

  const size_t chunk_samples_;
  WaveletPacketTree tree_;
  const size_t leaf_length_;
  std::unique_ptr<SlidingMoments> moments_[kLeaves];
  std::unique_ptr<float[]> first_moments_;
  std::unique_ptr<float[]> second_moments_;
  float last_first_moment_[kLeaves] = {};
  float last_second_moment_[kLeaves] = {};
  float previous_results_[3] = {};  // oldest first
  int startup_chunks_left_ = 3;
  float reference_energy_ = 1.f;
  bool uses_reference_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_TRANSIENT_DETECTOR_H_
