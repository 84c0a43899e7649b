/*
 * Splits iLBC payloads into frame objects that point back to this decoder, and decodes them
 * through a single codec instance held from construction to destruction. ParsePayload tells the
 * frame length from the payload size alone and decodes nothing itself. Codec state carries over
 * from one decode to the next, so frames must be decoded in order, and the decoder must outlive
 * them.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_decoder_ilbc.h"

#include <memory>

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/modules/audio_coding/codecs/legacy/legacy_encoded_audio_frame.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// 38 and 50 first share a multiple at 950 bytes: below it a size names its
// frame length.
constexpr size_t kTooLargeBytes = 950;

}  // namespace

AudioDecoderIlbcImpl::AudioDecoderIlbcImpl() {
  RTC_CHECK_EQ(0, WebRtcIlbcfix_DecoderCreate(&decoder_));
  WebRtcIlbcfix_DecoderInit30Ms(decoder_);
}

AudioDecoderIlbcImpl::~AudioDecoderIlbcImpl() { WebRtcIlbcfix_DecoderFree(decoder_); }

std::vector<EncodedAudioFrameResult> AudioDecoderIlbcImpl::ParsePayload(rtc::Buffer&& payload,
                                                                      uint32_t timestamp) {
  std::vector<EncodedAudioFrameResult> results;
  if (payload.size() >= kTooLargeBytes) {
    RTC_LOG(LS_WARNING) << "AudioDecoderIlbcImpl::ParsePayload: Payload too large";
    return results;
  }
  const IlbcFrameMode* mode = nullptr;
  // An empty payload also passes this test, as 0 % 38 is 0; it then skips the loop below and
  // yields no frames and no warning.
  if (payload.size() % kIlbcMode20Ms.no_of_bytes == 0) {
    mode = &kIlbcMode20Ms;
  } else if (payload.size() % kIlbcMode30Ms.no_of_bytes == 0) {
    mode = &kIlbcMode30Ms;
  } else {
    RTC_LOG(LS_WARNING) << "AudioDecoderIlbcImpl::ParsePayload: Invalid payload";
    return results;
  }
  // A payload of a single frame hands its own buffer over instead of having a new one built from
  // it.
  if (payload.size() == mode->no_of_bytes) {
    results.emplace_back(timestamp, 0,
                         std::make_unique<LegacyEncodedAudioFrame>(this, std::move(payload)));
    return results;
  }
  // For 114 bytes at timestamp 1000 this makes three frames, at 1000, 1160 and 1320. The unsigned
  // sum wraps past 2^32 as RTP timestamps do.
  for (size_t at = 0; at < payload.size(); at += mode->no_of_bytes) {
    results.emplace_back(timestamp, 0,
                         std::make_unique<LegacyEncodedAudioFrame>(
                             this, rtc::Buffer(payload.data() + at, mode->no_of_bytes)));
    timestamp += static_cast<uint32_t>(mode->blockl);
  }
  return results;
}

bool AudioDecoderIlbcImpl::HasDecodePlc() const { return true; }

size_t AudioDecoderIlbcImpl::DecodePlc(size_t num_frames, int16_t* decoded) {
  return WebRtcIlbcfix_NetEqPlc(decoder_, decoded, num_frames);
}

void AudioDecoderIlbcImpl::Reset() { WebRtcIlbcfix_DecoderInit30Ms(decoder_); }

int AudioDecoderIlbcImpl::PacketDuration(const uint8_t*, size_t encoded_len) const {
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    const size_t frames = encoded_len / mode->no_of_bytes;
    // The lower bound rejects an empty payload, whose remainder is 0 in both modes. 100 bytes fail
    // the 20 ms mode (remainder 24) and give 2 * 240 = 480 in the 30 ms mode.
    if (encoded_len % mode->no_of_bytes == 0 && frames >= 1 && frames <= 3)
      return static_cast<int>(frames * mode->blockl);
  }
  return -2;
}

int AudioDecoderIlbcImpl::SampleRateHz() const { return kIlbcSampleRateHz; }

size_t AudioDecoderIlbcImpl::Channels() const { return 1; }

int AudioDecoderIlbcImpl::DecodeInternal(const uint8_t* encoded, size_t encoded_len, int,
                                         int16_t* decoded, SpeechType* speech_type) {
  // Starting at 1 means that a decode which leaves the type alone is reported as speech.
  int16_t type = 1;
  const int ret = WebRtcIlbcfix_Decode(decoder_, encoded, encoded_len, decoded, &type);
  *speech_type = type == 2 ? kComfortNoise : kSpeech;
  return ret;
}

}  // namespace webrtc
