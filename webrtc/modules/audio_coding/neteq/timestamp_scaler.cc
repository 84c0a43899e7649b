/*
 * Converts timestamps by scaling the distance from the last converted packet by sample rate over
 * RTP clock rate. ToInternal picks the factor from the payload type and moves a pair of
 * references, one per timebase; ToExternal reads that pair and inverts the factor, so its result
 * depends on the packets converted before it.
 */
#include "webrtc/modules/audio_coding/neteq/timestamp_scaler.h"

namespace webrtc {

// Drops only the references; the factor stays until a packet of an ordinary codec sets it.
void TimestampScaler::Reset() {
  first_packet_received_ = false;
}

void TimestampScaler::ToInternal(NetEqPacket* packet) {
  if (!packet) return;
  packet->timestamp = ToInternal(packet->timestamp, packet->payload_type);
}

void TimestampScaler::ToInternal(NetEqPacketList* packet_list) {
  for (NetEqPacket& packet : *packet_list) ToInternal(&packet);
}

uint32_t TimestampScaler::ToInternal(uint32_t external_timestamp, uint8_t rtp_payload_type) {
  const DecoderDatabase::DecoderInfo* info = decoder_database_.GetDecoderInfo(rtp_payload_type);
  if (!info) return external_timestamp;
  if (!(info->IsComfortNoise() || info->IsDtmf())) {
    numerator_ = info->SampleRateHz();
    const int clock_rate = info->GetFormat().clockrate_hz;
    denominator_ = clock_rate == 0 ? numerator_ : clock_rate;
  }
  // A zero denominator (a decoder reporting rate 0 for a format of clock
  // rate 0) is treated as no scaling, never divided by.
  if (numerator_ == denominator_ || denominator_ == 0) return external_timestamp;
  // Both references start equal, so the first scaled packet keeps its timestamp.
  if (!first_packet_received_) {
    external_ref_ = external_timestamp;
    internal_ref_ = external_timestamp;
    first_packet_received_ = true;
  }
  // Signed, so an earlier timestamp steps back. With 16000 over 8000, a first packet at 1000 stays
  // 1000 and one at 1160 becomes 1320.
  const int64_t external_diff = int64_t{external_timestamp} - external_ref_;
  external_ref_ = external_timestamp;
  internal_ref_ += static_cast<uint32_t>(external_diff * numerator_ / denominator_);
  return internal_ref_;
}

uint32_t TimestampScaler::ToExternal(uint32_t internal_timestamp) const {
  // Before a scaled packet there are no references to measure from, and a zero numerator would be
  // the divisor below.
  if (!first_packet_received_ || numerator_ == denominator_ || numerator_ == 0)
    return internal_timestamp;
  const int64_t internal_diff = int64_t{internal_timestamp} - internal_ref_;
  return external_ref_ + static_cast<uint32_t>(internal_diff * denominator_ / numerator_);
}

}  // namespace webrtc
