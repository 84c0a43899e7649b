/*
 * Supplies the base decoder's neutral answers for optional operations and the two guarded entry
 * points. Decode and DecodeRedundant each open a trace event, ask the derived class for the
 * packet's duration, and pass the packet to a protected virtual only if the result fits the
 * caller's buffer.
 */
#include "webrtc/api/audio_codecs/audio_decoder.h"

#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

bool AudioDecoder::HasDecodePlc() const { return false; }

size_t AudioDecoder::DecodePlc(size_t, int16_t*) { return 0; }

int AudioDecoder::IncomingPacket(const uint8_t*, size_t, uint16_t, uint32_t, uint32_t) {
  return 0;
}

int AudioDecoder::ErrorCode() { return 0; }

// Negative means unknown: Decode then compares no sizes, and the caller must provide enough room
// itself.
int AudioDecoder::PacketDuration(const uint8_t*, size_t) const { return -2; }

int AudioDecoder::PacketDurationRedundant(const uint8_t*, size_t) const { return -2; }

bool AudioDecoder::PacketHasFec(const uint8_t*, size_t) const { return false; }

namespace {

// Whether a packet of a known duration fits into max_decoded_bytes.
bool OutputFits(int duration, size_t channels, size_t max_decoded_bytes) {
  // The sign is tested first because -2 cast to size_t would become a huge number and refuse every
  // such packet.
  return duration < 0 ||
         static_cast<size_t>(duration) * channels * sizeof(int16_t) <= max_decoded_bytes;
}

}  // namespace

int AudioDecoder::Decode(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                         size_t max_decoded_bytes, int16_t* decoded, SpeechType* speech_type) {
  // Opened ahead of the size check so that refused calls are traced as well; it ends when the
  // method returns.
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "AudioDecoder::Decode");
  if (!OutputFits(PacketDuration(encoded, encoded_len), Channels(), max_decoded_bytes)) {
    return -1;
  }
  return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
}

int AudioDecoder::DecodeRedundant(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                                  size_t max_decoded_bytes, int16_t* decoded,
                                  SpeechType* speech_type) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "AudioDecoder::DecodeRedundant");
  // Asks for the redundant duration, which a decoder may report differently from the packet's main
  // one.
  if (!OutputFits(PacketDurationRedundant(encoded, encoded_len), Channels(), max_decoded_bytes)) {
    return -1;
  }
  return DecodeRedundantInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
}

int AudioDecoder::DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len,
                                          int sample_rate_hz, int16_t* decoded,
                                          SpeechType* speech_type) {
  return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
}

}  // namespace webrtc
