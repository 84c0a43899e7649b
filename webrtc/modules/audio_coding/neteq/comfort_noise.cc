/*
 * Turns SID packets into noise blocks through the decoder database's active generator.
 * UpdateParameters() selects that generator and feeds it, and Generate() draws from it, so a SID
 * has to arrive first; first_call_ marks the start of a noise period, whose first samples are
 * blended into the sync buffer.
 */
#include "webrtc/modules/audio_coding/neteq/comfort_noise.h"

#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_decoder.h"
#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/dsp_helper.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

ComfortNoise::ComfortNoise(int fs_hz, DecoderDatabase* decoder_database,
                           SyncBuffer* sync_buffer)
    : fs_hz_(fs_hz),
      overlap_length_(static_cast<size_t>(fs_hz / 1600)),
      decoder_database_(decoder_database),
      sync_buffer_(sync_buffer) {}

int ComfortNoise::UpdateParameters(const NetEqPacket& packet) {
  if (decoder_database_->SetActiveCngDecoder(packet.payload_type) != DecoderDatabase::kOK)
    return kUnknownPayloadType;
  ComfortNoiseDecoder* cng = decoder_database_->GetActiveCngDecoder();
  if (!cng)
    return kUnknownPayloadType;
  cng->UpdateSid(packet.payload.data(), packet.payload.size());
  return kOK;
}

int ComfortNoise::Generate(size_t requested_length, AudioMultiVector* output) {
  if (output->Channels() > 1) {
    RTC_LOG(LS_ERROR) << "No multi-channel support";
    return kMultiChannelNotSupported;
  }
  // At 16 kHz a first request for 160 samples generates 170: 10 go into the history and 160 remain
  // in the output.
  const size_t number_of_samples = requested_length + (first_call_ ? overlap_length_ : 0);
  output->AssertSize(number_of_samples);
  ComfortNoiseDecoder* cng = decoder_database_->GetActiveCngDecoder();
  if (!cng) {
    RTC_LOG(LS_ERROR) << "Unknwown payload type";
    return kUnknownPayloadType;
  }
  noise_.resize(number_of_samples);
  if (!cng->Genererate(noise_.data(), number_of_samples, first_call_)) {
    // Returning here leaves first_call_ set, so the next call still opens the period with a fade.
    output->Zeros(requested_length);
    RTC_LOG(LS_ERROR) << "ComfortNoiseDecoder::Genererate failed to generate comfort noise";
    return kInternalError;
  }
  (*output)[0].OverwriteAt(noise_.data(), number_of_samples, 0);

  if (first_call_) {
    // Fade the start of the noise into the end of the history.
    DspHelper::FadeIntoHistory(&(*sync_buffer_)[0], noise_.data(), overlap_length_, fs_hz_);
    // The overlap now lives in the history; leaving it here too would play it twice and exceed the
    // requested length.
    output->PopFront(overlap_length_);
  }
  first_call_ = false;
  return kOK;
}

}  // namespace webrtc
