/*
 * Gathers media packets into a block, and at a packet with the marker bit decides whether to
 * encode it. A block is encoded when it reaches its frame limit, or earlier if the FEC overhead is
 * close enough to the requested rate and enough packets are present. The media packets stay after
 * encoding because the RED wrapping copies its header from the last of them; taking the RED
 * packets then empties the block.
 */
#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator.h"

#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {

UlpfecGenerator::UlpfecGenerator() : UlpfecGenerator(ForwardErrorCorrection::CreateUlpfec(0)) {}

UlpfecGenerator::UlpfecGenerator(std::unique_ptr<ForwardErrorCorrection> fec)
    : fec_(std::move(fec)) {}

UlpfecGenerator::~UlpfecGenerator() = default;

void UlpfecGenerator::SetFecParameters(const FecProtectionParams& params) {
  new_params_ = params;
  min_num_media_packets_ = params.fec_rate > kHighProtectionThreshold ? kMinMediaPacketsAtHighRate : 1;
}

size_t UlpfecGenerator::MaxPacketOverhead() const { return fec_->MaxPacketOverhead(); }

int UlpfecGenerator::AddRtpPacketAndGenerateFec(const uint8_t* data_buffer, size_t payload_length,
                                                size_t rtp_header_length) {
  // Parameters are latched only while the block is empty, so its frame limit and rate cannot
  // change halfway.
  if (media_packets_.empty()) params_ = new_params_;
  const size_t length = payload_length + rtp_header_length;
  // Packets past the limit are left out of the block, but their marker bit is still honoured
  // below.
  if (media_packets_.size() < ForwardErrorCorrection::kMaxMediaPackets) {
    std::unique_ptr<ForwardErrorCorrection::Packet> packet(new ForwardErrorCorrection::Packet());
    // What cannot be held cannot be protected; the encoder refuses the
    // block with its line.
    packet->length = length;
    memcpy(packet->data, data_buffer, std::min(length, sizeof(packet->data)));
    media_packets_.push_back(std::move(packet));
  }
  // The marker is the top bit of the second RTP byte, so shorter input counts as unmarked.
  const bool marker = length > 1 && (data_buffer[1] & 0x80) != 0;
  if (!marker) return 0;
  ++num_protected_frames_;
  const bool complete_block = num_protected_frames_ == params_.max_fec_frames;
  if (!complete_block && !(ExcessOverheadBelowMax() && MinimumMediaPacketsReached())) return 0;

  const int result =
      fec_->EncodeFec(media_packets_, static_cast<uint8_t>(params_.fec_rate), 0, false,
                      params_.fec_mask_type, &generated_fec_packets_);
  // With no FEC packets there is nothing to fetch, so the block is dropped here and the next
  // packet starts a new one.
  if (generated_fec_packets_.empty()) ResetState();
  return result;
}

bool UlpfecGenerator::ExcessOverheadBelowMax() const {
  const int num_media = static_cast<int>(media_packets_.size());
  if (num_media == 0) return false;
  const int num_fec = ForwardErrorCorrection::NumFecPackets(num_media, params_.fec_rate);
  // Both sides are in 1/256 units. At rate 20, one FEC packet for 3 media packets is 256 / 3 = 85,
  // an excess of 65, so the block waits; for 4 it is 64, an excess of 44, and passes.
  return (num_fec << 8) / num_media - params_.fec_rate < kMaxExcessOverhead;
}

bool UlpfecGenerator::MinimumMediaPacketsReached() const {
  const int num_media = static_cast<int>(media_packets_.size());
  // The caller counts the frame first, so the divisor is at least 1.
  const float average_packets_per_frame = static_cast<float>(num_media) / num_protected_frames_;
  // Frames averaging two or more packets need one packet beyond the minimum. With a minimum of 4,
  // four single-packet frames suffice, but two frames of two packets do not.
  if (average_packets_per_frame < 2.0f) return num_media >= min_num_media_packets_;
  return num_media > min_num_media_packets_;
}

std::vector<std::unique_ptr<FecRedPacket>> UlpfecGenerator::GetUlpfecPacketsAsRed(
    int red_payload_type, int ulpfec_payload_type, uint16_t first_seq_num,
    size_t rtp_header_length) {
  std::vector<std::unique_ptr<FecRedPacket>> red_packets;
  red_packets.reserve(generated_fec_packets_.size());
  // Four bytes is the least that covers the sequence number rewritten at offsets 2 and 3.
  const bool have_header = !media_packets_.empty() && rtp_header_length >= 4 &&
                           media_packets_.back()->length >= rtp_header_length;
  uint16_t sequence_number = first_seq_num;
  for (const ForwardErrorCorrection::Packet* fec : generated_fec_packets_) {
    if (!have_header) break;
    // The extra byte is for the one-byte RED header.
    std::unique_ptr<FecRedPacket> red(new FecRedPacket(fec->length + rtp_header_length + 1));
    red->CreateHeader(media_packets_.back()->data, rtp_header_length, red_payload_type,
                      ulpfec_payload_type);
    // The copied header still carries the media packet's number; the new one wraps from 65535 to
    // 0.
    ByteWriter<uint16_t>::WriteBigEndian(red->data() + 2, sequence_number++);
    red->ClearMarkerBit();
    red->AssignPayload(fec->data, fec->length);
    red_packets.push_back(std::move(red));
  }
  // Must follow the loop, which reads both lists. It also runs when no FEC was generated, so
  // calling this in mid-block discards the media collected so far.
  ResetState();
  return red_packets;
}

void UlpfecGenerator::ResetState() {
  media_packets_.clear();
  generated_fec_packets_.clear();
  num_protected_frames_ = 0;
}

}  // namespace webrtc
