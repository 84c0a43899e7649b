#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_BAND_SPLITTER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_BAND_SPLITTER_H_

namespace webrtc {

// Reduces 30 ms of 16 kHz audio to its lower half band at 8 kHz: a
// high-pass, then two all-pass chains over the odd and the even samples.
// Single precision, as the pitch analysis expects its input.
class BandSplitter {
 public:
  static constexpr int kInput = 480;
  static constexpr int kOutput = 240;

  BandSplitter() = default;
  void Split(const float* in, double* lower);

 private:
  float high_pass_[2] = {};
  float odd_chain_[2] = {};
  float even_chain_[2] = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_BAND_SPLITTER_H_
