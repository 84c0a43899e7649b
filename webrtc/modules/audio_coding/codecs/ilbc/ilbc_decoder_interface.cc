/*
 * The C-style entry points of the decoder: they create, reset and free an instance and split a
 * payload into frames for WebRtcIlbcfix_DecodeImpl. The payload length alone selects the frame
 * mode. An instance must be initialised between creation and the first decode, which reads its
 * current mode.
 */
#include <string.h>

#include <initializer_list>
#include <new>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

namespace {

// The mode whose payloads of one, two or three frames have `length` bytes.
const IlbcFrameMode* ModeOfLength(size_t length) {
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    // Multiples of 38 up to 114 and of 50 up to 150 share no value, so the order of the modes does
    // not matter.
    if (length != 0 && length % mode->no_of_bytes == 0 && length / mode->no_of_bytes <= 3) {
      return mode;
    }
  }
  return nullptr;
}

}  // namespace

int16_t WebRtcIlbcfix_DecoderCreate(IlbcDecoderInstance** instance) {
  *instance = new (std::nothrow) IlbcDecoder;
  if (*instance == nullptr) return -1;
  webrtc::SigProcInit();
  return 0;
}

int16_t WebRtcIlbcfix_DecoderFree(IlbcDecoderInstance* instance) {
  delete instance;
  return 0;
}

void WebRtcIlbcfix_DecoderInit30Ms(IlbcDecoderInstance* instance) {
  WebRtcIlbcfix_DecoderInitMode(instance, kIlbcMode30Ms, 1);
}

int WebRtcIlbcfix_Decode(IlbcDecoderInstance* instance, const uint8_t* encoded, size_t length,
                         int16_t* decoded, int16_t* speech_type) {
  const IlbcFrameMode* mode = ModeOfLength(length);
  if (mode == nullptr) return -1;
  if (mode->mode != instance->frame.mode) {
    // A mode change drops all history but keeps the enhancer setting.
    WebRtcIlbcfix_DecoderInitMode(instance, *mode, instance->use_enhancer);
  }
  const size_t frames = length / mode->no_of_bytes;
  for (size_t f = 0; f < frames; ++f) {
    uint16_t words[kIlbcMaxFrameWords];
    // The copy gives the words the alignment that a byte pointer does not promise.
    memcpy(words, encoded + f * mode->no_of_bytes, mode->no_of_bytes);
    // On failure the samples of earlier frames are already in `decoded`, while speech_type stays
    // unset.
    if (WebRtcIlbcfix_DecodeImpl(decoded + f * mode->blockl, words, instance, 1) != 0) return -1;
  }
  *speech_type = 1;
  return static_cast<int>(frames * mode->blockl);
}

size_t WebRtcIlbcfix_NetEqPlc(IlbcDecoderInstance* instance, int16_t* /*decoded*/,
                              size_t /*frames*/) {
  memset(instance->enh_buf, 0, kIlbcEnhancerBufferLength * sizeof(int16_t));
  // Makes the next enhanced frame replace the old filters too, to match the cleared history.
  instance->prev_enh_pl = 2;
  return 0;
}
