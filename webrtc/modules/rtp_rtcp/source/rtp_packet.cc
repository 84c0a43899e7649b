/*
 * Keeps an RTP packet as one buffer laid out as fixed header, CSRCs, extension block, payload and
 * padding, with the fields and section sizes cached beside it. Parsing fills the cache from the
 * bytes, while the setters change cache and bytes together, since the two must agree.
 * payload_offset_ is the end of the header and moves whenever the header grows, which is why CSRCs
 * and new extensions have to come before payload and padding. CSRCs, payload and extension values
 * are not cached but read from the buffer.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"

#include <string.h>

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/random.h"

namespace webrtc {
namespace rtp {
namespace {

constexpr uint8_t kRtpVersion = 2;
// 2 << 6 = 0x80, the whole first byte of a packet without padding, extensions or CSRCs.
constexpr uint8_t kVersionBits = kRtpVersion << 6;
constexpr uint8_t kPaddingBit = 0x20;
constexpr uint8_t kExtensionBit = 0x10;
constexpr uint16_t kOneByteExtensionProfile = 0xBEDE;
// Two bytes of profile, then two bytes of length in 32-bit words.
constexpr size_t kExtensionBlockHeaderSize = 4;
// An element stores its length minus one in four bits, so 0-15 stands for 1-16 bytes.
constexpr size_t kMaxExtensionLength = 16;
// A filler byte between elements; it has no length and no value.
constexpr int kPaddingId = 0;
constexpr int kEndOfExtensionsId = 15;

}  // namespace

Packet::Packet() : Packet(nullptr, kDefaultCapacity) {}

Packet::Packet(const RtpHeaderExtensionMap* extensions, size_t capacity)
    : buffer_(kFixedHeaderSize, capacity) {
  Clear();
  if (extensions) IdentifyExtensions(*extensions);
}

Packet::~Packet() = default;

void Packet::IdentifyExtensions(const RtpHeaderExtensionMap& extensions) {
  // Ids start at 1 and slots at 0. As offsets and lengths are left alone, a packet can be parsed
  // first and given its types afterwards.
  for (int i = 0; i < kMaxExtensionId; ++i) extension_entries_[i].type = extensions.GetType(i + 1);
}

bool Packet::Parse(const uint8_t* buffer, size_t size) {
  if (!ParseBuffer(buffer, size)) {
    // ParseBuffer sets members as it goes, so a failure halfway leaves a mix of old and new values
    // behind.
    Clear();
    return false;
  }
  // Copied after the checks have passed. The offsets found in the caller's bytes hold for the copy
  // too, as both count from the first byte.
  buffer_.SetData(buffer, size);
  return true;
}

void Packet::Clear() {
  marker_ = false;
  payload_type_ = 0;
  sequence_number_ = 0;
  timestamp_ = 0;
  ssrc_ = 0;
  payload_offset_ = kFixedHeaderSize;
  payload_size_ = 0;
  padding_size_ = 0;
  extensions_size_ = 0;
  for (ExtensionInfo& entry : extension_entries_) {
    entry.offset = 0;
    entry.length = 0;
  }
  buffer_.SetSize(kFixedHeaderSize);
  // Fetched after SetSize, which may move the bytes to other storage.
  uint8_t* header = buffer_.data();
  memset(header, 0, kFixedHeaderSize);
  header[0] = kVersionBits;
}

bool Packet::ParseBuffer(const uint8_t* buffer, size_t size) {
  // The size is tested first, so buffer[0] is not read from an empty input.
  if (size < kFixedHeaderSize || (buffer[0] >> 6) != kRtpVersion) return false;
  const bool has_padding = (buffer[0] & kPaddingBit) != 0;
  const bool has_extension = (buffer[0] & kExtensionBit) != 0;
  const size_t csrc_count = buffer[0] & 0x0F;
  marker_ = (buffer[1] & 0x80) != 0;
  payload_type_ = buffer[1] & 0x7F;
  sequence_number_ = ByteReader<uint16_t>::ReadBigEndian(buffer + 2);
  timestamp_ = ByteReader<uint32_t>::ReadBigEndian(buffer + 4);
  ssrc_ = ByteReader<uint32_t>::ReadBigEndian(buffer + 8);
  // Each CSRC takes four bytes: with two of them the header goes on at 12 + 8 = 20.
  payload_offset_ = kFixedHeaderSize + 4 * csrc_count;
  if (size < payload_offset_) return false;
  padding_size_ = 0;
  if (has_padding) {
    // The last byte of the packet counts the padding, itself included, so 0 cannot be right.
    // Whether the count fits is checked at the end, once the header length is known.
    padding_size_ = buffer[size - 1];
    if (padding_size_ == 0) {
      RTC_LOG(LS_WARNING) << "Padding was set, but padding size is zero";
      return false;
    }
  }
  extensions_size_ = 0;
  for (ExtensionInfo& entry : extension_entries_) {
    entry.offset = 0;
    entry.length = 0;
  }
  if (has_extension) {
    if (size < payload_offset_ + kExtensionBlockHeaderSize) return false;
    const uint16_t profile = ByteReader<uint16_t>::ReadBigEndian(buffer + payload_offset_);
    // The length field leaves out the 4-byte block header. Its maximum of 65535 words is 262140
    // bytes, too many for 16 bits.
    const size_t block_length =
        4 * size_t{ByteReader<uint16_t>::ReadBigEndian(buffer + payload_offset_ + 2)};
    const size_t values_start = payload_offset_ + kExtensionBlockHeaderSize;
    if (values_start + block_length > size) return false;
    // The packet is still accepted: the block is stepped over and its values are not found later.
    if (profile != kOneByteExtensionProfile) {
      RTC_LOG(LS_WARNING) << "Unsupported rtp extension " << profile;
    } else {
      // Counted in size_t: a block may be longer than 16 bits can count.
      size_t parsed = 0;
      // An element needs a header byte and at least one value byte, so a single byte left over
      // cannot hold one.
      while (parsed + 1 < block_length) {
        const uint8_t element = buffer[values_start + parsed];
        const int id = element >> 4;
        if (id == kPaddingId) {
          ++parsed;
          continue;
        }
        if (id == kEndOfExtensionsId) break;
        // For the element byte 0x32 the id is 3 and the length 2 + 1 = 3, so the next element
        // starts four bytes on.
        const size_t length = (element & 0x0F) + 1;
        // A value that runs past the block ends the search but not the parse; the elements found
        // before it stay usable.
        if (parsed + 1 + length > block_length) {
          RTC_LOG(LS_WARNING) << "Oversized rtp header extension.";
          break;
        }
        const size_t offset = values_start + parsed + 1;
        if (offset > 0xFFFF) break;  // Beyond what an entry can address.
        ExtensionInfo& entry = extension_entries_[id - 1];
        if (entry.length != 0) {
          RTC_LOG(LS_VERBOSE) << "Duplicate rtp header extension id " << id << ". Overwriting.";
        }
        // When an id occurs twice, the later value wins.
        entry.offset = static_cast<uint16_t>(offset);
        entry.length = static_cast<uint8_t>(length);
        parsed += 1 + length;
        RTC_LOG(LS_VERBOSE) << "Packet::ParseBuffer "
                            << " id " << id << " len " << length << " extension_entries["
                            << id - 1 << "] " << entry.offset << " extension_entries[" << id - 1
                            << "] " << static_cast<int>(entry.length);
      }
      // Where the next new element would go. Filler counts as used: for a block 10 AA 00 00 the
      // loop stops at 3, two bytes for the element and one for the first zero.
      extensions_size_ = static_cast<uint16_t>(std::min<size_t>(parsed, 0xFFFF));
    }
    // Uses the declared block length, so the payload is found even when the loop above stopped
    // early.
    payload_offset_ = values_start + block_length;
  }
  // Keeps the subtraction below from wrapping, for example when a 20-byte packet claims 200 bytes
  // of padding.
  if (size < payload_offset_ + padding_size_) return false;
  payload_size_ = size - payload_offset_ - padding_size_;
  return true;
}

std::vector<uint32_t> Packet::Csrcs() const {
  // The low four bits of the first byte are the one place where the count is kept.
  const size_t count = buffer_.cdata()[0] & 0x0F;
  std::vector<uint32_t> csrcs(count);
  for (size_t i = 0; i < count; ++i)
    csrcs[i] = ByteReader<uint32_t>::ReadBigEndian(buffer_.cdata() + kFixedHeaderSize + 4 * i);
  return csrcs;
}

Packet::View Packet::Payload() const {
  if (payload_size_ == 0) return View();
  return View{buffer_.cdata() + payload_offset_, payload_size_};
}

Packet::View Packet::FindExtensionEntry(RTPExtensionType type) const {
  for (const ExtensionInfo& entry : extension_entries_) {
    if (entry.type != type) continue;
    if (entry.length == 0) return View();
    return View{buffer_.cdata() + entry.offset, entry.length};
  }
  return View();
}

void Packet::GetHeader(RtpHeaderInfo* header) const {
  header->marker = marker_;
  header->payload_type = payload_type_;
  header->sequence_number = sequence_number_;
  header->timestamp = timestamp_;
  header->ssrc = ssrc_;
  const uint8_t* data = buffer_.cdata();
  header->num_csrcs = data[0] & 0x0F;
  for (size_t i = 0; i < header->num_csrcs; ++i)
    header->arr_of_csrcs[i] = ByteReader<uint32_t>::ReadBigEndian(data + kFixedHeaderSize + 4 * i);
  header->padding_length = padding_size_;
  header->header_length = payload_offset_;
  header->payload_type_frequency = 0;
  // The flags are true when the extension is present and its value was accepted by Parse; an
  // absent one leaves its value field as it was.
  header->has_transmission_time_offset =
      GetExtension<TransmissionOffset>(&header->transmission_time_offset);
  header->has_audio_level =
      GetExtension<AudioLevel>(&header->voice_activity, &header->audio_level);
  header->has_absolute_send_time = GetExtension<AbsoluteSendTime>(&header->absolute_send_time);
  header->has_video_rotation = GetExtension<VideoOrientation>(&header->video_rotation);
  header->has_transport_sequence_number =
      GetExtension<TransportSequenceNumber>(&header->transport_sequence_number);
  // No flag is stored for this one: without the extension the field keeps what `header` held
  // before the call. The two stream ids below work the same way.
  GetExtension<PlayoutDelayLimits>(&header->playout_delay);
  header->has_video_content_type =
      GetExtension<VideoContentTypeExtension>(&header->video_content_type);
  header->has_video_timing = GetExtension<VideoTimingExtension>(&header->video_timing);
  GetExtension<RtpStreamId>(&header->stream_id);
  GetExtension<RepairedRtpStreamId>(&header->repaired_stream_id);
  header->has_audio_ranking_level = GetExtension<AudioRankingLevel>(
      &header->audio_ranking_flag, &header->audio_ranking_level);
  header->has_picture_id = GetExtension<PictureIdExtension>(&header->picture_id);
  header->has_media_extension_data =
      GetExtension<MediaExtensionData>(header->media_extension_data);
}

void Packet::SetMarker(bool marker_bit) {
  marker_ = marker_bit;
  // Marker and payload type share byte 1, so each setter keeps the other's bits. Marker set with
  // type 96 gives 0x80 | 0x60 = 0xE0.
  uint8_t* byte = WriteAt(1);
  *byte = static_cast<uint8_t>((marker_bit ? 0x80 : 0x00) | (*byte & 0x7F));
}

void Packet::SetPayloadType(uint8_t payload_type) {
  // Cut to seven bits, or a larger value would change the marker: 200 is stored as 72.
  payload_type_ = payload_type & 0x7F;
  uint8_t* byte = WriteAt(1);
  *byte = static_cast<uint8_t>((*byte & 0x80) | payload_type_);
}

void Packet::SetSequenceNumber(uint16_t sequence_number) {
  sequence_number_ = sequence_number;
  // WriteAt gives this packet its own bytes if they are shared, so copies of it keep the old
  // number.
  ByteWriter<uint16_t>::WriteBigEndian(WriteAt(2), sequence_number);
}

void Packet::SetTimestamp(uint32_t timestamp) {
  timestamp_ = timestamp;
  ByteWriter<uint32_t>::WriteBigEndian(WriteAt(4), timestamp);
}

void Packet::SetSsrc(uint32_t ssrc) {
  ssrc_ = ssrc;
  ByteWriter<uint32_t>::WriteBigEndian(WriteAt(8), ssrc);
}

bool Packet::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  // A CSRC list moves everything after it: refused once anything follows,
  // rather than overwriting extensions or payload.
  if (csrcs.size() > kMaxCsrcs) {
    RTC_LOG(LS_ERROR) << "Can't set " << csrcs.size() << " csrcs: at most " << kMaxCsrcs << ".";
    return false;
  }
  // Tests the X bit and not extensions_size_, which is also 0 for a parsed block that is empty or
  // has an unsupported profile.
  if ((buffer_.cdata()[0] & kExtensionBit) != 0 || payload_size_ != 0 || padding_size_ != 0) {
    RTC_LOG(LS_ERROR) << "Can't set csrcs after extensions, payload or padding were set.";
    return false;
  }
  const size_t header_size = kFixedHeaderSize + 4 * csrcs.size();
  if (header_size > Capacity()) {
    RTC_LOG(LS_ERROR) << "Can't set " << csrcs.size() << " csrcs: not enough space in buffer.";
    return false;
  }
  // Nothing follows the CSRCs at this point, so their end is the end of the header. A shorter list
  // than before shrinks the packet.
  payload_offset_ = header_size;
  buffer_.SetSize(payload_offset_);
  uint8_t* header = buffer_.data();
  // The count is at most 15 and fits the low four bits; version, P and X bits above it are kept.
  header[0] = static_cast<uint8_t>((header[0] & 0xF0) | csrcs.size());
  for (size_t i = 0; i < csrcs.size(); ++i)
    ByteWriter<uint32_t>::WriteBigEndian(header + kFixedHeaderSize + 4 * i, csrcs[i]);
  return true;
}

void Packet::CopyHeaderFrom(const Packet& other) {
  marker_ = other.marker_;
  payload_type_ = other.payload_type_;
  sequence_number_ = other.sequence_number_;
  timestamp_ = other.timestamp_;
  ssrc_ = other.ssrc_;
  payload_offset_ = other.payload_offset_;
  // Copies the types along with the places, so this packet's own extension types are replaced by
  // those of `other`.
  for (int i = 0; i < kMaxExtensionId; ++i) extension_entries_[i] = other.extension_entries_[i];
  extensions_size_ = other.extensions_size_;
  // Takes the bytes from the start up to the payload, so the copied offsets still point at the
  // same values.
  buffer_.SetData(other.Data(), other.HeadersSize());
  payload_size_ = 0;
  padding_size_ = 0;
  // The header may come from a padded packet: this one has no padding.
  uint8_t* header = buffer_.data();
  header[0] = static_cast<uint8_t>(header[0] & ~kPaddingBit);
}

uint8_t* Packet::AllocateRawExtension(int id, size_t length) {
  if (id < 1 || id > kMaxExtensionId || length < 1 || length > kMaxExtensionLength) {
    RTC_LOG(LS_ERROR) << "Invalid extension id " << id << " or length " << length << ".";
    return nullptr;
  }
  ExtensionInfo& entry = extension_entries_[id - 1];
  // Offset 0 lies in the fixed header and can never be a value's place, so it marks a free slot. A
  // value that exists can be rewritten even after the payload was set, because nothing moves.
  if (entry.offset != 0) {
    if (entry.length == length) return WriteAt(entry.offset);
    RTC_LOG(LS_ERROR) << "Length mismatch for extension id " << id << " type " << entry.type
                      << ": expected " << static_cast<int>(entry.length) << ". received "
                      << length;
    return nullptr;
  }
  if (payload_size_ != 0) {
    RTC_LOG(LS_ERROR) << "Can't add new extension id " << id << " after payload was set.";
    return nullptr;
  }
  if (padding_size_ != 0) {
    RTC_LOG(LS_ERROR) << "Can't add new extension id " << id << " after padding was set.";
    return nullptr;
  }
  const size_t block_start = kFixedHeaderSize + 4 * (buffer_.cdata()[0] & 0x0F);
  // Directly behind the bytes in use, which may be inside the filler of the last word.
  const size_t element_start = block_start + kExtensionBlockHeaderSize + extensions_size_;
  // Offsets are kept in 16 bits.
  if (element_start + 1 + length > Capacity() || element_start + 1 + length > 0xFFFF) {
    RTC_LOG(LS_ERROR) << "Extension cannot be registered: Not enough space left in buffer.";
    return nullptr;
  }
  // The block grows in whole words. Without CSRCs, a first value of 3 bytes uses 4 bytes, one
  // word, and puts the payload at 12 + 4 + 4 = 20. A second value of 2 bytes makes it 7 bytes, two
  // words, and the payload moves to 24 with one filler byte.
  const size_t new_extensions_size = extensions_size_ + 1 + length;
  const size_t words = (new_extensions_size + 3) / 4;
  const size_t new_payload_offset = block_start + kExtensionBlockHeaderSize + 4 * words;
  buffer_.SetSize(new_payload_offset);
  // Taken after SetSize, as an earlier pointer could refer to old storage.
  uint8_t* data = buffer_.data();
  // The first element also opens the block; later ones find the X bit and the profile in place.
  if (extensions_size_ == 0) {
    data[0] |= kExtensionBit;
    ByteWriter<uint16_t>::WriteBigEndian(data + block_start, kOneByteExtensionProfile);
  }
  // Id 3 with 3 bytes gives 0x30 | 2 = 0x32, the reverse of what ParseBuffer reads.
  data[element_start] = static_cast<uint8_t>((id << 4) | (length - 1));
  entry.offset = static_cast<uint16_t>(element_start + 1);
  entry.length = static_cast<uint8_t>(length);
  extensions_size_ = static_cast<uint16_t>(new_extensions_size);
  ByteWriter<uint16_t>::WriteBigEndian(data + block_start + 2, static_cast<uint16_t>(words));
  const size_t value_end = element_start + 1 + length;
  // Zeroes the rest of the last word, so that a parser takes it for filler and not for another
  // element.
  memset(data + value_end, 0, new_payload_offset - value_end);
  payload_offset_ = new_payload_offset;
  return data + entry.offset;
}

uint8_t* Packet::AllocateExtension(RTPExtensionType type, size_t length) {
  for (int i = 0; i < kMaxExtensionId; ++i) {
    if (extension_entries_[i].type == type) return AllocateRawExtension(i + 1, length);
  }
  return nullptr;
}

uint8_t* Packet::SetPayloadSize(size_t size) {
  if (padding_size_ != 0) {
    // The padding would be overwritten, its P bit left set.
    RTC_LOG(LS_WARNING) << "Cannot set payload after padding was set.";
    return nullptr;
  }
  if (payload_offset_ + size > Capacity()) {
    RTC_LOG(LS_WARNING) << "Cannot set payload, not enough space in buffer.";
    return nullptr;
  }
  payload_size_ = size;
  buffer_.SetSize(payload_offset_ + payload_size_);
  // Not null for size 0 either: the pointer then marks the end of the header, with nothing to
  // write there.
  return WriteAt(payload_offset_);
}

uint8_t* Packet::AllocatePayload(size_t size) {
  // Drops the old payload first, so its bytes need not be copied if the buffer is shared or has to
  // grow. If the new size does not fit, the packet is left with an empty payload; with padding
  // set, both calls are refused and nothing changes.
  SetPayloadSize(0);
  return SetPayloadSize(size);
}

bool Packet::SetPadding(uint8_t size, Random* random) {
  // Padding set earlier is not counted, because the new padding takes its place.
  if (payload_offset_ + payload_size_ + size > Capacity()) {
    RTC_LOG(LS_WARNING) << "Cannot set padding size " << static_cast<int>(size) << ", only "
                        << (Capacity() - payload_offset_ - payload_size_)
                        << " bytes left in buffer.";
    return false;
  }
  padding_size_ = size;
  buffer_.SetSize(payload_offset_ + payload_size_ + padding_size_);
  uint8_t* data = buffer_.data();
  if (padding_size_ > 0) {
    uint8_t* padding = data + payload_offset_ + payload_size_;
    // Stops one byte early to leave room for the count: size 4 gives three random bytes and then a
    // 4. For sizes 0 and 1 `random` is not used.
    for (size_t i = 0; i + 1 < padding_size_; ++i)
      padding[i] = static_cast<uint8_t>(random->Rand(std::numeric_limits<uint32_t>::max()));
    padding[padding_size_ - 1] = padding_size_;
    // Set together with the count byte, as ParseBuffer refuses a P bit with a count of 0.
    data[0] |= kPaddingBit;
  } else {
    // Left set, the bit would make a receiver take the last payload byte for a padding count.
    data[0] &= ~kPaddingBit;
  }
  return true;
}

}  // namespace rtp
}  // namespace webrtc
