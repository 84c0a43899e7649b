/*
 * Reads and writes SDES packets, keeping one CNAME per chunk. Parse walks the items of each chunk,
 * skips other item types and stores its result when the whole packet has been read. AddCName and
 * Parse both keep block_length_ in step with the chunks through ChunkSize, and Create must then
 * write exactly that many bytes.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"

#include <string.h>

#include <utility>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {
namespace {

// Ends a chunk's item list. The zero padding after the text serves as this tag.
constexpr uint8_t kTerminatorTag = 0;
constexpr uint8_t kCnameTag = 1;

// SSRC, tag, length byte, the text and 1 to 4 zeros up to a word boundary.
size_t ChunkSize(const Sdes::Chunk& chunk) {
  size_t chunk_payload_size = 4 + 1 + 1 + chunk.cname.size();
  // A full word is added when the size is already aligned, so there is always a terminator. A
  // 2-byte name gives 8 + 4 = 12, a 5-byte name 11 + 1 = 12.
  size_t padding_size = 4 - (chunk_payload_size % 4);
  return chunk_payload_size + padding_size;
}

}  // namespace

constexpr uint8_t Sdes::kPacketType;
constexpr size_t Sdes::kMaxNumberOfChunks;

//   0                   1                   2                   3
//   +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//   |V=2|P|    SC   |  PT=SDES=202  |             length            |
//   |                          SSRC/CSRC_1                          |
//   |                           SDES items                          |
bool Sdes::Parse(const CommonHeader& packet) {
  const uint8_t number_of_chunks = packet.count();
  // Results gather in locals, so a return of false leaves the stored chunks and length as they
  // were.
  std::vector<Chunk> chunks;
  size_t block_length = kHeaderLength;

  if (packet.payload_size_bytes() % 4 != 0) {
    RTC_LOG(LS_WARNING) << "Invalid payload size " << packet.payload_size_bytes()
                        << " bytes for a valid Sdes packet. Size should be multiple of 4 bytes";
  }
  const uint8_t* const payload_end = packet.payload() + packet.payload_size_bytes();
  const uint8_t* looking_at = packet.payload();
  for (size_t i = 0; i < number_of_chunks; ++i) {
    const size_t chunk_number = i + 1;
    // The smallest chunk is an SSRC and one word of items, terminator included.
    if (payload_end - looking_at < 8) {
      RTC_LOG(LS_WARNING) << "Not enough space left for chunk #" << chunk_number;
      return false;
    }
    Chunk chunk;
    chunk.ssrc = ByteReader<uint32_t>::ReadBigEndian(looking_at);
    looking_at += 4;
    bool cname_found = false;
    // At least one byte remains here: every item below ends before the end.
    uint8_t item_type;
    // A zero tag ends the list at once, with no length byte after it.
    while ((item_type = *(looking_at++)) != kTerminatorTag) {
      if (looking_at >= payload_end) {
        RTC_LOG(LS_WARNING) << "Unexpected end of packet while reading chunk #" << chunk_number
                            << ". Expected to find size of the text.";
        return false;
      }
      uint8_t item_length = *(looking_at++);
      // The text and at least the terminator byte must fit.
      if (looking_at + item_length >= payload_end) {
        RTC_LOG(LS_WARNING) << "Unexpected end of packet while reading chunk #" << chunk_number
                            << ". Expected to find text of size " << static_cast<int>(item_length);
        return false;
      }
      // Items with other tags are stepped over by their length and not kept.
      if (item_type == kCnameTag) {
        if (cname_found) {
          RTC_LOG(LS_WARNING) << "Found extra CNAME for same ssrc in chunk #" << chunk_number;
          return false;
        }
        cname_found = true;
        chunk.cname.assign(reinterpret_cast<const char*>(looking_at), item_length);
      }
      looking_at += item_length;
    }
    // A chunk without a CNAME is dropped with a warning, but parsing goes on. The stored chunks
    // can thus be fewer than the header's count.
    if (cname_found) {
      // Counts the size the chunk will have when written again, not the bytes received, since
      // other items are dropped. It must come before the move, which takes the name away.
      block_length += ChunkSize(chunk);
      chunks.push_back(std::move(chunk));
    } else {
      RTC_LOG(LS_WARNING) << "CNAME not found for ssrc " << chunk.ssrc;
    }
    // The chunk ends on a word boundary counted from the payload's end.
    looking_at += (payload_end - looking_at) % 4;
  }

  chunks_ = std::move(chunks);
  block_length_ = block_length;
  return true;
}

bool Sdes::AddCName(uint32_t ssrc, std::string cname) {
  // The name's length is sent in a single byte.
  RTC_DCHECK_LE(cname.length(), 0xffu);
  if (chunks_.size() >= kMaxNumberOfChunks) {
    RTC_LOG(LS_WARNING) << "Max SDES chunks reached.";
    return false;
  }
  Chunk chunk;
  chunk.ssrc = ssrc;
  chunk.cname = std::move(cname);
  // Measured before the move below, which would leave the name's size unspecified.
  block_length_ += ChunkSize(chunk);
  chunks_.push_back(std::move(chunk));
  return true;
}

bool Sdes::Create(uint8_t* packet, size_t* index, size_t max_length,
                  PacketReadyCallback* callback) const {
  if (!MakeRoom(packet, index, max_length, callback))
    return false;
  // MakeRoom may have flushed and reset the index, so the end is worked out after it.
  const size_t index_end = *index + BlockLength();
  CreateHeader(chunks_.size(), kPacketType, HeaderLength(), packet, index);
  for (const Chunk& chunk : chunks_) {
    ByteWriter<uint32_t>::WriteBigEndian(&packet[*index + 0], chunk.ssrc);
    ByteWriter<uint8_t>::WriteBigEndian(&packet[*index + 4], kCnameTag);
    ByteWriter<uint8_t>::WriteBigEndian(&packet[*index + 5], static_cast<uint8_t>(chunk.cname.size()));
    memcpy(&packet[*index + 6], chunk.cname.data(), chunk.cname.size());
    *index += 6 + chunk.cname.size();
    // Must match the padding in ChunkSize, or the check at the end fails.
    size_t padding_size = 4 - ((6 + chunk.cname.size()) % 4);
    // The buffer may hold old bytes, so the terminator and padding are written out as zeros.
    memset(&packet[*index], 0, padding_size);
    *index += padding_size;
  }
  // Stops the program if the bytes written differ from the announced length, which the header
  // already carries.
  RTC_CHECK_EQ(*index, index_end);
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
