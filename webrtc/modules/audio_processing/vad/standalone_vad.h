#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_STANDALONE_VAD_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_STANDALONE_VAD_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/vad/vad_core.h"

namespace webrtc {

// Buffers up to three 10 ms frames of 16 kHz audio for the GMM detector in
// its most aggressive mode and answers one decision for all of them.
class StandaloneVad {
 public:
  // None when the detector cannot be set up.
  static std::unique_ptr<StandaloneVad> Create();
  ~StandaloneVad();
  StandaloneVad(const StandaloneVad&) = delete;
  StandaloneVad& operator=(const StandaloneVad&) = delete;

  // 0, or -1 for a frame that is not 160 samples. A full buffer starts over.
  int AddAudio(const int16_t* data, size_t length);
  // Writes 0.5 (speech) or 0.01 per buffered frame and empties the buffer;
  // the detector's decision, or -1 when nothing is buffered, p has too few
  // places, or the detector fails (the buffer is kept).
  int GetActivity(double* p, size_t length_p);

 private:
  static constexpr size_t kFrame = 160;
  static constexpr size_t kCapacity = 3 * kFrame;
  explicit StandaloneVad(VadInstance* vad);

  VadInstance* const vad_;
  int16_t buffer_[kCapacity];
  size_t buffered_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_STANDALONE_VAD_H_
