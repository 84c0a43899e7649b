#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_FRAME_MODE_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_FRAME_MODE_H_

#include <stddef.h>
#include <stdint.h>

// The sizes of one iLBC frame, identical for encoder and decoder.
struct IlbcFrameMode {
  int16_t mode;            // frame length in ms: 20 or 30
  size_t blockl;           // samples per frame
  size_t nsub;             // 40-sample subframes
  size_t nasub;            // subframes outside the 80-sample start block
  size_t no_of_bytes;      // bytes per frame
  size_t no_of_words;      // 16-bit words per frame
  int16_t lpc_n;           // LPC sets per frame
  size_t state_short_len;  // start-state samples
};

constexpr IlbcFrameMode kIlbcMode20Ms = {20, 160, 4, 2, 38, 19, 1, 57};
constexpr IlbcFrameMode kIlbcMode30Ms = {30, 240, 6, 4, 50, 25, 2, 58};

constexpr int kIlbcSampleRateHz = 8000;
constexpr size_t kIlbcSubframeLength = 40;
constexpr size_t kIlbcStateLength = 80;
constexpr size_t kIlbcLpcOrder = 10;
constexpr size_t kIlbcMaxBlockLength = 240;
constexpr size_t kIlbcMaxSubframes = 6;
constexpr size_t kIlbcMaxLsfSets = 2;
constexpr size_t kIlbcMaxCbIndices = 15;  // three stages for each of up to five targets
constexpr size_t kIlbcMaxStateSamples = 58;
constexpr size_t kIlbcMaxFrameWords = 25;

// The mode of a frame length of 20 or 30 ms; none for any other length.
const IlbcFrameMode* IlbcFrameModeFor(int frame_ms);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_FRAME_MODE_H_
