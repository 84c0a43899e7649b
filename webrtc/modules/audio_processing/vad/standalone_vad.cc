#include "webrtc/modules/audio_processing/vad/standalone_vad.h"

#include <string.h>

namespace webrtc {
namespace {
constexpr int kAggressiveness = 3;
}  // namespace

std::unique_ptr<StandaloneVad> StandaloneVad::Create() {
  VadInstance* vad = VadCreate();
  if (!vad) return nullptr;
  if (WebRtcVad_Init(vad) != 0 || WebRtcVad_set_mode(vad, kAggressiveness) != 0) {
    VadFree(vad);
    return nullptr;
  }
  return std::unique_ptr<StandaloneVad>(new StandaloneVad(vad));
}

StandaloneVad::StandaloneVad(VadInstance* vad) : vad_(vad) {}

StandaloneVad::~StandaloneVad() { VadFree(vad_); }

int StandaloneVad::AddAudio(const int16_t* data, size_t length) {
  if (length != kFrame) return -1;
  if (buffered_ > kCapacity - kFrame) buffered_ = 0;
  memcpy(buffer_ + buffered_, data, kFrame * sizeof(int16_t));
  buffered_ += kFrame;
  return 0;
}

int StandaloneVad::GetActivity(double* p, size_t length_p) {
  if (buffered_ == 0) return -1;
  const size_t frames = buffered_ / kFrame;
  if (frames > length_p) return -1;
  const int activity = VadProcess(vad_, 16000, buffer_, buffered_);
  if (activity < 0) return -1;
  const double probability = activity == 0 ? 0.01 : 0.5;
  for (size_t i = 0; i < frames; ++i) p[i] = probability;
  buffered_ = 0;
  return activity;
}

}  // namespace webrtc
