/*
 * Turns a block of RTP media packets into Reed-Solomon repair packets, and holds the sequence and
 * mask arithmetic that the receive side shares. ProtectPackets checks the limits, ParseBlock reads
 * the headers and works out whether the result fits, and only then does BuildBlock fill one symbol
 * per media packet, write the headers and run the codec. Parity goes straight into the packets of
 * fec_pool_, so the next call overwrites what the last one returned. FillMediaSymbol also feeds
 * the decoder, so a change to its layout breaks recovery unless both ends of the stream get it.
 */
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"

#include <string.h>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/crc16.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

namespace {

constexpr size_t kRtpHeaderSize = 12;
// 12 fixed bytes, 4 bytes of extension block header, then 8 bytes: one id byte, six value bytes
// and one zero byte of padding.
constexpr size_t kRtpHeaderWithPictureIdSize = 24;
constexpr size_t kLongMediaPacketSize = 1320;  // beyond it the overhead may not fit
constexpr int64_t kTimingLogIntervalS = 300;

// The number sits in bytes 2 and 3 of an RTP header, so it can be read before the packet is
// parsed.
uint16_t SequenceOf(const RsfecPacket* packet) {
  return ByteReader<uint16_t>::ReadBigEndian(packet->data + 2);
}

}  // namespace

// The packet is borrowed from the caller's list. position is the offset from the block's first
// sequence number, so 100, 101 and 103 get 0, 1 and 3.
struct RsForwardErrorCorrection::ParsedMedia {
  RsfecPacket* packet;
  RtpHeaderInfo header;
  int position;
};

RsForwardErrorCorrection::RsForwardErrorCorrection()
    : parser_(RtpHeaderParser::Create()),
      generator_(RsCodec::kMatrixRows * RsCodec::kMatrixStride, 0) {
  for (int i = 0; i < kMaxFecPackets; ++i)
    fec_pool_.emplace_back(new RsfecPacket());
  for (int j = 0; j < kMaxMediaPackets; ++j)
    media_symbols_.emplace_back(new RsSymbolBuffer(IP_PACKET_SIZE));
  // One buffer per decoder slot: a block's media symbols come first and its parity symbols follow
  // them.
  for (int s = 0; s < RsCodec::kMaxBuffers; ++s)
    decoder_symbols_.emplace_back(new RsSymbolBuffer(IP_PACKET_SIZE));
  // Built once for the largest m and then read by both Encode and Decode, so sender and receiver
  // must build the same matrix.
  RsCodec::BuildGenerator(generator_.data(), kMaxFecPackets, RsCodec::kMatrixStride);
}

RsForwardErrorCorrection::~RsForwardErrorCorrection() = default;

// A FEC payload type of 0 counts as not set: InsertPackets then adopts the one it is given.
void RsForwardErrorCorrection::SetPayloadTypes(int red_payload_type, int fec_payload_type) {
  red_payload_type_ = red_payload_type;
  fec_payload_type_ = fec_payload_type;
}

int RsForwardErrorCorrection::RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  parser_->RegisterRtpHeaderExtension(type, id);
  return 0;
}

int RsForwardErrorCorrection::DeregisterRtpHeaderExtension(RTPExtensionType type) {
  parser_->DeregisterRtpHeaderExtension(type);
  return 0;
}

// Only the two ends of the list are read, so gaps count as distance. The cast wraps the result:
// 65534 to 1 gives 4, while a list running backwards from 10 to 8 gives 65535, which
// ProtectPackets refuses.
uint16_t RsForwardErrorCorrection::GetSeqNumDistance(const std::list<RsfecPacket*>& packets) {
  if (packets.empty())
    return 0;
  const uint16_t first = SequenceOf(packets.front());
  const uint16_t last = SequenceOf(packets.back());
  const uint16_t distance = static_cast<uint16_t>(last - first + 1);
  RTC_LOG(LS_VERBOSE) << "GetSeqNumDistance " << " start_sn " << first << " end_sn " << last
                      << " distance " << distance;
  return distance;
}

// Bit 7 of byte 0 is position 0. With a first byte of 0xB0 (positions 0, 2 and 3) position 2 gives
// index 1. An unset position gives the index of the set bit before it, here 0 for position 1, so
// callers check Protects first.
int16_t RsForwardErrorCorrection::MaskIndex(const uint8_t* mask, int position) {
  if (position < 0 || position / 8 > RecoveryInfo::kMaskBytes - 1)
    return -1;
  int count = 0;
  for (int p = 0; p <= position; ++p)
    count += (mask[p / 8] >> (7 - p % 8)) & 1;
  return static_cast<int16_t>(count - 1);
}

// Scans from the back. With base 100 and mask bytes 0xA0, 0x40 the last set bit is bit 1 of byte
// 1, which gives 100 + 8 + 1 = 109. The inner loop ends because the byte is not zero.
uint16_t RsForwardErrorCorrection::SeqEnd(uint16_t base, const uint8_t* mask, int mask_size) {
  for (int byte = mask_size - 1; byte >= 0; --byte) {
    if (mask[byte] == 0)
      continue;
    int bit = 7;
    while (!(mask[byte] & (0x80 >> bit)))
      --bit;
    return static_cast<uint16_t>(base + byte * 8 + bit);
  }
  return base;
}

int RsForwardErrorCorrection::ProtectPackets(const std::list<RsfecPacket*>& media_packets, int m,
                                             std::list<RsfecPacket*>* fec_packets, int sent) {
  const int distance = GetSeqNumDistance(media_packets);
  // A distance of 0 for a non-empty list is a wrap of the whole 16-bit space.
  if (distance > kMaxSeqDistance || (distance == 0 && !media_packets.empty())) {
    RTC_LOG(LS_VERBOSE) << "Can't protect " << distance << " seq distance. Max is "
                        << kMaxSeqDistance << " sns" << [&] {
                             std::string sns;
                             for (const RsfecPacket* p : media_packets)
                               sns += " " + std::to_string(SequenceOf(p));
                             return sns;
                           }();
    return -1;
  }
  // fec_pool_ holds kMaxFecPackets packets, and BuildBlock indexes it up to m - 1.
  if (m < 1 || m > kMaxFecPackets) {
    RTC_LOG(LS_WARNING) << "GetNumberOfFecPackets num_fec_pkts " << m;
    return -1;
  }
  // An empty list passes the distance check with 0 and is refused here, so ParseBlock can rely on
  // front() and back().
  const int k = static_cast<int>(media_packets.size());
  if (k > kMaxMediaPackets || k == 0) {
    RTC_LOG(LS_WARNING) << "Can't protect " << k << " media packets per frame. Max is "
                        << kMaxMediaPackets;
    return -1;
  }
  // Twelve bytes are the least that later steps read: ParseBlock logs the SSRC at offset 8 and
  // BuildBlock copies bytes 2 to 11.
  for (const RsfecPacket* p : media_packets) {
    if (p->length < kRtpHeaderSize) {
      RTC_LOG(LS_WARNING) << "Media packet " << p->length << " bytes "
                          << "is smaller than RTP header.";
      return -1;
    }
    // Only a warning. The exact size depends on the parsed header length, so the refusal is left
    // to ParseBlock.
    if (p->length > kLongMediaPacketSize) {
      RTC_LOG(LS_WARNING) << "Media packet " << p->length << " bytes "
                          << "with overhead is larger than " << IP_PACKET_SIZE;
    }
  }
  std::vector<ParsedMedia> parsed;
  if (!ParseBlock(media_packets, &parsed))
    return -1;

  // Every check has passed, so the caller's list grows only now, in the order of the FEC index.
  // Pool packets are reused and first lose the bytes of the previous block.
  for (int i = 0; i < m; ++i) {
    RsfecPacket* packet = fec_pool_[i].get();
    packet->length = 0;
    memset(packet->data, 0, IP_PACKET_SIZE);
    fec_packets->push_back(packet);
  }
  RTC_LOG(LS_VERBOSE) << " num_media_pkts " << k << " num_fec_pkts " << m;
  BuildBlock(parsed, m, sent);
  return 0;
}

// Parses every media packet and checks that the block fits: each symbol and
// each FEC packet within IP_PACKET_SIZE, every packet at its own position
// inside the distance. A packet that fails refuses the whole block, since
// skipping it would shift every later symbol against the mask.
bool RsForwardErrorCorrection::ParseBlock(const std::list<RsfecPacket*>& media_packets,
                                          std::vector<ParsedMedia>* parsed) {
  // Relies on ProtectPackets for a list that is not empty and a distance from 1 to
  // kMaxSeqDistance.
  const uint16_t first = SequenceOf(media_packets.front());
  const int distance = GetSeqNumDistance(media_packets);
  std::vector<bool> taken(distance, false);
  size_t longest_symbol = 0;
  for (RsfecPacket* p : media_packets) {
    ParsedMedia media{p, RtpHeaderInfo(), 0};
    if (!parser_->Parse(p->data, p->length, &media.header)) {
      RTC_LOG(LS_WARNING) << "parse rtp header of media packet failed, seq:" << SequenceOf(p)
                          << ", ssrc:" << ByteReader<uint32_t>::ReadBigEndian(p->data + 8);
      return false;
    }
    // The symbol swaps the RTP header for a fixed 32-byte one: a 1200-byte packet with a 20-byte
    // header becomes 1212 bytes.
    const size_t symbol_length =
        kMediaSymbolHeaderSize + (p->length - media.header.header_length);
    if (symbol_length > IP_PACKET_SIZE) {
      RTC_LOG(LS_WARNING) << "Media packet " << p->length << " bytes "
                          << "with overhead is larger than " << IP_PACKET_SIZE;
      return false;
    }
    longest_symbol = std::max(longest_symbol, symbol_length);
    // Wraps with the 16-bit counter: with first 65534, number 1 is at position 3. A number before
    // the first one, such as 65533, becomes 65535 and fails the distance check below.
    media.position = static_cast<uint16_t>(SequenceOf(p) - first);
    if (media.position >= distance || taken[media.position]) {
      RTC_LOG(LS_WARNING) << "Media packet seq:" << SequenceOf(p)
                          << " out of order or repeated in the block, start_sn " << first;
      return false;
    }
    taken[media.position] = true;
    parsed->push_back(media);
  }
  // BuildBlock takes the FEC packet's RTP header from the last media packet, so that packet
  // decides the header size here too.
  const size_t header_size = parsed->back().header.has_picture_id ? kRtpHeaderWithPictureIdSize
                                                                  : kRtpHeaderSize;
  const size_t mask_size = distance > kShortMaskSeqDistance ? RtpUtility::RsfecHeader::kLongMaskSize
                                                            : RtpUtility::RsfecHeader::kShortMaskSize;
  // Parity is as long as the longest symbol, rounded up to an even size (1213 counts as 1214), so
  // one long media packet can refuse the whole block.
  const size_t fec_length = header_size + 8 + mask_size + ((longest_symbol + 1) & ~size_t{1}) + 2;
  // BuildBlock lets the codec write into the packet's own buffer, so the size has to be settled
  // before it runs.
  if (fec_length > IP_PACKET_SIZE) {
    RTC_LOG(LS_WARNING) << "Media packet " << longest_symbol - kMediaSymbolHeaderSize +
                                                  parsed->back().header.header_length
                        << " bytes " << "with overhead is larger than " << IP_PACKET_SIZE;
    return false;
  }
  return true;
}

// Symbol layout: byte 0 marker and payload type, 1 to 2 distance to the block's end, 3 to 6
// timestamp, from 7 the picture id, payload from 32. The SSRC is left out because the receiver
// knows it from the block. CSRCs and other extensions are not carried, so a rebuilt packet lacks
// them.
void RsForwardErrorCorrection::FillMediaSymbol(RsSymbolBuffer* symbol, const uint8_t* packet,
                                               size_t length, const RtpHeaderInfo& header,
                                               uint16_t seq_end) const {
  const size_t payload = length - header.header_length;
  symbol->SetRange(0, static_cast<int>(kMediaSymbolHeaderSize + payload));
  // Symbol buffers are reused. Bytes not written below, such as the picture id field of a packet
  // without one, must not differ between sender and receiver.
  symbol->Clear();
  uint8_t* s = symbol->data();
  s[0] = packet[1];
  // Stored as the distance back from the block's end: with seq_end 105, packet 102 stores 3, and
  // DeliverRebuilt computes 105 - 3.
  ByteWriter<uint16_t>::WriteBigEndian(s + 1,
                                       static_cast<uint16_t>(seq_end - header.sequence_number));
  memcpy(s + 3, packet + 4, 4);
  if (header.has_picture_id)
    PictureIdExtension::Write(s + 7, header.picture_id);
  memcpy(s + kMediaSymbolHeaderSize, packet + header.header_length, payload);
}

// Symbol j must belong to the j-th set mask bit, because the receiver finds the slot by counting
// bits with MaskIndex. Headers are written before Encode, lengths and CRC after it, since the
// parity length is not known earlier.
void RsForwardErrorCorrection::BuildBlock(const std::vector<ParsedMedia>& parsed, int m,
                                          int sent) {
  const int64_t start_ms = rtc::TimeMillis();
  const int k = static_cast<int>(parsed.size());
  const ParsedMedia& last = parsed.back();
  const uint16_t base = SequenceOf(parsed.front().packet);
  const uint16_t seq_end = last.header.sequence_number;

  std::string sns;
  for (int j = 0; j < k; ++j) {
    const ParsedMedia& media = parsed[j];
    FillMediaSymbol(media_symbols_[j].get(), media.packet->data, media.packet->length,
                    media.header, seq_end);
    RTC_LOG(LS_VERBOSE) << " tm " << start_ms << " encode sn " << media.header.sequence_number
                        << " ts " << media.header.timestamp << " mark " << media.header.marker
                        << " h264 picid " << media.header.picture_id.picid << " tid "
                        << static_cast<int>(media.header.picture_id.tid) << " rpicdelta "
                        << static_cast<int>(media.header.picture_id.rpicdelta) << " pldsize "
                        << media.packet->length - media.header.header_length << " hdrlen "
                        << media.header.header_length << " pktlen " << media.packet->length;
    sns += " " + std::to_string(media.header.sequence_number);
  }

  // Equal to the distance in ParseBlock, since the last packet defines both, so the mask size
  // chosen here matches the size checked there.
  const int distance = last.position + 1;
  const bool long_mask = distance > kShortMaskSeqDistance;
  const int mask_size = long_mask ? RtpUtility::RsfecHeader::kLongMaskSize
                                  : RtpUtility::RsfecHeader::kShortMaskSize;
  uint8_t mask[RtpUtility::RsfecHeader::kLongMaskSize] = {};
  // Position 10 sets bit 0x20 of byte 1.
  for (const ParsedMedia& media : parsed)
    mask[media.position / 8] |= 0x80 >> (media.position % 8);
  RTC_LOG(LS_VERBOSE) << "Encode sns " << sns;

  const bool with_picture_id = last.header.has_picture_id;
  const size_t h = with_picture_id ? kRtpHeaderWithPictureIdSize : kRtpHeaderSize;
  PictureIdInfo fec_picture;
  fec_picture.picid = 0x7FFF;
  fec_picture.has_tid = true;
  // Two bits keep the value within the four counters that the receiver's CountIn keeps.
  fec_picture.tid = last.header.picture_id.tid & 0x03;

  RsSymbolBuffer* media[kMaxMediaPackets];
  for (int j = 0; j < k; ++j)
    media[j] = media_symbols_[j].get();
  std::vector<std::unique_ptr<RsSymbolBuffer>> views;
  RsSymbolBuffer* parity[kMaxFecPackets];
  uint16_t crc[kMaxFecPackets];
  for (int i = 0; i < m; ++i) {
    RsfecPacket* packet = fec_pool_[i].get();
    uint8_t* d = packet->data;
    // RTP version 2, with the extension bit set in 0x90.
    d[0] = with_picture_id ? 0x90 : 0x80;
    d[1] = static_cast<uint8_t>(fec_payload_type_ & 0x7F);
    // All m packets of a block carry the last media packet's sequence number, not numbers of their
    // own. The receiver matches a FEC packet to its block by it.
    memcpy(d + 2, last.packet->data + 2, 10);  // sequence number, timestamp, SSRC
    if (with_picture_id) {
      // The one-byte extension profile 0xBEDE with a length of two 32-bit words.
      const uint8_t block[] = {0xBE, 0xDE, 0x00, 0x02};
      memcpy(d + 12, block, sizeof(block));
      // A low nibble of 5 announces six value bytes, as the length field holds the size minus one.
      d[16] = static_cast<uint8_t>((parser_->GetRegisteredId(kRtpExtensionPictureId) << 4) | 5);
      PictureIdExtension::Write(d + 17, fec_picture);
      d[23] = 0;
    }
    uint8_t* fec = d + h;
    fec[0] = static_cast<uint8_t>(m);
    fec[1] = static_cast<uint8_t>(i);
    ByteWriter<uint16_t>::WriteBigEndian(fec + 2, base);
    fec[4] = static_cast<uint8_t>(k);
    fec[5] = static_cast<uint8_t>((long_mask ? RtpUtility::RsfecHeader::kLongMaskBit : 0) |
                                  (sent & RtpUtility::RsfecHeader::kSentCountMask));
    memcpy(fec + 6, mask, mask_size);
    // The CRC takes the timestamp, then m and the index, then k, the flags and the mask, and last
    // the parity length. The base number and the parity bytes stay outside. A receiver that checks
    // it must use the same fields in the same order.
    crc[i] = UpdateCrc16(0, d + 4, 4);
    crc[i] = UpdateCrc16(crc[i], fec, 2);
    crc[i] = UpdateCrc16(crc[i], fec + 4, 2 + mask_size);
    // A view that starts empty right behind the headers, so Encode writes the parity in place and
    // sets the length that is read back below.
    views.emplace_back(new RsSymbolBuffer(d, static_cast<int>(h + 6 + mask_size), 0));
    parity[i] = views.back().get();
    packet->length = static_cast<uint16_t>(h + 6 + mask_size);
  }

  RsCodec::Encode(generator_.data(), media, k, parity, m);

  for (int i = 0; i < m; ++i) {
    RsfecPacket* packet = fec_pool_[i].get();
    const uint16_t payload_length = static_cast<uint16_t>(parity[i]->length());
    packet->length = static_cast<uint16_t>(packet->length + payload_length);
    uint8_t length_bytes[2];
    ByteWriter<uint16_t>::WriteBigEndian(length_bytes, payload_length);
    crc[i] = UpdateCrc16(crc[i], length_bytes, 2);
    // The trailer follows the parity and is not part of the length that was just summed.
    ByteWriter<uint16_t>::WriteBigEndian(packet->data + packet->length, crc[i]);
    packet->length = static_cast<uint16_t>(packet->length + 2);
    if (i == 0) {
      const int64_t end_ms = rtc::TimeMillis();
      if (end_ms / 1000 - last_encode_log_s_ >= kTimingLogIntervalS) {
        RTC_LOG(LS_VERBOSE) << "encode t0 " << start_ms << " t1 " << end_ms << " delta "
                            << end_ms - start_ms << " fecplen " << packet->length << " pldlen "
                            << payload_length;
        last_encode_log_s_ = end_ms / 1000;
      }
    }
  }
}

}  // namespace webrtc
