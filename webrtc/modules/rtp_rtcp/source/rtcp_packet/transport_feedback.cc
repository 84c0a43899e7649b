/*
 * Builds, writes and parses feedback that tells which packets of a sequence arrived and at what
 * time distances. SetBase comes first; AddReceivedPacket then turns an arrival time into a delta
 * and reports its size in bytes, or 0 for a gap, to AddDeltaSize. That packs the sizes into
 * last_chunk_ and moves finished chunks to encoded_chunks_. Create writes these chunks, the open
 * one and the deltas, and Parse rebuilds the same state from a payload. size_bytes_ is updated
 * along the way so that the size limit can be tested before a symbol is added.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"

#include <algorithm>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace rtcp {
namespace {

// Header, common feedback, base sequence, status count, base time and
// feedback sequence.
constexpr size_t kTransportFeedbackHeaderSizeBytes = 4 + 8 + 8;
constexpr size_t kChunkSizeBytes = 2;
// The length field counts 32-bit words in 16 bits.
constexpr size_t kMaxSizeBytes = (1 << 16) * 4;
// Common feedback, the fixed fields and at least one chunk.
constexpr size_t kMinPayloadSizeBytes = 8 + 8 + 2;
// The base time has 24 bits and counts units of kBaseScaleFactor microseconds, so it repeats after
// this span.
constexpr int64_t kTimeWrapPeriodUs =
    (int64_t{1} << 24) * TransportFeedback::kBaseScaleFactor;

}  // namespace

// These definitions matter before C++17 because some of the constants are bound to references, as
// std::min does with the capacities below.
constexpr uint8_t TransportFeedback::kFeedbackMessageType;
constexpr int TransportFeedback::kDeltaScaleFactor;
constexpr int64_t TransportFeedback::kBaseScaleFactor;
constexpr size_t TransportFeedback::kMaxReportedPackets;
constexpr size_t TransportFeedback::LastChunk::kMaxRunLengthCapacity;
constexpr size_t TransportFeedback::LastChunk::kMaxOneBitCapacity;
constexpr size_t TransportFeedback::LastChunk::kMaxTwoBitCapacity;
constexpr size_t TransportFeedback::LastChunk::kMaxVectorCapacity;

void TransportFeedback::LastChunk::Clear() {
  size_ = 0;
  // An empty chunk counts as uniform; the first Add then compares the size with itself and keeps
  // the flag true.
  all_same_ = true;
  has_large_delta_ = false;
}

bool TransportFeedback::LastChunk::CanAdd(uint8_t delta_size) const {
  RTC_DCHECK_LE(delta_size, 2);
  // Below seven symbols any mix still fits a two-bit chunk. Up to fourteen fit if none is 2, and
  // beyond that only a run of one value does. Seven ones and a zero can thus still take a 0 or 1,
  // but not a 2.
  if (size_ < kMaxTwoBitCapacity)
    return true;
  if (size_ < kMaxOneBitCapacity && !has_large_delta_ && delta_size != 2)
    return true;
  if (size_ < kMaxRunLengthCapacity && all_same_ && delta_sizes_[0] == delta_size)
    return true;
  return false;
}

void TransportFeedback::LastChunk::Add(uint8_t delta_size) {
  RTC_DCHECK(CanAdd(delta_size));
  // Sizes beyond the array need no storage, because CanAdd lets the chunk grow that far only as a
  // run, which delta_sizes_[0] describes. The store must come before the comparison below, which
  // reads that element for the first symbol.
  if (size_ < kMaxVectorCapacity)
    delta_sizes_[size_] = delta_size;
  size_++;
  all_same_ = all_same_ && delta_size == delta_sizes_[0];
  has_large_delta_ = has_large_delta_ || delta_size == 2;
}

uint16_t TransportFeedback::LastChunk::Emit() {
  // A chunk is closed only once some size no longer fits; until then a longer encoding might still
  // be possible.
  RTC_DCHECK(!CanAdd(0) || !CanAdd(1) || !CanAdd(2));
  // Runs are tested first because a long run has only its first sizes in the array, which the
  // vector forms could not use.
  if (all_same_) {
    uint16_t chunk = EncodeRunLength();
    Clear();
    return chunk;
  }
  if (size_ == kMaxOneBitCapacity) {
    uint16_t chunk = EncodeOneBit();
    Clear();
    return chunk;
  }
  RTC_DCHECK_GE(size_, kMaxTwoBitCapacity);
  // Here 7 to 13 mixed symbols are present. With ten of them, seven are written and three move to
  // the front, and at most six can remain, so any size fits afterwards.
  uint16_t chunk = EncodeTwoBit(kMaxTwoBitCapacity);
  // The sizes beyond the first seven open the next chunk.
  size_ -= kMaxTwoBitCapacity;
  all_same_ = true;
  has_large_delta_ = false;
  // The flags are rebuilt from the remaining symbols alone, since the emitted ones may have been
  // the cause of a mix or a large delta.
  for (size_t i = 0; i < size_; ++i) {
    uint8_t delta_size = delta_sizes_[kMaxTwoBitCapacity + i];
    delta_sizes_[i] = delta_size;
    all_same_ = all_same_ && delta_size == delta_sizes_[0];
    has_large_delta_ = has_large_delta_ || delta_size == 2;
  }
  return chunk;
}

// Leaves the chunk unchanged, so Create can be repeated and more packets can be added after it.
uint16_t TransportFeedback::LastChunk::EncodeLast() const {
  RTC_DCHECK_GT(size_, 0);
  if (all_same_)
    return EncodeRunLength();
  if (size_ <= kMaxTwoBitCapacity)
    return EncodeTwoBit(size_);
  // More than seven mixed symbols can only be zeros and ones, because CanAdd and the decoders
  // allow no large delta there.
  return EncodeOneBit();
}

void TransportFeedback::LastChunk::AppendTo(std::vector<uint8_t>* deltas) const {
  if (all_same_) {
    // A run may be longer than the array, so its single value is repeated size_ times.
    deltas->insert(deltas->end(), size_, delta_sizes_[0]);
  } else {
    deltas->insert(deltas->end(), delta_sizes_, delta_sizes_ + size_);
  }
}

void TransportFeedback::LastChunk::Decode(uint16_t chunk, size_t max_size) {
  // The top bit separates runs from vectors, and the next bit the one-bit from the two-bit vector.
  // max_size is the number of symbols still expected, which cuts off the unused tail of the last
  // chunk.
  if ((chunk & 0x8000) == 0) {
    DecodeRunLength(chunk, max_size);
  } else if ((chunk & 0x4000) == 0) {
    DecodeOneBit(chunk, max_size);
  } else {
    DecodeTwoBit(chunk, max_size);
  }
}

//  One Bit Status Vector Chunk
//  |T|S|       symbol list         |
//   T = 1, S = 0, 14 one-bit symbols.
uint16_t TransportFeedback::LastChunk::EncodeOneBit() const {
  RTC_DCHECK(!has_large_delta_);
  RTC_DCHECK_LE(size_, kMaxOneBitCapacity);
  uint16_t chunk = 0x8000;
  // The first symbol takes the highest of the 14 bits: 1, 0, 1 followed by zeros gives 0xA800.
  for (size_t i = 0; i < size_; ++i)
    chunk |= delta_sizes_[i] << (kMaxOneBitCapacity - 1 - i);
  return chunk;
}

void TransportFeedback::LastChunk::DecodeOneBit(uint16_t chunk, size_t max_size) {
  RTC_DCHECK_EQ(chunk & 0xc000, 0x8000);
  size_ = std::min(kMaxOneBitCapacity, max_size);
  has_large_delta_ = false;
  // Left false even if the symbols happen to be equal, so that AppendTo copies them from the
  // array.
  all_same_ = false;
  for (size_t i = 0; i < size_; ++i)
    delta_sizes_[i] = (chunk >> (kMaxOneBitCapacity - 1 - i)) & 0x01;
}

//  Two Bit Status Vector Chunk
//  |T|S|       symbol list         |
//   T = 1, S = 1, 7 two-bit symbols.
uint16_t TransportFeedback::LastChunk::EncodeTwoBit(size_t size) const {
  RTC_DCHECK_LE(size, size_);
  uint16_t chunk = 0xc000;
  // Sizes 1 and 2 alone give 0xD800. Unused positions stay zero, and the reader skips them through
  // the status count.
  for (size_t i = 0; i < size; ++i)
    chunk |= delta_sizes_[i] << 2 * (kMaxTwoBitCapacity - 1 - i);
  return chunk;
}

void TransportFeedback::LastChunk::DecodeTwoBit(uint16_t chunk, size_t max_size) {
  RTC_DCHECK_EQ(chunk & 0xc000, 0xc000);
  size_ = std::min(kMaxTwoBitCapacity, max_size);
  // Set without looking at the symbols, which keeps CanAdd from extending this chunk in one-bit
  // form.
  has_large_delta_ = true;
  all_same_ = false;
  for (size_t i = 0; i < size_; ++i)
    delta_sizes_[i] = (chunk >> 2 * (kMaxTwoBitCapacity - 1 - i)) & 0x03;
}

//  Run Length Status Vector Chunk
//  |T| S |       Run Length        |
//   T = 0, S = symbol, 13-bit run length.
uint16_t TransportFeedback::LastChunk::EncodeRunLength() const {
  RTC_DCHECK(all_same_);
  RTC_DCHECK_LE(size_, kMaxRunLengthCapacity);
  // Five packets with one-byte deltas give (1 << 13) | 5 = 0x2005.
  return static_cast<uint16_t>((delta_sizes_[0] << 13) | size_);
}

void TransportFeedback::LastChunk::DecodeRunLength(uint16_t chunk, size_t max_count) {
  RTC_DCHECK_EQ(chunk & 0x8000, 0);
  // The run length may be zero or exceed the symbols still expected; the latter is cut to
  // max_count.
  size_ = std::min<size_t>(chunk & 0x1fff, max_count);
  uint8_t delta_size = (chunk >> 13) & 0x03;
  // The two-bit symbol can also be 3, which is no delta size; Parse rejects it when it reaches the
  // deltas.
  has_large_delta_ = delta_size >= 2;
  all_same_ = true;
  // Only the first is read back for a run; fill the rest for the vector forms.
  for (size_t i = 0; i < std::min<size_t>(size_, kMaxVectorCapacity); ++i)
    delta_sizes_[i] = delta_size;
  if (size_ == 0)
    delta_sizes_[0] = delta_size;
}

TransportFeedback::TransportFeedback()
    : base_seq_no_(0),
      num_seq_no_(0),
      base_time_ticks_(0),
      feedback_seq_(0),
      last_timestamp_us_(0),
      size_bytes_(kTransportFeedbackHeaderSizeBytes) {}

void TransportFeedback::SetBase(uint16_t base_sequence, int64_t ref_timestamp_us) {
  // Sequence numbers are derived from the base plus the count, so moving the base later would
  // renumber the packets already added.
  RTC_DCHECK_EQ(num_seq_no_, 0);
  RTC_DCHECK_GE(ref_timestamp_us, 0);
  base_seq_no_ = base_sequence;
  // Reducing by the wrap period first keeps the quotient below 2^24.
  base_time_ticks_ = static_cast<int32_t>((ref_timestamp_us % kTimeWrapPeriodUs) / kBaseScaleFactor);
  // Restarts from the rounded base, not from ref_timestamp_us, so the first delta also carries the
  // part lost by rounding.
  last_timestamp_us_ = GetBaseTimeUs();
}

bool TransportFeedback::AddReceivedPacket(uint16_t sequence_number, int64_t timestamp_us) {
  // The delta of the timestamps, wrapped as the 24-bit base time wraps.
  int64_t delta_full = (timestamp_us - last_timestamp_us_) % kTimeWrapPeriodUs;
  if (delta_full > kTimeWrapPeriodUs / 2)
    delta_full -= kTimeWrapPeriodUs;
  // Adding half a tick with the sign of the delta makes the truncating division round to nearest.
  // With a scale of 250, 374 us gives 1 tick and 375 us gives 2.
  delta_full += delta_full < 0 ? -(kDeltaScaleFactor / 2) : kDeltaScaleFactor / 2;
  delta_full /= kDeltaScaleFactor;

  int16_t delta = static_cast<int16_t>(delta_full);
  // The cast changes a value outside the signed 16-bit range of a large delta, and the comparison
  // detects it.
  if (delta != delta_full) {
    RTC_LOG(LS_WARNING) << "Delta value too large ( >= 2^16 ticks )";
    return false;
  }

  // The sum wraps at 16 bits: base 65535 with one symbol makes 0 the next number.
  uint16_t next_seq_no = base_seq_no_ + num_seq_no_;
  if (sequence_number != next_seq_no) {
    uint16_t last_seq_no = next_seq_no - 1;
    // Packets must be added in sequence order; a number that is not newer than the last one
    // reported is refused.
    if (!IsNewerSequenceNumber(sequence_number, last_seq_no))
      return false;
    // Each skipped number needs a symbol of its own. If 11 is next and 13 arrives, 11 and 12 are
    // added with size 0.
    for (; next_seq_no != sequence_number; ++next_seq_no) {
      if (!AddDeltaSize(0))
        return false;
    }
  }

  // One byte holds 0 to 255 unsigned; -1 or 256 needs the signed two-byte form.
  uint8_t delta_size = (delta >= 0 && delta <= 0xff) ? 1 : 2;
  if (!AddDeltaSize(delta_size))
    return false;

  packets_.emplace_back(sequence_number, delta, delta_size == 2);
  // Advances by the rounded delta, as Parse does, so rounding errors do not add up over many
  // packets.
  last_timestamp_us_ += delta * kDeltaScaleFactor;
  // Only the delta bytes are counted here; AddDeltaSize has already counted any new chunk.
  size_bytes_ += delta_size;
  return true;
}

bool TransportFeedback::AddDeltaSize(uint8_t delta_size) {
  if (num_seq_no_ == kMaxReportedPackets)
    return false;
  // The two bytes of an open chunk are counted with its first symbol, so later symbols in it cost
  // nothing but their deltas.
  size_t add_chunk_size = last_chunk_.Empty() ? kChunkSizeBytes : 0;
  if (size_bytes_ + delta_size + add_chunk_size > kMaxSizeBytes)
    return false;

  if (last_chunk_.CanAdd(delta_size)) {
    size_bytes_ += add_chunk_size;
    last_chunk_.Add(delta_size);
    ++num_seq_no_;
    return true;
  }
  // The size does not fit the open chunk, so a further chunk is needed and its two bytes must fit
  // as well.
  if (size_bytes_ + delta_size + kChunkSizeBytes > kMaxSizeBytes)
    return false;

  // The emitted chunk was counted when it was opened; the added two bytes are for the one that now
  // takes this symbol.
  encoded_chunks_.push_back(last_chunk_.Emit());
  size_bytes_ += kChunkSizeBytes;
  last_chunk_.Add(delta_size);
  ++num_seq_no_;
  return true;
}

void TransportFeedback::Clear() {
  num_seq_no_ = 0;
  // Keeps the base sequence number, base time and feedback sequence, so packets can be added again
  // from the same base.
  last_timestamp_us_ = GetBaseTimeUs();
  packets_.clear();
  encoded_chunks_.clear();
  last_chunk_.Clear();
  size_bytes_ = kTransportFeedbackHeaderSizeBytes;
}

//  |V=2|P|  FMT=15 |    PT=205     |           length              |
//  |                     SSRC of packet sender                     |
//  |                      SSRC of media source                     |
//  |      base sequence number     |      packet status count      |
//  |                 reference time                | fb pkt. count |
//  |          packet chunk         |         packet chunk          |
//  .                                                               .
//  |         packet chunk          |  recv delta   |  recv delta   |
//  .                                                               .
bool TransportFeedback::Parse(const CommonHeader& packet) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "TransportFeedback::Parse");
  // Covers the fixed fields up to payload offset 16 and one chunk, so the reads before the loop
  // need no further checks.
  if (packet.payload_size_bytes() < kMinPayloadSizeBytes) {
    RTC_LOG(LS_WARNING) << "Buffer too small (" << packet.payload_size_bytes()
                        << " bytes) to fit a FeedbackPacket. Minimum size = " << kMinPayloadSizeBytes;
    return false;
  }
  const uint8_t* const payload = packet.payload();
  const size_t end_index = packet.payload_size_bytes();
  ParseCommonFeedback(payload);
  base_seq_no_ = ByteReader<uint16_t>::ReadBigEndian(&payload[8]);
  uint16_t status_count = ByteReader<uint16_t>::ReadBigEndian(&payload[10]);
  base_time_ticks_ = ByteReader<int32_t, 3>::ReadBigEndian(&payload[12]);
  feedback_seq_ = payload[15];
  // Must follow the base time assignment, because Clear restarts last_timestamp_us_ from it.
  Clear();

  if (status_count == 0) {
    RTC_LOG(LS_WARNING) << "Empty feedback messages not allowed.";
    return false;
  }

  std::vector<uint8_t> delta_sizes;
  delta_sizes.reserve(status_count);
  size_t index = 16;
  // All chunks precede the deltas, so the sizes are collected first. For a status count of 9, two
  // two-bit chunks supply 7 and then 2 symbols. A run of length zero adds none, but index still
  // advances, so the loop ends.
  while (delta_sizes.size() < status_count) {
    if (index + kChunkSizeBytes > end_index) {
      RTC_LOG(LS_WARNING) << "Buffer overflow while parsing packet.";
      Clear();
      return false;
    }
    uint16_t chunk = ByteReader<uint16_t>::ReadBigEndian(&payload[index]);
    index += kChunkSizeBytes;
    encoded_chunks_.push_back(chunk);
    last_chunk_.Decode(chunk, status_count - delta_sizes.size());
    last_chunk_.AppendTo(&delta_sizes);
  }
  // The last chunk read stays open.
  encoded_chunks_.pop_back();

  uint16_t seq_no = base_seq_no_;
  for (uint8_t delta_size : delta_sizes) {
    // Checked for each delta before reading; a size of 0 consumes nothing.
    if (index + delta_size > end_index) {
      RTC_LOG(LS_WARNING) << "Buffer overflow while parsing packet.";
      Clear();
      return false;
    }
    switch (delta_size) {
      case 0:
        break;
      case 1: {
        // Read from one unsigned byte, so a small delta is 0 to 255 and never negative.
        int16_t delta = payload[index];
        packets_.emplace_back(seq_no, delta, false);
        last_timestamp_us_ += delta * kDeltaScaleFactor;
        index += delta_size;
        break;
      }
      case 2: {
        int16_t delta = ByteReader<int16_t>::ReadBigEndian(&payload[index]);
        packets_.emplace_back(seq_no, delta, true);
        last_timestamp_us_ += delta * kDeltaScaleFactor;
        index += delta_size;
        break;
      }
      // Reached by symbol 3, which both the run and the two-bit form can carry.
      default:
        Clear();
        RTC_LOG(LS_WARNING) << "Invalid delta_size for seq_no " << seq_no;
        return false;
    }
    // Advances for missing packets too, since they hold a place in the sequence, and wraps from
    // 65535 to 0.
    ++seq_no;
  }
  num_seq_no_ = status_count;
  // index is an offset into the payload, so the header is added. Bytes after the last delta are
  // not counted.
  size_bytes_ = kHeaderLength + index;
  return true;
}

bool TransportFeedback::Create(uint8_t* packet, size_t* index, size_t max_length,
                               PacketReadyCallback* callback) const {
  // Parse refuses a status count of zero, so such a packet is not written.
  if (num_seq_no_ == 0)
    return false;
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // Computed before CreateHeader moves *index, to fix where the padded packet ends.
  const size_t position_end = *index + BlockLength();
  CreateHeader(kFeedbackMessageType, kTransportLayerType, HeaderLength(), packet, index);
  CreateCommonFeedback(packet + *index);
  *index += kCommonFeedbackLength;

  ByteWriter<uint16_t>::WriteBigEndian(&packet[*index], base_seq_no_);
  *index += 2;
  ByteWriter<uint16_t>::WriteBigEndian(&packet[*index], num_seq_no_);
  *index += 2;
  ByteWriter<int32_t, 3>::WriteBigEndian(&packet[*index], base_time_ticks_);
  *index += 3;
  packet[(*index)++] = feedback_seq_;

  for (uint16_t chunk : encoded_chunks_) {
    ByteWriter<uint16_t>::WriteBigEndian(&packet[*index], chunk);
    *index += 2;
  }
  // The open chunk follows the finished ones, in the order in which the symbols were added.
  if (!last_chunk_.Empty()) {
    ByteWriter<uint16_t>::WriteBigEndian(&packet[*index], last_chunk_.EncodeLast());
    *index += 2;
  }
  // Deltas carry no sequence numbers; the reader matches them to the nonzero symbols by order,
  // with the width chosen by the same flag.
  for (const ReceivedPacket& received : packets_) {
    if (received.large_delta()) {
      ByteWriter<int16_t>::WriteBigEndian(&packet[*index], received.delta_ticks());
      *index += 2;
    } else {
      packet[(*index)++] = static_cast<uint8_t>(received.delta_ticks());
    }
  }
  // Zeros fill the gap between the last delta and the end given by BlockLength().
  while (*index < position_end)
    packet[(*index)++] = 0;
  RTC_CHECK_EQ(*index, position_end);
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
