#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TIMESTAMP_SCALER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TIMESTAMP_SCALER_H_

#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"

namespace webrtc {

// Converts RTP timestamps of codecs whose RTP clock differs from their
// sample rate into NetEq's sample-based timestamps and back. Comfort noise
// and DTMF keep the factor of the codec before them.
class TimestampScaler {
 public:
  // `decoder_database` is borrowed and outlives the scaler.
  explicit TimestampScaler(const DecoderDatabase& decoder_database)
      : decoder_database_(decoder_database) {}
  TimestampScaler(const TimestampScaler&) = delete;
  TimestampScaler& operator=(const TimestampScaler&) = delete;
  virtual ~TimestampScaler() = default;

  // The next scaled packet sets new references.
  virtual void Reset();
  virtual void ToInternal(NetEqPacket* packet);
  virtual void ToInternal(NetEqPacketList* packet_list);
  virtual uint32_t ToInternal(uint32_t external_timestamp, uint8_t rtp_payload_type);
  virtual uint32_t ToExternal(uint32_t internal_timestamp) const;

 private:
  bool first_packet_received_ = false;
  int numerator_ = 1;
  int denominator_ = 1;
  uint32_t external_ref_ = 0;
  uint32_t internal_ref_ = 0;
  const DecoderDatabase& decoder_database_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TIMESTAMP_SCALER_H_
