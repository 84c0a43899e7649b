/*
 * Wraps the block encoder in a create, init, encode and free interface that reports bad arguments
 * as -1.
 */
#include <string.h>

#include <new>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_encoder.h"

// The new instance is ready for 30 ms frames without a call to WebRtcIlbcfix_EncoderInit. On
// failed allocation *instance is null.
int16_t WebRtcIlbcfix_EncoderCreate(IlbcEncoderInstance** instance) {
  *instance = new (std::nothrow) IlbcEncoder;
  if (*instance == nullptr) return -1;
  webrtc::SigProcInit();
  WebRtcIlbcfix_EncoderInitMode(*instance, kIlbcMode30Ms);
  return 0;
}

int16_t WebRtcIlbcfix_EncoderFree(IlbcEncoderInstance* instance) {
  delete instance;
  return 0;
}

int16_t WebRtcIlbcfix_EncoderInit(IlbcEncoderInstance* instance, int16_t frame_ms) {
  const IlbcFrameMode* mode = IlbcFrameModeFor(frame_ms);
  // Rejected before the state is touched, so the old mode and history stay in use.
  if (mode == nullptr) return -1;
  WebRtcIlbcfix_EncoderInitMode(instance, *mode);
  return 0;
}

int WebRtcIlbcfix_Encode(IlbcEncoderInstance* instance, const int16_t* samples, size_t count,
                         uint8_t* encoded) {
  const IlbcFrameMode& mode = instance->frame;
  // Takes one to three whole frames: 480 samples at 20 ms give 3 * 38 = 114 bytes, while 400 are
  // refused before anything is written.
  if (count == 0 || count % mode.blockl != 0 || count / mode.blockl > 3) return -1;
  const size_t frames = count / mode.blockl;
  for (size_t f = 0; f < frames; ++f) {
    uint16_t words[kIlbcMaxFrameWords];
    WebRtcIlbcfix_EncodeImpl(words, samples + f * mode.blockl, instance);
    memcpy(encoded + f * mode.no_of_bytes, words, mode.no_of_bytes);
  }
  return static_cast<int>(frames * mode.no_of_bytes);
}
