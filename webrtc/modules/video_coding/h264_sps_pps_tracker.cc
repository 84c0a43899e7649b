/*
 * Rewrites H.264 RTP payloads into Annex B byte streams and guards the start of each IDR frame. A
 * packet passes through one scan of its NAL unit list, which records parameter sets and looks up
 * those an IDR needs, then through a sizing pass and a copying pass that build the new payload.
 * Both ways of learning parameter sets fill the same two maps, keyed by id, but just the
 * out-of-band way stores the bytes that can later be put in front of an IDR.
 */
#include "webrtc/modules/video_coding/h264_sps_pps_tracker.h"

#include <string.h>

#include <algorithm>
#include <optional>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/h264/pps_id_parser.h"
#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr uint8_t kNaluIdr = 5;
constexpr uint8_t kNaluSps = 7;
constexpr uint8_t kNaluPps = 8;
// A STAP-A's first byte is its own NAL header; each unit follows a 16-bit
// length.
constexpr size_t kStapAHeaderSize = 1;
constexpr size_t kLengthFieldSize = 2;

void AppendStartCode(std::vector<uint8_t>* out) {
  out->insert(out->end(), kStartCode, kStartCode + sizeof(kStartCode));
}

// The sizes of a STAP-A's units, or none when a unit or its length field
// runs past the payload.
std::optional<std::vector<size_t>> StapAUnitSizes(const std::vector<uint8_t>& payload) {
  // A payload with nothing after the header byte gives an empty list, which is not a failure.
  std::vector<size_t> sizes;
  size_t offset = kStapAHeaderSize;
  while (offset < payload.size()) {
    if (payload.size() - offset < kLengthFieldSize) return std::nullopt;
    // The length is big-endian: bytes 0x01 0x02 give 258. The checks keep offset at or below
    // payload.size(), so the unsigned subtractions cannot wrap.
    const size_t length = (payload[offset] << 8) | payload[offset + 1];
    offset += kLengthFieldSize;
    if (payload.size() - offset < length) return std::nullopt;
    sizes.push_back(length);
    offset += length;
  }
  return sizes;
}

}  // namespace

H264SpsPpsTracker::PacketAction H264SpsPpsTracker::CopyAndFixBitstream(
    ReceivedVideoPacket* packet) {
  const RTPVideoHeaderH264& codec_header = packet->video_header.h264;
  const SpsInfo* prepend_sps = nullptr;
  const PpsInfo* prepend_pps = nullptr;
  const size_t nalu_count = std::min(codec_header.nalus_length, kMaxNalusPerPacket);
  // Units are taken in order, so an SPS and PPS ahead of an IDR in the same STAP-A are already
  // recorded when the IDR looks them up.
  for (size_t i = 0; i < nalu_count; ++i) {
    const NaluInfo& nalu = codec_header.nalus[i];
    switch (nalu.type) {
      case kNaluSps:
        if (nalu.sps_id >= 0 && static_cast<uint32_t>(nalu.sps_id) <= kMaxSpsId) {
          SpsInfo& sps = sps_data_[nalu.sps_id];
          sps.width = packet->width;
          sps.height = packet->height;
        }
        break;
      case kNaluPps:
        if (nalu.pps_id >= 0 && static_cast<uint32_t>(nalu.pps_id) <= kMaxPpsId) {
          // The SPS id may be -1 here; the IDR case below treats that as a missing SPS.
          pps_data_[nalu.pps_id].sps_id = nalu.sps_id;
        }
        break;
      case kNaluIdr: {
        // This break leaves the switch: later packets of the frame need no lookup, as the check
        // belongs to the packet that begins it.
        if (!codec_header.frame_begin_flag) break;
        if (nalu.pps_id == -1) {
          RTC_LOG(LS_WARNING) << "No PPS id in IDR nalu.";
          return PacketAction::kRequestKeyframe;
        }
        const auto pps = pps_data_.find(static_cast<uint32_t>(nalu.pps_id));
        if (pps == pps_data_.end()) {
          RTC_LOG(LS_WARNING) << "No PPS with id << " << nalu.pps_id << " received";
          return PacketAction::kRequestKeyframe;
        }
        const auto sps = pps->second.sps_id < 0
                             ? sps_data_.end()
                             : sps_data_.find(static_cast<uint32_t>(pps->second.sps_id));
        if (sps == sps_data_.end()) {
          RTC_LOG(LS_WARNING) << "No SPS with id << " << pps->second.sps_id << " received";
          return PacketAction::kRequestKeyframe;
        }
        packet->width = sps->second.width;
        packet->height = sps->second.height;
        // The last IDR unit of the packet decides.
        const bool out_of_band = !sps->second.data.empty() && !pps->second.data.empty();
        // std::map keeps its elements in place when others are added, so these pointers stay valid
        // while the remaining units are scanned.
        prepend_sps = out_of_band ? &sps->second : nullptr;
        prepend_pps = out_of_band ? &pps->second : nullptr;
        break;
      }
      default:
        break;
    }
  }

  const std::vector<uint8_t>& payload = packet->data;
  const bool is_stap_a = codec_header.packetization_type == kH264StapA;
  std::optional<std::vector<size_t>> stap_a_sizes;
  size_t required = 0;
  if (prepend_sps != nullptr) {
    // For example, a 10-byte SPS, a 4-byte PPS and a 5-byte single-unit IDR need 4 + 10 + 4 + 4 +
    // 4 + 5 = 31 bytes.
    required += sizeof(kStartCode) + prepend_sps->data.size() + sizeof(kStartCode) +
                prepend_pps->data.size();
  }
  if (is_stap_a) {
    // All lengths are verified before the copy below, which walks the same offsets without
    // checking again.
    stap_a_sizes = StapAUnitSizes(payload);
    if (!stap_a_sizes) return PacketAction::kDrop;
    for (size_t size : *stap_a_sizes) required += sizeof(kStartCode) + size;
  } else {
    // Continuation pieces carry on a unit already started, so a start code there would split it in
    // two.
    if (packet->video_header.is_first_packet_in_frame) required += sizeof(kStartCode);
    required += payload.size();
  }

  std::vector<uint8_t> fixed;
  fixed.reserve(required);
  if (prepend_sps != nullptr) {
    AppendStartCode(&fixed);
    fixed.insert(fixed.end(), prepend_sps->data.begin(), prepend_sps->data.end());
    AppendStartCode(&fixed);
    fixed.insert(fixed.end(), prepend_pps->data.begin(), prepend_pps->data.end());
  }
  if (is_stap_a) {
    size_t offset = kStapAHeaderSize;
    for (size_t size : *stap_a_sizes) {
      offset += kLengthFieldSize;
      AppendStartCode(&fixed);
      fixed.insert(fixed.end(), payload.begin() + offset, payload.begin() + offset + size);
      offset += size;
    }
  } else {
    if (packet->video_header.is_first_packet_in_frame) AppendStartCode(&fixed);
    fixed.insert(fixed.end(), payload.begin(), payload.end());
  }
  // payload refers to packet->data, so the replacement must wait until all bytes are copied.
  packet->data = std::move(fixed);
  return PacketAction::kInsert;
}

void H264SpsPpsTracker::InsertSpsPpsNalus(const std::vector<uint8_t>& sps,
                                          const std::vector<uint8_t>& pps) {
  constexpr size_t kNaluHeaderOffset = 1;
  // Sizes are checked before the header byte is read. Nothing is stored until both units pass
  // every check, so a bad PPS also discards its good SPS.
  if (sps.size() < kNaluHeaderOffset) {
    RTC_LOG(LS_WARNING) << "SPS size  " << sps.size() << " is smaller than " << kNaluHeaderOffset;
    return;
  }
  if (H264ParseNaluType(sps[0]) != kNaluSps) {
    RTC_LOG(LS_WARNING) << "SPS Nalu header missing";
    return;
  }
  if (pps.size() < kNaluHeaderOffset) {
    RTC_LOG(LS_WARNING) << "PPS size  " << pps.size() << " is smaller than " << kNaluHeaderOffset;
    return;
  }
  if (H264ParseNaluType(pps[0]) != kNaluPps) {
    RTC_LOG(LS_WARNING) << "PPS Nalu header missing";
    return;
  }
  const std::optional<SpsParser::SpsState> parsed_sps =
      SpsParser::ParseSps(sps.data() + kNaluHeaderOffset, sps.size() - kNaluHeaderOffset);
  const std::optional<PpsIdParser::PpsState> parsed_pps =
      PpsIdParser::ParsePps(pps.data() + kNaluHeaderOffset, pps.size() - kNaluHeaderOffset);
  if (!parsed_sps) RTC_LOG(LS_WARNING) << "Failed to parse SPS.";
  if (!parsed_pps) RTC_LOG(LS_WARNING) << "Failed to parse PPS.";
  if (!parsed_sps || !parsed_pps) return;
  if (parsed_sps->id > kMaxSpsId || parsed_pps->id > kMaxPpsId) {
    RTC_LOG(LS_WARNING) << "SPS id " << parsed_sps->id << " or PPS id " << parsed_pps->id
                        << " out of range.";
    return;
  }

  SpsInfo& sps_info = sps_data_[parsed_sps->id];
  sps_info.width = static_cast<int>(parsed_sps->width);
  sps_info.height = static_cast<int>(parsed_sps->height);
  // Kept with its header byte, ready to follow a start code. Bytes already stored under this id
  // are overwritten.
  sps_info.data = sps;
  PpsInfo& pps_info = pps_data_[parsed_pps->id];
  pps_info.sps_id = static_cast<int>(parsed_pps->sps_id);
  pps_info.data = pps;
  RTC_LOG(LS_INFO) << "Inserted SPS id " << parsed_sps->id << " and PPS id " << parsed_pps->id
                   << " (referencing SPS " << parsed_pps->sps_id << ")";
}

}  // namespace webrtc
