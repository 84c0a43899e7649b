/*
 * Turns one RED packet into the RTP packets inside it, in two phases. TakeRedPacket first walks
 * the blocks and rebuilds those that AlreadyDelivered does not know, holding them in local
 * containers. Once no refusal is possible it writes the delivered table, passes each record to
 * PushSummary and moves the packets out; that order is what leaves the state untouched on -1. The
 * table has no lock and belongs to the receive thread, while the summary queue is locked because
 * GetReceiveSummary may drain it on another thread.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"

#include <string.h>

#include <map>
#include <sstream>

#include "webrtc/modules/rtp_rtcp/source/audio_red_format.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Once this long has passed since the first record, each push also drops the oldest sequence
// number, so the queue stops growing until a drain empties it and the next record restarts the
// time.
constexpr int64_t kSummaryWindowMs = 10000;

// Sorts across the wrap, 65535 before 0. The order is consistent because the keys of one packet
// lie at most 255 behind its RED sequence number.
struct OlderFirst {
  bool operator()(uint16_t a, uint16_t b) const { return IsNewerSequenceNumber(b, a); }
};

// One rebuilt packet: `header_length` bytes of the RED header, then the
// block's payload; false (logged) beyond a packet.
bool Rebuild(const uint8_t* header, size_t header_length, const uint8_t* payload,
             size_t payload_length, std::vector<uint8_t>* out) {
  if (header_length + payload_length >= audio_red::kMaxPacketSize) {
    RTC_LOG(LS_ERROR) << "Audio Red error, recv error, red packet length "
                      << header_length + payload_length;
    return false;
  }
  out->assign(header, header + header_length);
  out->insert(out->end(), payload, payload + payload_length);
  return true;
}

}  // namespace

AudioRedReceiver::AudioRedReceiver(Clock* clock)
    : clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()) {}

AudioRedReceiver::~AudioRedReceiver() = default;

// Takes no length, so the caller must hold at least 2 bytes. The mask drops the marker bit.
bool AudioRedReceiver::IsPlainPacket(const uint8_t* packet) {
  return (packet[1] & 0x7f) != audio_red::kRedPayloadType;
}

// Numbers 200 apart share an entry (51 and 251), and the later delivery replaces the earlier one,
// which is then no longer recognised. A match needs timestamp and length too: the same number with
// other values is logged and treated as new.
bool AudioRedReceiver::AlreadyDelivered(uint16_t sequence_number, uint32_t timestamp,
                                        size_t length) const {
  const size_t entry = sequence_number % kTableSize;
  if (delivered_sequence_[entry] != sequence_number) return false;
  if (delivered_timestamp_[entry] == timestamp && delivered_length_[entry] == length) return true;
  RTC_LOG(LS_WARNING) << "Audio Red error, recv bad packet, seq:" << sequence_number
                      << ", ts:" << delivered_timestamp_[entry] << ":" << timestamp
                      << ", len:" << delivered_length_[entry] << ":" << length;
  return false;
}

int AudioRedReceiver::TakeRedPacket(const uint8_t* data, size_t length,
                                    std::vector<std::vector<uint8_t>>* packets) {
  packets->clear();
  // Checked before anything is read or copied.
  if (length > kMaxPacketSize || length < 12) {
    RTC_LOG(LS_ERROR) << "Audio Red error, recv error, total length " << length;
    return -1;
  }
  // Two header lengths are kept: redundant packets are rebuilt from the header up to the CSRCs,
  // the primary from the header with its extension block.
  const size_t csrc_header_length = 12 + 4u * (data[0] & 0x0f);
  size_t header_length = csrc_header_length;
  if ((data[0] & 0x10) != 0) {
    if (length < csrc_header_length + 4) {
      RTC_LOG(LS_ERROR) << "Audio Red error, recv error, total length " << length;
      return -1;
    }
    // The extension counts 32-bit words after its own 4 bytes: a count of 1 without CSRCs gives 12
    // + 4 + 4 = 20.
    header_length +=
        4 + 4u * ByteReader<uint16_t>::ReadBigEndian(data + csrc_header_length + 2);
  }
  if (header_length >= kMaxPacketSize) {
    RTC_LOG(LS_ERROR) << "Audio Red error, recv error, header length " << header_length;
    return -1;
  }
  // Leaves at least one byte after the header, which the block loop reads at once.
  if (header_length >= length) {
    RTC_LOG(LS_ERROR) << "Audio Red error, recv error, total length " << length;
    return -1;
  }
  const uint16_t red_sequence = ByteReader<uint16_t>::ReadBigEndian(data + 2);
  const uint32_t red_timestamp = ByteReader<uint32_t>::ReadBigEndian(data + 4);

  const bool verbose = rtc::LogMessage::Loggable(rtc::LS_VERBOSE);
  // The line gives the primary's record first, then the redundant ones.
  std::ostringstream primary_text;
  std::ostringstream records_text;
  std::vector<Record> pending;
  // Keyed by sequence number, so it both orders the output and finds repeats within this packet.
  std::map<uint16_t, std::vector<uint8_t>, OlderFirst> rebuilt;
  auto store = [&](const Record& record, int block, uint8_t payload_type,
                   std::vector<uint8_t> packet) {
    // The first block for a number wins; a later one is neither given out nor recorded.
    if (!rebuilt.emplace(record.sequence_number, std::move(packet)).second) return;
    pending.push_back(record);
    if (verbose) {
      (record.primary ? primary_text : records_text) << static_cast<int>(payload_type) << ":" << record.timestamp << ":"
                   << record.sequence_number << ":" << record.payload_length << ":" << block
                   << ", ";
    }
  };

  size_t position = header_length;
  // Signed, so that a block longer than the packet shows as zero or less instead of wrapping.
  int64_t remaining = static_cast<int64_t>(length - header_length);
  int blocks = 0;
  // A set top bit means another block follows. On each pass `remaining` is length - position and
  // at least 1, so this read stays inside the packet.
  while ((data[position] & 0x80) != 0) {
    const uint8_t payload_type = data[position] & 0x7f;
    const bool chunk = payload_type == audio_red::kRsfecChunkPayloadType;
    const size_t block_header =
        chunk ? audio_red::kRsfecChunkHeaderSize : audio_red::kRedundantHeaderSize;
    if (remaining <= static_cast<int64_t>(block_header)) {
      RTC_LOG(LS_ERROR) << "Audio Red error, recv error, left primary length "
                        << remaining - static_cast<int64_t>(block_header);
      return -1;
    }
    const uint8_t* b = data + position;
    // The length is 10 bits. A chunk starting 0xFD 0x02 0x04 0x03 has field 3: 2 data bytes after
    // its 6-byte header, 8 bytes in all.
    const size_t field = ((b[2] & 0x03) << 8) | b[3];
    // A chunk stores its data length + 1.
    const size_t block_size = chunk ? (field == 0 ? 0 : field - 1) + block_header : field + block_header;
    remaining -= static_cast<int64_t>(block_size);
    if (remaining <= 0) {
      RTC_LOG(LS_ERROR) << "Audio Red error, recv error, left primary length " << remaining;
      return -1;
    }
    // Counts chunks and already delivered blocks too, so the logged block numbers follow positions
    // in the packet.
    ++blocks;
    if (chunk) {
      RTC_LOG(LS_VERBOSE) << "Audio Red RSFEC fec packet header, fec num:" << (b[1] & 0x3f)
                          << ", fec offset:" << (b[2] >> 2) << ", sn base:"
                          << static_cast<uint16_t>(red_sequence - 3 * ((b[2] >> 2) / 3) - 14);
    } else {
      Record record;
      // Both subtractions wrap as RTP numbers do: RED sequence 2 with offset 3 gives 65535.
      // Timestamp 10000 with header bytes 45 and 12 gives 10000 - 2883 = 7117.
      record.sequence_number = static_cast<uint16_t>(red_sequence - b[4]);
      record.timestamp = red_timestamp - (((uint32_t{b[1]} << 6) | (b[2] >> 2)));
      record.payload_length = static_cast<uint16_t>(field);
      if (!AlreadyDelivered(record.sequence_number, record.timestamp, field)) {
        std::vector<uint8_t> packet;
        if (!Rebuild(data, csrc_header_length, b + block_header, field, &packet)) return -1;
        packet[0] &= static_cast<uint8_t>(~0x10);  // No extension block.
        packet[1] = payload_type;                   // Marker clear.
        ByteWriter<uint16_t>::WriteBigEndian(packet.data() + 2, record.sequence_number);
        ByteWriter<uint32_t>::WriteBigEndian(packet.data() + 4, record.timestamp);
        store(record, blocks, payload_type, std::move(packet));
      }
    }
    position += block_size;
  }

  const int64_t primary_length = remaining - 1;
  // One byte is the primary's type, so a primary without payload is refused.
  if (remaining <= 1) {
    RTC_LOG(LS_ERROR) << "Audio Red error, recv error, left primary length " << primary_length;
    return -1;
  }
  if (header_length + primary_length >= kMaxPacketSize) {
    RTC_LOG(LS_ERROR) << "Audio Red error, recv error, primary packet length "
                      << header_length + primary_length;
    return -1;
  }
  const uint8_t primary_type = data[position] & 0x7f;
  Record primary;
  primary.sequence_number = red_sequence;
  primary.timestamp = red_timestamp;
  primary.payload_length = static_cast<uint16_t>(primary_length);
  primary.primary = true;
  // Happens when a later packet's redundant block was faster. The redundant blocks of this packet
  // still go out.
  if (AlreadyDelivered(red_sequence, red_timestamp, static_cast<size_t>(primary_length))) {
    RTC_LOG(LS_VERBOSE) << "Audio Red RSFEC recv too late, seq:" << red_sequence
                        << ", ts:" << red_timestamp << ", payload len:" << primary_length;
  } else {
    std::vector<uint8_t> packet;
    if (!Rebuild(data, header_length, data + position + 1, static_cast<size_t>(primary_length),
                 &packet)) {
      return -1;
    }
    // Unlike a redundant packet, the primary keeps the marker of the RED packet.
    packet[1] = static_cast<uint8_t>((packet[1] & 0x80) | primary_type);
    store(primary, 0, primary_type, std::move(packet));
  }
  if (verbose) {
    RTC_LOG(LS_VERBOSE) << "RecvAudioRed : " << primary_text.str() << records_text.str() << ", red=" << blocks;
  }

  // Every return of -1 lies above this loop.
  for (const Record& record : pending) {
    const size_t entry = record.sequence_number % kTableSize;
    delivered_sequence_[entry] = record.sequence_number;
    delivered_length_[entry] = record.payload_length;
    delivered_timestamp_[entry] = record.timestamp;
    PushSummary(record);
  }
  for (auto& entry : rebuilt) packets->push_back(std::move(entry.second));
  return 0;
}

void AudioRedReceiver::PushSummary(const Record& record) {
  rtc::CritScope lock(&summary_lock_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (summary_.empty()) {
    summary_start_ms_ = now_ms;
  } else if (now_ms - summary_start_ms_ > kSummaryWindowMs) {
    summary_.pop();
  }
  summary_.push(record);
}

bool AudioRedReceiver::GetReceiveSummary(AudioRedReceiveSummary* summary, int id) {
  *summary = AudioRedReceiveSummary();
  summary->id = id;
  rtc::CritScope lock(&summary_lock_);
  if (summary_.empty()) return false;
  uint64_t length_sum = 0;
  // The top is the oldest number, so the drain runs in sequence order and `last` ends as the
  // newest.
  Record first = summary_.top();
  Record last = first;
  while (!summary_.empty()) {
    last = summary_.top();
    summary_.pop();
    length_sum += last.payload_length;
    summary->primary_blocks += last.primary ? 1 : 0;
    ++summary->records;
  }
  summary->first_sequence_number = first.sequence_number;
  summary->last_sequence_number = last.sequence_number;
  summary->timestamp_span = last.timestamp - first.timestamp;
  summary->average_payload_length = static_cast<uint32_t>(length_sum / summary->records);
  // The 16-bit cast carries the span over the wrap: from 65530 to 3 is 9, plus 1 is 10, and 8
  // records give a loss of 0.2.
  const uint32_t span =
      static_cast<uint16_t>(last.sequence_number - first.sequence_number) + 1u;
  summary->loss_fraction = 1.0f - static_cast<float>(summary->records) / span;
  return true;
}

}  // namespace webrtc
