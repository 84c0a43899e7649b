// Feeds arbitrary payloads to every video depacketizer, and arbitrary
// frames through packetizer and depacketizer of each format, which must give
// the frame back. The first byte picks the case.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/checks.h"

namespace {

using webrtc::RtpDepacketizer;
using Bytes = std::vector<uint8_t>;

// RoundTrip and the plain parse case both take their format from here, indexed by the low two bits
// of the first input byte, so the table must keep four entries.
constexpr webrtc::RtpVideoCodecTypes kTypes[] = {webrtc::kRtpVideoGeneric, webrtc::kRtpVideoVp8,
                                                 webrtc::kRtpVideoVp9, webrtc::kRtpVideoH264};

// Reads every byte the depacketizer hands out, so a payload range reaching outside its buffer
// shows up under a memory checker. The sum merely wraps at 256 and carries no meaning.
uint8_t Touch(const RtpDepacketizer::ParsedPayload& parsed) {
  uint8_t sum = 0;
  for (size_t i = 0; i < parsed.payload_length; ++i) sum = static_cast<uint8_t>(sum + parsed.payload[i]);
  return sum;
}

// Reads bytes from the front of the input; 0 once it is used up.
struct Reader {
  // The comma operator lowers size first, then yields the current byte and steps data past it.
  uint8_t Next() { return size > 0 ? (--size, *data++) : 0; }
  const uint8_t* data;
  size_t size;
};

// VP8 and VP9 fields draw on the same four bytes, whichever format is tested. The bits of the
// first decide which optional fields are present, so used-up input yields a header with the
// optional fields absent.
webrtc::RTPVideoHeader HeaderFrom(Reader* in) {
  webrtc::RTPVideoHeader header;
  const uint8_t a = in->Next(), b = in->Next(), c = in->Next(), d = in->Next();
  // A 15-bit value: b = 0x81 and c = 0x02 give 258. The top bit of b is left out here and decides
  // ss_data_available below.
  header.vp8.pictureId = (a & 1) ? static_cast<int16_t>(((b & 0x7F) << 8) | c) : -1;
  header.vp8.tl0PicIdx = (a & 2) ? d : -1;
  header.vp8.temporalIdx = (a & 4) ? (b & 3) : webrtc::kNoTemporalIdx;
  header.vp8.keyIdx = (a & 8) ? (c & 0x1F) : -1;
  header.vp8.nonReference = a & 16;
  webrtc::RTPVideoHeaderVP9& vp9 = header.vp9;
  vp9.picture_id = (a & 1) ? static_cast<int16_t>(((b & 0x7F) << 8) | c) : -1;
  vp9.max_picture_id = (a & 32) ? 127 : 0x7FFF;
  vp9.flexible_mode = a & 64;
  vp9.inter_pic_predicted = a & 128;
  vp9.temporal_idx = (a & 4) ? (d & 7) : webrtc::kNoTemporalIdx;
  vp9.spatial_idx = (a & 8) ? ((d >> 3) & 7) : webrtc::kNoSpatialIdx;
  vp9.num_ref_pics = d >> 6;
  for (size_t i = 0; i < webrtc::kMaxVp9RefPics; ++i) vp9.pid_diff[i] = in->Next() & 0x7F;
  vp9.ss_data_available = b & 0x80;
  vp9.num_spatial_layers = 1 + (d & 7);
  vp9.spatial_layer_resolution_present = c & 0x80;
  // At most 7 frames, each taking two more input bytes.
  vp9.gof.num_frames_in_gof = in->Next() & 7;
  for (size_t i = 0; i < vp9.gof.num_frames_in_gof; ++i) {
    vp9.gof.num_ref_pics[i] = in->Next() & 3;
    vp9.gof.pid_diff[i][0] = in->Next();
  }
  return header;
}

void RoundTrip(webrtc::RtpVideoCodecTypes type, Reader in) {
  const webrtc::RTPVideoHeader header = HeaderFrom(&in);
  // Gives 40 to 2080 bytes. The reduction stays below 32, so the packetizer's check that the
  // payload size exceeds it holds for any input.
  const size_t max_payload_len = 40 + in.Next() * 8;
  const size_t reduction = in.Next() % 32;
  // H.264 frames are cut into NAL units of the lengths the next bytes say.
  webrtc::RTPFragmentationHeader fragmentation;
  std::vector<Bytes> units;
  // A copy, because header bits are changed below and the result is compared with this changed
  // frame.
  Bytes frame(in.data, in.data + in.size);
  // A VP8 key frame needs a real frame header: these are delta frames.
  if (type == webrtc::kRtpVideoVp8 && !frame.empty()) frame[0] |= 1;
  size_t offset = 0;
  bool has_sps = false;
  while (type == webrtc::kRtpVideoH264 && offset < frame.size()) {
    // Packet types are no NAL unit types.
    if ((frame[offset] & 0x1F) >= 24 && (frame[offset] & 0x1F) <= 29) frame[offset] &= 0xEF;
    // The unit's own header byte picks its length, cut at the end of the frame: 0x65 is 101 and
    // asks for 708 bytes.
    const size_t length = std::min<size_t>(frame.size() - offset, 1 + frame[offset] * 7);
    units.emplace_back(frame.begin() + offset, frame.begin() + offset + length);
    has_sps = has_sps || (frame[offset] & 0x1F) == 7;
    offset += length;
  }
  fragmentation.VerifyAndAllocateFragmentationHeader(units.size());
  // The offset advances before the index does, so it adds the length of the unit just described.
  for (size_t i = 0, at = 0; i < units.size(); at += units[i].size(), ++i) {
    fragmentation.fragmentation_offset[i] = at;
    fragmentation.fragmentation_length[i] = units[i].size();
  }
  auto packetizer = webrtc::RtpPacketizer::Create(type, max_payload_len, reduction, &header,
                                                  webrtc::ReceivedFrameType::kVideoFrameKey);
  const size_t planned = packetizer->SetPayloadData(frame.data(), frame.size(), &fragmentation);
  auto depacketizer = RtpDepacketizer::Create(type);
  webrtc::rtp::Packet packet(nullptr, 1 << 16);
  Bytes joined;
  std::vector<Bytes> joined_units;
  size_t written = 0;
  while (packetizer->NextPacket(&packet)) {
    ++written;
    const webrtc::rtp::Packet::View payload = packet.Payload();
    RTC_CHECK_LE(payload.size, max_payload_len);
    RtpDepacketizer::ParsedPayload parsed;
    RTC_CHECK(depacketizer->Parse(&parsed, payload.data, payload.size));
    Touch(parsed);
    const uint8_t* p = parsed.payload;
    if (type != webrtc::kRtpVideoH264) {
      joined.insert(joined.end(), p, p + parsed.payload_length);
    } else if (parsed.video.h264.packetization_type == webrtc::kH264StapA) {
      // A STAP-A comes back whole, so the walk skips its header byte and follows the 16-bit
      // lengths. For 78 00 02 AA BB 00 01 CC, units start after the lengths at 1 and 5, and the
      // walk ends at 8.
      for (size_t at = 1; at + 2 <= parsed.payload_length; at += 2 + ((p[at] << 8) | p[at + 1])) {
        joined_units.emplace_back(p + at + 2, p + at + 2 + ((p[at] << 8) | p[at + 1]));
      }
    } else if (parsed.video.h264.packetization_type == webrtc::kH264FuA && !parsed.video.is_first_packet_in_frame) {
      // A unit to extend exists, because the first fragment of an FU-A takes the branch below and
      // opens one.
      joined_units.back().insert(joined_units.back().end(), p, p + parsed.payload_length);
    } else {
      joined_units.emplace_back(p, p + parsed.payload_length);
    }
  }
  // NextPacket also returns false when a payload cannot be written, so a short count means that
  // only part of the frame came back and cannot be compared.
  if (written != planned || planned == 0) return;  // Refused frames and unwritable headers.
  if (type == webrtc::kRtpVideoH264) {
    // A rewritten SPS is not the unit that went in.
    RTC_CHECK(has_sps || joined_units == units);
  } else {
    RTC_CHECK(joined == frame);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Values 0 to 3 parse the rest directly, 4 to 7 make the round trip. A first byte of 0x0E gives
  // 6, a VP9 round trip.
  const uint8_t choice = data[0] & 7;
  const webrtc::RtpVideoCodecTypes type = kTypes[choice & 3];
  if (choice < 4) {
    auto depacketizer = RtpDepacketizer::Create(type);
    RtpDepacketizer::ParsedPayload parsed;
    if (depacketizer->Parse(&parsed, data + 1, size - 1)) Touch(parsed);
  } else {
    RoundTrip(type, Reader{data + 1, size - 1});
  }
  return 0;
}
