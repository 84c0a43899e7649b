/*
 * Runs a voice detector over decoded audio and keeps the verdict in active_speech_. Enable creates
 * the detector on first use, and Disable keeps it for reuse until the destructor frees it. Update
 * decides whether the detector may run, then splits the signal into frames.
 */
#include "webrtc/modules/audio_coding/neteq/post_decode_vad.h"

namespace webrtc {

PostDecodeVad::~PostDecodeVad() {
  VadFree(vad_instance_);
}

void PostDecodeVad::Enable() {
  if (!vad_instance_) {
    vad_instance_ = VadCreate();
    if (!vad_instance_) {
      enabled_ = false;
      return;
    }
  }
  Init();
  enabled_ = true;
}

void PostDecodeVad::Disable() {
  enabled_ = false;
  running_ = false;
}

void PostDecodeVad::Init() {
  running_ = false;
  if (vad_instance_) {
    WebRtcVad_Init(vad_instance_);
    WebRtcVad_set_mode(vad_instance_, kVadMode);
    running_ = true;
  }
}

void PostDecodeVad::Update(const int16_t* signal, size_t length,
                           AudioDecoder::SpeechType speech_type, bool sid_frame, int fs_hz) {
  if (!vad_instance_ || !enabled_)
    return;
  // While stopped, audio is reported as active speech.
  if (speech_type == AudioDecoder::kComfortNoise || sid_frame || fs_hz > 16000) {
    running_ = false;
    active_speech_ = true;
    sid_interval_counter_ = 0;
  } else if (!running_) {
    ++sid_interval_counter_;
  }
  if (sid_interval_counter_ >= kVadAutoEnable)
    Init();
  if (length == 0 || !running_)
    return;
  // ClassifyFrames can only raise this flag, so one active frame marks the whole block.
  active_speech_ = false;
  // Longest frames go first. At 16 kHz, 800 samples make one frame of 480 and one of 320; a rest
  // under 10 ms is not classified.
  size_t used = ClassifyFrames(signal, length, static_cast<size_t>(fs_hz * 30 / 1000), fs_hz);
  used += ClassifyFrames(signal + used, length - used, static_cast<size_t>(fs_hz / 50), fs_hz);
  ClassifyFrames(signal + used, length - used, static_cast<size_t>(fs_hz / 100), fs_hz);
}

size_t PostDecodeVad::ClassifyFrames(const int16_t* signal, size_t length, size_t frame_length,
                                     int fs_hz) {
  size_t used = 0;
  // A zero frame length would otherwise loop forever.
  while (frame_length > 0 && length - used >= frame_length) {
    if (VadProcess(vad_instance_, fs_hz, signal + used, frame_length) == 1)
      active_speech_ = true;
    used += frame_length;
  }
  return used;
}

}  // namespace webrtc
