#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"

#include <algorithm>

namespace webrtc {
namespace {

constexpr uint8_t kNaluIdr = 5;
constexpr uint8_t kNaluSps = 7;
constexpr uint8_t kNaluAud = 9;

struct NalUnit {
  size_t start;           // Of its start code.
  size_t payload_offset;  // Its header byte.
  size_t end;
};

// The NAL units behind 3- and 4-byte start codes.
std::vector<NalUnit> FindNalUnits(const std::vector<uint8_t>& stream) {
  std::vector<NalUnit> units;
  for (size_t i = 0; i + 3 < stream.size(); ++i) {
    if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1) continue;
    const size_t start = (i > 0 && stream[i - 1] == 0) ? i - 1 : i;
    if (!units.empty()) units.back().end = start;
    units.push_back({start, i + 3, stream.size()});
    i += 2;
  }
  return units;
}

void AddNalu(RTPVideoHeaderH264* h264, uint8_t type) {
  if (h264->nalus_length == 0) h264->nalu_type = type;
  if (h264->nalus_length < kMaxNalusPerPacket) h264->nalus[h264->nalus_length++].type = type;
}

// The first packet begins the frame, the last carries the marker.
void MarkFrameEdges(std::vector<ReceivedVideoPacket>* packets) {
  if (packets->empty()) return;
  ReceivedVideoPacket& first = packets->front();
  first.is_first_packet_in_frame = true;
  first.video_header.is_first_packet_in_frame = true;
  first.video_header.h264.frame_begin_flag = true;
  packets->back().marker = true;
}

}  // namespace

ReceivedVideoPacket PacketSequenceBuilder::NewPacket(const FrameOptions& options) {
  ReceivedVideoPacket packet;
  packet.seq_num = next_seq_num_++;
  packet.timestamp = options.timestamp;
  packet.codec = options.codec;
  packet.times_nacked = options.times_nacked;
  packet.arrival_time_ms = options.arrival_time_ms;
  packet.frame_type = options.key ? VideoFrameType::kKey : VideoFrameType::kDelta;
  RTPVideoHeaderH264& h264 = packet.video_header.h264;
  h264.picture_id = options.picture_id;
  h264.temporal_id = options.temporal_id;
  h264.ref_picture_delta = options.ref_picture_delta;
  h264.has_simulcast_stream = options.has_simulcast_stream;
  h264.simulcast_stream = options.simulcast_stream;
  return packet;
}

std::vector<ReceivedVideoPacket> PacketSequenceBuilder::Frame(size_t packet_count,
                                                              const FrameOptions& options,
                                                              size_t payload_size) {
  std::vector<ReceivedVideoPacket> packets;
  for (size_t n = 0; n < packet_count; ++n) {
    ReceivedVideoPacket packet = NewPacket(options);
    for (size_t i = 0; i < payload_size; ++i) packet.data.push_back((packet.seq_num + i) & 0xFF);
    if (options.key && n == 0) AddNalu(&packet.video_header.h264, kNaluIdr);
    packets.push_back(std::move(packet));
  }
  MarkFrameEdges(&packets);
  if (!packets.empty()) {
    packets.front().video_header.playout_delay_min_ms = options.playout_delay_min_ms;
    packets.front().video_header.playout_delay_max_ms = options.playout_delay_max_ms;
  }
  return packets;
}

std::vector<ReceivedVideoPacket> PacketSequenceBuilder::AccessUnit(
    const std::vector<uint8_t>& access_unit, size_t max_payload, FrameOptions options) {
  std::vector<ReceivedVideoPacket> packets;
  options.key = false;
  for (const NalUnit& unit : FindNalUnits(access_unit)) {
    const uint8_t type = access_unit[unit.payload_offset] & 0x1F;
    for (size_t offset = unit.start; offset < unit.end; offset += max_payload) {
      ReceivedVideoPacket packet = NewPacket(options);
      const size_t end = std::min(unit.end, offset + max_payload);
      packet.data.assign(access_unit.begin() + offset, access_unit.begin() + end);
      AddNalu(&packet.video_header.h264, type);
      if (type == kNaluIdr || type == kNaluSps) packet.frame_type = VideoFrameType::kKey;
      packets.push_back(std::move(packet));
    }
  }
  MarkFrameEdges(&packets);
  return packets;
}

std::vector<std::vector<uint8_t>> PacketSequenceBuilder::SplitAtDelimiters(
    const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> units;
  size_t unit_start = 0;
  bool open = false;
  for (const NalUnit& unit : FindNalUnits(stream)) {
    if ((stream[unit.payload_offset] & 0x1F) != kNaluAud) continue;
    if (open) units.emplace_back(stream.begin() + unit_start, stream.begin() + unit.start);
    unit_start = unit.start;
    open = true;
  }
  if (open) units.emplace_back(stream.begin() + unit_start, stream.end());
  return units;
}

}  // namespace webrtc
