#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_ALL_PASS_SECTION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_ALL_PASS_SECTION_H_

namespace webrtc {

// One first-order all-pass section with its persistent state.
template <typename T>
inline T AllPassSection(T in, T factor, T* state) {
  const T out = *state + factor * in;
  *state = in - factor * out;
  return out;
}

// The two half-band chains of the band split and the decimator.
constexpr double kOddChainFactors[2] = {0.0347, 0.3826};
constexpr double kEvenChainFactors[2] = {0.1544, 0.744};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_ALL_PASS_SECTION_H_
