/*
 * Turns the NAL units of an H.264 frame into RTP payloads and reads such payloads back. When
 * sending, SetPayloadData checks the units, swaps in rewritten SPS units and plans the whole frame
 * in packets_; each NextPacket call then writes one payload. The plan holds pointers, not copies,
 * so the caller's frame and input_fragments_ must stay in place until the last packet is written.
 * When receiving, each Parse call starts afresh, branches on the type in the first byte and leaves
 * its result as an offset and length into the caller's payload or modified_buffer_.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"

#include <string.h>

#include <atomic>

#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_splitter.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr size_t kNalHeaderSize = 1;
// The FU indicator and the FU header, one byte each.
constexpr size_t kFuAHeaderSize = 2;
constexpr size_t kLengthFieldSize = 2;
constexpr size_t kStapAHeaderSize = kNalHeaderSize + kLengthFieldSize;
constexpr size_t kMaxStapAUnitLength = 0xFFFF;
// Units shorter than this may start a STAP-A.
constexpr size_t kStapAStartLimit = 301;

// A NAL header byte holds the forbidden bit, two NRI bits and five type bits: 0x65 is NRI 3, type
// 5.
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kFNriMask = 0xE0;
constexpr uint8_t kNriMask = 0x60;
constexpr uint8_t kFuStartBit = 0x80;
constexpr uint8_t kFuEndBit = 0x40;

// Values from 24 up are RTP packet types that share the type field with real NAL unit types.
enum NaluType : uint8_t {
  kSlice = 1,
  kIdr = 5,
  kSps = 7,
  kPps = 8,
  kStapA = 24,
  kStapB = 25,
  kMtap16 = 26,
  kMtap24 = 27,
  kFuA = 28,
  kFuB = 29,
};

// One above the largest sample in the two tables below.
constexpr int kSpsValidBoundary = 8;

// Histogram samples of the SPS rewriter's results, by result.
constexpr int kSendSpsSample[] = {7, 4, 5, 6};
// Both tables are indexed by the numeric ParseResult, so they depend on the order of that enum.
// Receiving uses samples 0 to 3 and sending 4 to 7, which lets both directions share one
// histogram.
constexpr int kReceiveSpsSample[] = {3, 0, 1, 2};

uint8_t TypeOf(uint8_t header) { return header & kTypeMask; }

}  // namespace

RtpPacketizerH264::RtpPacketizerH264(size_t max_payload_len, size_t last_packet_reduction_len,
                                     H264PacketizationMode packetization_mode,
                                     const H264ParameterSetReaders& readers)
    : max_payload_len_(max_payload_len),
      last_packet_reduction_len_(last_packet_reduction_len),
      packetization_mode_(packetization_mode),
      readers_(readers) {
  RTC_CHECK(packetization_mode == H264PacketizationMode::NonInterleaved ||
            packetization_mode == H264PacketizationMode::SingleNalUnit);
  // Being strictly larger keeps the subtraction in PacketizeSingleNalu from wrapping and leaves at
  // least one byte.
  RTC_CHECK_GT(max_payload_len, last_packet_reduction_len);
}

size_t RtpPacketizerH264::SetPayloadData(const uint8_t* payload, size_t payload_size,
                                         const RTPFragmentationHeader* fragmentation) {
  // One object packetizes one frame. Input fragments stay after GeneratePackets refuses, so a
  // second call then fails this check as well.
  RTC_CHECK(input_fragments_.empty() && packets_.empty());
  if (fragmentation == nullptr || !CheckFragments(payload_size, *fragmentation)) return 0;
  // The count is known up front, so the vector does not reallocate while units are added.
  input_fragments_.reserve(fragmentation->fragmentation_count);
  for (size_t i = 0; i < fragmentation->fragmentation_count; ++i) {
    AddFragment(payload + fragmentation->fragmentation_offset[i], fragmentation->fragmentation_length[i],
                fragmentation->fragmentation_offset[i], payload_size);
  }
  // Units before the refused one may already be planned. Dropping them makes NextPacket return
  // false at once instead of sending part of a frame.
  if (!GeneratePackets()) {
    packets_.clear();
    num_packets_left_ = 0;
  }
  return num_packets_left_;
}

bool RtpPacketizerH264::CheckFragments(size_t payload_size, const RTPFragmentationHeader& fragmentation) const {
  for (size_t i = 0; i < fragmentation.fragmentation_count; ++i) {
    const size_t offset = fragmentation.fragmentation_offset[i];
    const size_t length = fragmentation.fragmentation_length[i];
    // Testing the offset first keeps payload_size - offset from wrapping, and no sum of offset and
    // length is formed that could overflow. With 100 bytes, offset 90 and length 11, 11 exceeds 10
    // and the frame is refused. Empty units are refused because AddFragment reads the header byte.
    if (length == 0 || offset > payload_size || length > payload_size - offset) {
      RTC_LOG(LS_ERROR) << "RtpPacketizerH264 refuses the frame: NAL unit " << i << " (offset " << offset
                        << ", length " << length << ") is empty or outside the " << payload_size
                        << " bytes of the frame.";
      return false;
    }
  }
  return true;
}

// Records one unit as a pointer into the caller's frame, or into an owned copy for a rewritten
// SPS. The last two arguments serve only the log lines.
void RtpPacketizerH264::AddFragment(const uint8_t* buffer, size_t length, size_t offset,
                                    size_t access_unit_size) {
  const uint8_t type = TypeOf(buffer[0]);
  Fragment fragment;
  fragment.buffer = buffer;
  fragment.length = length;
  if (type == kSps) {
    // The output starts with the NAL header and the rewriter gets only the bytes after it, so the
    // finished buffer is a complete unit.
    auto output = std::make_unique<std::vector<uint8_t>>(buffer, buffer + kNalHeaderSize);
    std::optional<SpsParser::SpsState> sps;
    const SpsVuiRewriter::ParseResult result =
        readers_.ParseAndRewriteSps(buffer + kNalHeaderSize, length - kNalHeaderSize, &sps, output.get());
    const int result_number = static_cast<int>(result);
    RTC_LOG(LS_VERBOSE) << "SpsVuiRewriter::ParseAndRewriteSps result " << result_number << " payload_size "
                        << access_unit_size;
    if (result_number >= 0 && result_number <= 3) {
      RTC_HISTOGRAM_ENUMERATION("WebRTC.Video.H264.SpsValid", kSendSpsSample[result_number], kSpsValidBoundary);
    }
    // With any other result, a failed parse included, the SPS is sent as it came.
    if (result == SpsVuiRewriter::ParseResult::kVuiRewritten) {
      fragment.buffer = output->data();
      fragment.length = output->size();
      // Moving the unique_ptr leaves the vector where it is, so the buffer pointer taken above
      // stays valid when the fragment itself is moved into input_fragments_.
      fragment.tmp_buffer = std::move(output);
      RTC_LOG(LS_VERBOSE) << "VuiRewrite fragoff " << offset << " fraglen " << fragment.length << " nalut "
                          << static_cast<int>(type);
      input_fragments_.push_back(std::move(fragment));
      return;
    }
  }
  RTC_LOG(LS_VERBOSE) << "SetPayloadData "
                      << " nalut " << static_cast<int>(type) << " fragoff " << offset << " fraglen " << length;
  input_fragments_.push_back(std::move(fragment));
}

// Only the last unit can end in the frame's last packet, so only it has to leave the extra room.
size_t RtpPacketizerH264::ReductionFor(size_t fragment_index) const {
  return fragment_index + 1 == input_fragments_.size() ? last_packet_reduction_len_ : 0;
}

bool RtpPacketizerH264::GeneratePackets() {
  RTC_LOG(LS_VERBOSE) << "RtpPacketizerH264::GeneratePackets packetization_mode "
                      << H264PacketizationModeName(packetization_mode_) << " max_payload_len " << max_payload_len_;
  size_t i = 0;
  while (i < input_fragments_.size()) {
    // The reduction counts towards the choice of packet type. With a reduction of 20, a 290-byte
    // unit may start a STAP-A in the middle of the frame, but as the last unit it counts as 310
    // and is fragmented.
    const size_t length = input_fragments_[i].length + ReductionFor(i);
    if (packetization_mode_ == H264PacketizationMode::SingleNalUnit) {
      if (!PacketizeSingleNalu(i)) return false;
      ++i;
    } else if (length < kStapAStartLimit) {
      // PacketizeStapA relies on this check: it must be able to take at least the first unit.
      if (length > max_payload_len_) {
        RTC_LOG(LS_ERROR) << "RtpPacketizerH264 refuses the frame: NAL unit " << i << " of "
                          << input_fragments_[i].length << " bytes does not fit a payload of " << max_payload_len_
                          << " bytes.";
        return false;
      }
      // Continues after the last unit the aggregate took, which may be several further on.
      i = PacketizeStapA(i);
    } else {
      if (max_payload_len_ - kFuAHeaderSize <= ReductionFor(i)) {
        RTC_LOG(LS_ERROR) << "RtpPacketizerH264 refuses the frame: no FU-A fits a payload of " << max_payload_len_
                          << " bytes.";
        return false;
      }
      PacketizeFuA(i);
      ++i;
    }
  }
  return true;
}

bool RtpPacketizerH264::PacketizeSingleNalu(size_t fragment_index) {
  const Fragment& fragment = input_fragments_[fragment_index];
  const size_t payload_size_left = max_payload_len_ - ReductionFor(fragment_index);
  if (fragment.length > payload_size_left) {
    RTC_LOG(LS_ERROR) << "RtpPacketizerH264 refuses the frame: Payload size left " << payload_size_left
                      << ", fragment length " << fragment.length << ", packetization mode "
                      << H264PacketizationModeName(packetization_mode_);
    return false;
  }
  // With first and last both set, NextPacket copies the unit as it stands, header byte included.
  packets_.push_back({fragment.buffer, fragment.length, true, true, false, fragment.buffer[0]});
  ++num_packets_left_;
  return true;
}

// Plans one packet, entering each unit it takes separately in packets_. For a limit of 100 and
// units of 40, 30 and 20 bytes, the room left goes from 100 to 60, then 25, then 3: the payload is
// 97 bytes, made of one header byte, three length fields and 90 bytes of units.
size_t RtpPacketizerH264::PacketizeStapA(size_t fragment_index) {
  size_t payload_size_left = max_payload_len_;
  size_t aggregated_fragments = 0;
  size_t header_bytes = 0;
  // The whole aggregate is one packet, however many entries it adds to packets_.
  ++num_packets_left_;
  while (fragment_index < input_fragments_.size()) {
    const Fragment& fragment = input_fragments_[fragment_index];
    if (payload_size_left < fragment.length + header_bytes) break;
    if (payload_size_left < fragment.length + header_bytes + ReductionFor(fragment_index)) break;
    // Matters for later units when the payload limit itself is above 65535, since the length field
    // has 16 bits.
    if (fragment.length > kMaxStapAUnitLength) break;
    packets_.push_back({fragment.buffer, fragment.length, aggregated_fragments == 0, false, true, fragment.buffer[0]});
    RTC_LOG(LS_VERBOSE) << "PacketizeStapA "
                        << " fragidx " << fragment_index << " fraglen " << fragment.length << " header "
                        << static_cast<int>(fragment.buffer[0]);
    payload_size_left -= fragment.length + header_bytes;
    // The first unit is charged no overhead, because alone it goes out as a single NAL unit. The
    // second one pays for the aggregate header and both length fields, 5 bytes; those after it pay
    // 2 each.
    header_bytes = aggregated_fragments == 0 ? kStapAHeaderSize + kLengthFieldSize : kLengthFieldSize;
    ++aggregated_fragments;
    ++fragment_index;
  }
  // The caller made sure the first unit fits.
  RTC_CHECK_GT(aggregated_fragments, 0u);
  // If only one unit was taken, it now has both flags set, and NextPacket sends it without a
  // STAP-A header.
  packets_.back().last_fragment = true;
  return fragment_index;
}

// Splits the bytes after the NAL header. A 1001-byte unit with a limit of 502 leaves 1000 bytes to
// split and 500 of room in each packet. The splitter's last argument asks for at least two
// packets: a lone fragment would have both flags set, and NextPacket would send it as a complete
// unit without its header byte.
void RtpPacketizerH264::PacketizeFuA(size_t fragment_index) {
  const Fragment& fragment = input_fragments_[fragment_index];
  // The NAL header is not sent; the FU indicator and header rebuild it.
  PayloadSplitter splitter(fragment.length - kNalHeaderSize, max_payload_len_ - kFuAHeaderSize, 0,
                           ReductionFor(fragment_index), 2);
  num_packets_left_ += splitter.num_packets();
  size_t offset = kNalHeaderSize;
  for (size_t length = splitter.NextPacketSize(); length > 0; length = splitter.NextPacketSize()) {
    RTC_LOG(LS_VERBOSE) << "PacketizeFuA off " << offset << " length " << length << " header "
                        << static_cast<int>(fragment.buffer[0]);
    // Both sides count the header byte, as offset starts behind it.
    const bool last = offset + length == fragment.length;
    packets_.push_back({fragment.buffer + offset, length, offset == kNalHeaderSize, last, false, fragment.buffer[0]});
    offset += length;
  }
}

// Returns false at the end of the plan and also when the payload cannot be allocated. In the
// second case next_packet_ and num_packets_left_ are unchanged, so the same packet can be tried
// again.
bool RtpPacketizerH264::NextPacket(rtp::Packet* packet) {
  if (next_packet_ >= packets_.size()) return false;
  const PacketUnit& unit = packets_[next_packet_];
  bool written;
  // This test must come before the one for aggregated, which is also set for a STAP-A that took
  // just one unit.
  if (unit.first_fragment && unit.last_fragment) {
    uint8_t* out = packet->AllocatePayload(unit.length);
    written = out != nullptr;
    if (written) {
      memcpy(out, unit.data, unit.length);
      ++next_packet_;
    }
  } else if (unit.aggregated) {
    written = NextAggregatePacket(packet);
  } else {
    written = NextFragmentPacket(packet);
  }
  if (!written) return false;
  // The writers have already moved next_packet_ on, so the marker lands on the frame's last
  // packet.
  packet->SetMarker(next_packet_ == packets_.size());
  --num_packets_left_;
  return true;
}

// Goes over the units twice: first to find the end, the total size and the header bits, as the
// payload must be allocated at full size, then to copy. next_packet_ moves only in the second
// pass, after the allocation has succeeded.
bool RtpPacketizerH264::NextAggregatePacket(rtp::Packet* packet) {
  size_t end = next_packet_;
  size_t size = kNalHeaderSize;
  // The NRI of an aggregate is the largest of its units'.
  uint8_t nri = 0;
  uint8_t forbidden = 0;
  for (;; ++end) {
    const PacketUnit& unit = packets_[end];
    size += kLengthFieldSize + unit.length;
    if ((unit.header & kNriMask) > nri) nri = unit.header & kNriMask;
    // One unit with the forbidden bit set is enough to set it on the aggregate.
    forbidden |= unit.header & 0x80;
    if (unit.last_fragment) break;
  }
  uint8_t* out = packet->AllocatePayload(size);
  if (out == nullptr) return false;
  // Units with headers 0x67 and 0x28 have NRI 3 and 1, which gives 0x78.
  out[0] = forbidden | nri | kStapA;
  size_t at = kNalHeaderSize;
  for (; next_packet_ <= end; ++next_packet_) {
    const PacketUnit& unit = packets_[next_packet_];
    // The cast loses nothing, because PacketizeStapA takes no unit above 0xFFFF bytes.
    ByteWriter<uint16_t>::WriteBigEndian(out + at, static_cast<uint16_t>(unit.length));
    memcpy(out + at + kLengthFieldSize, unit.data, unit.length);
    at += kLengthFieldSize + unit.length;
  }
  RTC_LOG(LS_VERBOSE) << "NextAggregatePacket aggregated_size " << size;
  return true;
}

// For a unit with header 0x65 the first byte is 0x7C in every fragment. The second is 0x85 in the
// first fragment, 0x05 in the middle and 0x45 in the last.
bool RtpPacketizerH264::NextFragmentPacket(rtp::Packet* packet) {
  const PacketUnit& unit = packets_[next_packet_];
  uint8_t* out = packet->AllocatePayload(kFuAHeaderSize + unit.length);
  if (out == nullptr) return false;
  out[0] = (unit.header & kFNriMask) | kFuA;
  out[1] = (unit.first_fragment ? kFuStartBit : 0) | (unit.last_fragment ? kFuEndBit : 0) | TypeOf(unit.header);
  memcpy(out + kFuAHeaderSize, unit.data, unit.length);
  ++next_packet_;
  RTC_LOG(LS_VERBOSE) << "NextFragmentPacket " << kFuAHeaderSize + unit.length;
  return true;
}

namespace {

// Set while aggregation or fragmentation types we do not take keep arriving,
// so that a burst of them logs once.
std::atomic<bool> g_refusing_unsupported_type{false};

void NoteUnsupportedType(uint8_t type) {
  // exchange returns the old value, so of several threads arriving together only the one that
  // changes it logs. The flag is shared by all depacketizers in the process.
  if (!g_refusing_unsupported_type.exchange(true)) {
    RTC_LOG(LS_WARNING) << "Unsupported H264 packetization type " << static_cast<int>(type)
                        << ", packets dropped.";
  }
}

}  // namespace

RtpDepacketizerH264::RtpDepacketizerH264(const H264ParameterSetReaders& readers) : readers_(readers) {}

// On success the result points into the caller's payload or into modified_buffer_, which the next
// call releases, so it must be used or copied before then. On failure parsed_payload may be partly
// filled in.
bool RtpDepacketizerH264::Parse(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length) {
  RTC_CHECK(parsed_payload != nullptr);
  if (payload_length == 0) {
    RTC_LOG(LS_ERROR) << "Empty payload.";
    return false;
  }
  offset_ = 0;
  length_ = payload_length;
  modified_buffer_.reset();
  // Clears the NAL unit records of an earlier packet; ProcessNalu appends to this list and would
  // otherwise add to old entries.
  parsed_payload->video.h264 = RTPVideoHeaderH264();

  const uint8_t type = TypeOf(payload[0]);
  bool parsed;
  if (type == kFuA) {
    parsed = ParseFuaNalu(parsed_payload, payload);
  } else if (type == kStapB || type == kMtap16 || type == kMtap24 || type == kFuB) {
    // Interleaved-mode packets: not ours to pass on as NAL units.
    NoteUnsupportedType(type);
    return false;
  } else {
    parsed = ProcessStapAOrSingleNalu(parsed_payload, payload);
  }
  if (!parsed) return false;
  // Any payload that parses, in any depacketizer, arms the warning again.
  g_refusing_unsupported_type.store(false, std::memory_order_relaxed);
  // offset_ refers to whichever buffer is chosen here: it is 0 for a rebuilt or rewritten payload
  // and 2 for a later FU-A fragment.
  const uint8_t* buffer = modified_buffer_ ? modified_buffer_->data() : payload;
  parsed_payload->payload = buffer + offset_;
  parsed_payload->payload_length = length_;
  return true;
}

bool RtpDepacketizerH264::ProcessStapAOrSingleNalu(ParsedPayload* parsed_payload, const uint8_t* payload) {
  RTPVideoHeader& video = parsed_payload->video;
  RTPVideoHeaderH264& h264 = video.h264;
  video.width = 0;
  video.height = 0;
  video.codec = kRtpVideoH264;
  video.is_first_packet_in_frame = true;
  RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu is_first_packet_in_frame";
  h264.frame_begin_flag = false;
  // Starts as a delta frame. An SPS or IDR unit anywhere in the payload raises it to a key frame,
  // and no later unit lowers it again.
  parsed_payload->frame_type = ReceivedFrameType::kVideoFrameDelta;

  const size_t payload_length = length_;
  if (TypeOf(payload[0]) != kStapA) {
    h264.packetization_type = kH264SingleNalu;
    h264.nalu_type = TypeOf(payload[0]);
    return ProcessNalu(parsed_payload, payload, payload_length, 0, payload_length, true, false);
  }
  // A header, one length field and at least one byte of unit are required, which also makes the
  // read of the first unit's type below stay in range.
  if (payload_length <= kStapAHeaderSize) {
    RTC_LOG(LS_ERROR) << "StapA header truncated.";
    return false;
  }
  // Every length field is checked before any unit is looked at.
  for (size_t offset = kNalHeaderSize; offset < payload_length;) {
    // The room for the length field is tested first, so the second subtraction cannot wrap. In a
    // 7-byte payload, the first length may be at most 7 - 1 - 2 = 4.
    if (payload_length - offset < kLengthFieldSize ||
        ByteReader<uint16_t>::ReadBigEndian(payload + offset) > payload_length - offset - kLengthFieldSize) {
      RTC_LOG(LS_ERROR) << "StapA packet with incorrect NALU packet lengths.";
      return false;
    }
    offset += kLengthFieldSize + ByteReader<uint16_t>::ReadBigEndian(payload + offset);
  }
  h264.packetization_type = kH264StapA;
  h264.nalu_type = TypeOf(payload[kStapAHeaderSize]);
  // Walks the payload as received, even after ProcessSps has made a rewritten copy, so the offsets
  // stay correct when the copy has a different size.
  for (size_t offset = kNalHeaderSize; offset < payload_length;) {
    const size_t start = offset + kLengthFieldSize;
    const size_t end = start + ByteReader<uint16_t>::ReadBigEndian(payload + offset);
    if (!ProcessNalu(parsed_payload, payload, payload_length, start, end, offset == kNalHeaderSize, true)) {
      return false;
    }
    offset = end;
  }
  return true;
}

// Records the unit's type and parameter set ids in the header. Ids that cannot be read cost only a
// warning and the packet is kept; an empty unit or a nested STAP-A or FU-A refuses the whole
// packet.
bool RtpDepacketizerH264::ProcessNalu(ParsedPayload* parsed_payload, const uint8_t* payload,
                                      size_t payload_length, size_t start, size_t end, bool first_unit,
                                      bool stap_a) {
  RTPVideoHeaderH264& h264 = parsed_payload->video.h264;
  // Reached for a zero length field, which the length check in the caller lets through.
  if (start == end) {
    RTC_LOG(LS_ERROR) << "STAP-A packet too short";
    return false;
  }
  NaluInfo nalu;
  nalu.type = TypeOf(payload[start]);
  const size_t body = start + kNalHeaderSize;
  RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu # "
                      << " startoff " << body << " endoff " << end << " nalut " << static_cast<int>(nalu.type);
  switch (nalu.type) {
    case kSps:
      ProcessSps(parsed_payload, payload, payload_length, start, end, stap_a, &nalu);
      parsed_payload->frame_type = ReceivedFrameType::kVideoFrameKey;
      break;
    case kPps: {
      uint32_t pps_id, sps_id;
      if (readers_.ParseSpsPpsIds(payload + body, end - body, &pps_id, &sps_id)) {
        nalu.pps_id = static_cast<int>(pps_id);
        nalu.sps_id = static_cast<int>(sps_id);
        RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu "
                            << " H264::NaluType::kPps ppsid " << pps_id << " spsid " << sps_id << " fbeg 1";
      } else {
        RTC_LOG(LS_WARNING) << "Failed to parse PPS id and SPS id from PPS slice.";
      }
      break;
    }
    case kIdr:
    case kSlice: {
      if (nalu.type == kIdr) {
        parsed_payload->frame_type = ReceivedFrameType::kVideoFrameKey;
        RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu "
                            << " H264::NaluType::kIdr";
      }
      const std::optional<uint32_t> pps_id = readers_.ParsePpsIdFromSlice(payload + body, end - body);
      if (pps_id) {
        nalu.pps_id = static_cast<int>(*pps_id);
        RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu "
                            << " H264::NaluType::kSlice "
                            << " ppsid " << *pps_id;
        // The reader gets the unit with its header byte here, while the id readers get only the
        // bytes after it. Only a non-IDR slice in the first unit can set the flag this way; an SPS
        // sets it in ProcessSps.
        if (first_unit && nalu.type == kSlice && readers_.IsFirstMBOfSlice(payload + start, end - start)) {
          h264.frame_begin_flag = true;
        }
      } else {
        RTC_LOG(LS_WARNING) << "Failed to parse PPS id from slice of type: " << static_cast<int>(nalu.type);
      }
      break;
    }
    // Parse sends a packet of type FU-A elsewhere and a STAP-A is unpacked by the caller, so these
    // types show up here only as units inside a STAP-A.
    case kStapA:
    case kFuA:
      RTC_LOG(LS_WARNING) << "Unexpected STAP-A or FU-A received.";
      return false;
    default:
      break;
  }
  // Units past the limit go unrecorded but remain in the payload passed on.
  if (h264.nalus_length < kMaxNalusPerPacket) {
    h264.nalus[h264.nalus_length++] = nalu;
  } else {
    RTC_LOG(LS_WARNING) << "Received packet containing more than " << kMaxNalusPerPacket
                        << " NAL units. Will not keep track sps and pps ids for all of them.";
  }
  return true;
}

void RtpDepacketizerH264::ProcessSps(ParsedPayload* parsed_payload, const uint8_t* payload,
                                     size_t payload_length, size_t start, size_t end, bool stap_a,
                                     NaluInfo* nalu) {
  const size_t body = start + kNalHeaderSize;
  // The copy begins with everything up to and including the SPS header, so earlier units of a
  // STAP-A are kept and the rewriter's bytes follow directly.
  auto output = std::make_unique<std::vector<uint8_t>>(payload, payload + body);
  std::optional<SpsParser::SpsState> sps;
  const SpsVuiRewriter::ParseResult result =
      readers_.ParseAndRewriteSps(payload + body, end - body, &sps, output.get());
  const int result_number = static_cast<int>(result);
  RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu ParseAndRewriteSps"
                      << " result " << result_number;
  if (result_number >= 0 && result_number <= 3) {
    RTC_HISTOGRAM_ENUMERATION("WebRTC.Video.H264.SpsValid", kReceiveSpsSample[result_number], kSpsValidBoundary);
  }
  // Takes off the copied prefix but counts the NAL header again, as a STAP-A length field covers
  // it.
  const size_t rewritten_length = output->size() - body + kNalHeaderSize;
  // A rewritten unit that a length field cannot describe is passed on as it came.
  if (result == SpsVuiRewriter::ParseResult::kVuiRewritten && (!stap_a || rewritten_length <= kMaxStapAUnitLength)) {
    if (modified_buffer_) {
      RTC_LOG(LS_WARNING) << "More than one H264 SPS NAL units needing rewriting found within a single STAP-A "
                             "packet. Keeping the first and rewriting the last.";
    }
    if (stap_a) {
      // The length field sits in the two bytes before the unit and still holds the old length.
      ByteWriter<uint16_t>::WriteBigEndian(output->data() + start - kLengthFieldSize,
                                           static_cast<uint16_t>(rewritten_length));
    }
    // Adds the units behind the SPS. Each copy is built from the received payload, so a second
    // rewritten SPS replaces the first copy, and the first SPS goes out as received.
    output->insert(output->end(), payload + end, payload + payload_length);
    modified_buffer_ = std::move(output);
    length_ = modified_buffer_->size();
  }
  // The payload is still passed on, marked as a key frame by the caller, but without a resolution
  // or SPS id.
  if (!sps) {
    RTC_LOG(LS_WARNING) << "Failed to parse SPS id from SPS slice.";
    return;
  }
  parsed_payload->video.width = static_cast<uint16_t>(sps->width);
  parsed_payload->video.height = static_cast<uint16_t>(sps->height);
  nalu->sps_id = static_cast<int>(sps->id);
  RTC_LOG(LS_VERBOSE) << "ProcessStapAOrSingleNalu "
                      << " H264::NaluType::kSps sps_id " << sps->id << " fbeg 1";
  parsed_payload->video.h264.frame_begin_flag = true;
}

// Only the first fragment is copied, because its NAL header has to be rebuilt in front of the
// data. Later fragments are handed out in place, without their two FU bytes.
bool RtpDepacketizerH264::ParseFuaNalu(ParsedPayload* parsed_payload, const uint8_t* payload) {
  if (length_ < kFuAHeaderSize) {
    RTC_LOG(LS_ERROR) << "FU-A NAL units truncated.";
    return false;
  }
  RTPVideoHeader& video = parsed_payload->video;
  RTPVideoHeaderH264& h264 = video.h264;
  const uint8_t fnri = payload[0] & kFNriMask;
  const uint8_t original_type = TypeOf(payload[1]);
  const bool first_fragment = (payload[1] & kFuStartBit) != 0;
  RTC_LOG(LS_VERBOSE) << "ParseFuaNalu orig_nalt " << static_cast<int>(original_type) << " firstfrag "
                      << (first_fragment ? 1 : 0);
  h264.frame_begin_flag = false;
  NaluInfo nalu;
  nalu.type = original_type;
  if (first_fragment) {
    offset_ = 0;
    // One byte less in total: two FU bytes give way to one NAL header. A 100-byte payload becomes
    // a 99-byte buffer, 98 bytes of which are the fragment.
    length_ -= kNalHeaderSize;
    const std::optional<uint32_t> pps_id =
        readers_.ParsePpsIdFromSlice(payload + kFuAHeaderSize, length_ - kNalHeaderSize);
    if (pps_id) {
      nalu.pps_id = static_cast<int>(*pps_id);
    } else {
      RTC_LOG(LS_WARNING) << "Failed to parse PPS from first fragment of FU-A NAL unit with original type: "
                          << static_cast<int>(original_type);
    }
    // The copy starts at the FU header, whose byte is then overwritten with the NAL header: FU
    // bytes 0x7C 0x85 become 0x65.
    modified_buffer_ = std::make_unique<std::vector<uint8_t>>(payload + kNalHeaderSize, payload + kNalHeaderSize + length_);
    (*modified_buffer_)[0] = fnri | original_type;
  } else {
    offset_ = kFuAHeaderSize;
    length_ -= kFuAHeaderSize;
  }
  parsed_payload->frame_type =
      original_type == kIdr ? ReceivedFrameType::kVideoFrameKey : ReceivedFrameType::kVideoFrameDelta;
  video.width = 0;
  video.height = 0;
  video.codec = kRtpVideoH264;
  // Later fragments report false, which tells a reader such as the fuzzer to append them to the
  // unit already begun.
  video.is_first_packet_in_frame = first_fragment;
  h264.packetization_type = kH264FuA;
  h264.nalu_type = original_type;
  // The mask ignores the end bit and the reserved bit, leaving start bit and type. Requiring the
  // start bit also guarantees that modified_buffer_ was filled above.
  if ((payload[1] & 0x9F) == (kFuStartBit | kSlice) &&
      readers_.IsFirstMBOfSlice(modified_buffer_->data(), modified_buffer_->size())) {
    h264.frame_begin_flag = true;
  }
  // Later fragments carry no slice header to read an id from, so they leave the list as Parse
  // reset it.
  if (first_fragment) {
    h264.nalus[0] = nalu;
    h264.nalus_length = 1;
  }
  return true;
}

}  // namespace webrtc
