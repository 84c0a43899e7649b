/*
 * Hands audio to the wrapped encoder through its public Encode, replacing the pointer with null
 * when samples is zero.
 */
#include "webrtc/modules/audio_coding/acm2/module/external_encoder_wrapper.h"

namespace webrtc {

AudioEncodedInfo ExternalEncoderWrapper::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                                    size_t samples, rtc::Buffer* encoded) {
  return encoder_->Encode(rtp_timestamp, samples == 0 ? nullptr : audio, samples, encoded);
}

}  // namespace webrtc
