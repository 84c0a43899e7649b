// The SPS/PPS tracker over packets cut from the fuzzer's bytes, read as an
// Annex B stream behind one control byte: its bits choose out-of-band
// parameter sets, STAP-A aggregation with forged lengths, FU-A pieces and
// which packets begin frames. Every inserted payload is the Annex B form of
// what the packet carried.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/h264/pps_id_parser.h"
#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/modules/video_coding/h264_sps_pps_tracker.h"

namespace {

using webrtc::H264SpsPpsTracker;
using webrtc::ReceivedVideoPacket;

// Builds the unit description that goes with a packet. The unit must have at least one byte, since
// unit[0] is read; ids that fail to parse keep NaluInfo's defaults.
webrtc::NaluInfo InfoOf(const uint8_t* unit, size_t size) {
  webrtc::NaluInfo info;
  info.type = webrtc::H264ParseNaluType(unit[0]);
  if (info.type == 7) {
    if (auto sps = webrtc::SpsParser::ParseSps(unit + 1, size - 1)) info.sps_id = sps->id;
  } else if (info.type == 8) {
    uint32_t pps_id = 0;
    uint32_t sps_id = 0;
    if (webrtc::PpsIdParser::ParseSpsPpsIds(unit + 1, size - 1, &pps_id, &sps_id)) {
      info.pps_id = pps_id;
      info.sps_id = sps_id;
    }
  } else if (info.type == 1 || info.type == 5) {
    if (auto pps_id = webrtc::PpsIdParser::ParsePpsIdFromSlice(unit + 1, size - 1)) {
      info.pps_id = *pps_id;
    }
  }
  return info;
}

// Takes the packet by value and keeps a copy of its payload, because the tracker may replace the
// data. A refused packet must still hold the same bytes; an inserted one must end with them, with
// start codes or parameter sets allowed in front.
void Feed(H264SpsPpsTracker* tracker, ReceivedVideoPacket packet) {
  const std::vector<uint8_t> payload = packet.data;
  if (tracker->CopyAndFixBitstream(&packet) != H264SpsPpsTracker::PacketAction::kInsert) {
    if (packet.data != payload) abort();
    return;
  }
  // A STAP-A is exempt because its length fields give way to start codes. The size comparison
  // comes first so that the subtraction cannot wrap.
  if (packet.video_header.h264.packetization_type != webrtc::kH264StapA &&
      (packet.data.size() < payload.size() ||
       memcmp(packet.data.data() + packet.data.size() - payload.size(), payload.data(),
              payload.size()) != 0)) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  H264SpsPpsTracker tracker;
  std::vector<std::vector<uint8_t>> units;
  for (const webrtc::H264NaluIndex& index : webrtc::H264FindNaluIndices(data, size)) {
    // Later code reads unit[0], so an empty unit must not get into the list.
    if (index.payload_size == 0) continue;
    units.emplace_back(data + index.payload_start_offset,
                       data + index.payload_start_offset + index.payload_size);
  }
  // The first SPS and first PPS are used; one that is absent is passed as an empty vector, which
  // the tracker refuses by size.
  if (control & 1) {
    const std::vector<uint8_t>* sps = nullptr;
    const std::vector<uint8_t>* pps = nullptr;
    for (const auto& unit : units) {
      if (!sps && webrtc::H264ParseNaluType(unit[0]) == 7) sps = &unit;
      if (!pps && webrtc::H264ParseNaluType(unit[0]) == 8) pps = &unit;
    }
    tracker.InsertSpsPpsNalus(sps ? *sps : std::vector<uint8_t>(), pps ? *pps : std::vector<uint8_t>());
  }
  uint8_t bits = control;
  for (size_t i = 0; i < units.size(); ++i) {
    // The result is cut to eight bits, giving each packet repeatable flags: control 1 gives 48,
    // which sets neither flag below, and control 2 gives 85, which has the bit of value 4 but not
    // 2 and so sets frame_begin_flag alone.
    bits = static_cast<uint8_t>(bits * 37 + 11);
    ReceivedVideoPacket packet;
    packet.codec = webrtc::kVideoCodecH264;
    packet.width = 64 + bits;
    packet.height = 48;
    webrtc::RTPVideoHeaderH264& h264 = packet.video_header.h264;
    const bool first = (bits & 2) != 0;
    packet.video_header.is_first_packet_in_frame = first;
    h264.frame_begin_flag = first || (bits & 4);
    if ((control & 2) && i + 1 < units.size()) {
      // Two units in one STAP-A; a forged length when bit 8 of the mix is set.
      h264.packetization_type = webrtc::kH264StapA;
      packet.data.push_back(0x78);
      for (size_t j = i; j < i + 2; ++j) {
        // The extra is at least 8, since it is added just when that bit is set. With lengths that
        // fit sixteen bits, the last unit then claims more than the payload holds.
        const size_t length = units[j].size() + ((bits & 8) && j == i + 1 ? bits : 0);
        packet.data.push_back(static_cast<uint8_t>(length >> 8));
        packet.data.push_back(static_cast<uint8_t>(length));
        packet.data.insert(packet.data.end(), units[j].begin(), units[j].end());
        if (h264.nalus_length < webrtc::kMaxNalusPerPacket)
          h264.nalus[h264.nalus_length++] = InfoOf(units[j].data(), units[j].size());
      }
      // Skips the second unit, already packed here.
      ++i;
      Feed(&tracker, std::move(packet));
      continue;
    }
    h264.nalus[h264.nalus_length++] = InfoOf(units[i].data(), units[i].size());
    if ((control & 4) && units[i].size() > 16) {
      // FU-A pieces: only the first begins the frame.
      h264.packetization_type = webrtc::kH264FuA;
      // A 17-byte unit gives pieces of 8 and 9 bytes. The second starts as a copy of the packet,
      // so it keeps the same unit list and picture size.
      const size_t half = units[i].size() / 2;
      ReceivedVideoPacket second = packet;
      packet.data.assign(units[i].begin(), units[i].begin() + half);
      second.data.assign(units[i].begin() + half, units[i].end());
      second.video_header.is_first_packet_in_frame = false;
      second.video_header.h264.frame_begin_flag = false;
      Feed(&tracker, std::move(packet));
      Feed(&tracker, std::move(second));
      continue;
    }
    packet.data = units[i];
    Feed(&tracker, std::move(packet));
  }
  return 0;
}
