#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_POST_DECODE_VAD_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_POST_DECODE_VAD_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/common_audio/vad/vad_core.h"

namespace webrtc {

// Voice activity detection over NetEq's decoded audio, so that output can be
// marked as active or passive speech and the background noise estimate
// learns from passive audio only. It stops during comfort noise and above
// 16 kHz, and restarts by itself after kVadAutoEnable further updates.
class PostDecodeVad {
 public:
  PostDecodeVad() = default;
  PostDecodeVad(const PostDecodeVad&) = delete;
  PostDecodeVad& operator=(const PostDecodeVad&) = delete;
  virtual ~PostDecodeVad();

  // Creates the detector when needed and starts it; stays disabled when it
  // cannot be created.
  void Enable();
  void Disable();
  // Restarts the detector (mode 0); running only with a detector.
  void Init();
  // Classifies `length` samples in 30, 20 and 10 ms frames.
  void Update(const int16_t* signal, size_t length, AudioDecoder::SpeechType speech_type,
              bool sid_frame, int fs_hz);

  bool enabled() const { return enabled_; }
  bool running() const { return running_; }
  bool active_speech() const { return active_speech_; }

 private:
  static constexpr int kVadMode = 0;
  static constexpr int kVadAutoEnable = 3000;

  // Classifies as many `frame_length` frames as fit; returns the samples used.
  size_t ClassifyFrames(const int16_t* signal, size_t length, size_t frame_length, int fs_hz);

  bool enabled_ = false;
  bool running_ = false;
  bool active_speech_ = true;
  int sid_interval_counter_ = 0;
  VadInstance* vad_instance_ = nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_POST_DECODE_VAD_H_
