/*
 * Builds the IPv4 and UDP headers around each payload by hand and appends the packet to a pcap
 * file behind a record header with the clock's time. The constructor writes the file header,
 * WriteUdp adds one record per successful call, and Close reports the outcome. A failed write or
 * refused datagram is kept in failed_, so Close returns false even when later writes succeed.
 */
#include "test/support/pcap_writer.h"

#include <arpa/inet.h>

#include <vector>

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {
namespace {

// Readers tell the file's byte order from how this number lies in it, so the other pcap header
// fields can be in host order too.
constexpr uint32_t kPcapMagicMicroseconds = 0xa1b2c3d4;  // Written in host order.
constexpr uint32_t kLinkTypeRawIp = 101;
constexpr uint32_t kSnapLength = 65535;
constexpr size_t kIpv4HeaderSize = 20;
constexpr size_t kUdpHeaderSize = 8;
constexpr uint8_t kUdpProtocol = 17;
constexpr uint8_t kTimeToLive = 64;

void PutBigEndian16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value));
}

// s_addr is already in network order, so its bytes are copied as they lie in memory.
void PutAddress(std::vector<uint8_t>* out, in_addr address) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
  out->insert(out->end(), bytes, bytes + 4);
}

// The ones' complement sum of RFC 1071 over `size` bytes, added to `sum`.
uint32_t AddToChecksum(uint32_t sum, const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) sum += (data[i] << 8) | data[i + 1];
  // An odd last byte counts as the high half of a word padded with zero: 01 02 03 adds 0x0102 +
  // 0x0300 = 0x0402. Only the last piece of a sum may therefore have an odd size.
  if (size % 2) sum += data[size - 1] << 8;
  return sum;
}

// Folds the carries back into the low 16 bits until none is left, then inverts: 0x1fffe folds to
// 0xffff and gives 0.
uint16_t FinishChecksum(uint32_t sum) {
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace

PcapWriter::PcapWriter(const std::string& path, const webrtc::Clock* clock)
    : file_(fopen(path.c_str(), "wb")), clock_(clock) {
  if (!file_) return;
  const uint32_t magic = kPcapMagicMicroseconds;
  const uint16_t version[2] = {2, 4};
  const int32_t zone = 0;
  const uint32_t sigfigs = 0, snaplen = kSnapLength, link_type = kLinkTypeRawIp;
  failed_ = fwrite(&magic, 4, 1, file_) != 1 || fwrite(version, 2, 2, file_) != 2 ||
            fwrite(&zone, 4, 1, file_) != 1 || fwrite(&sigfigs, 4, 1, file_) != 1 ||
            fwrite(&snaplen, 4, 1, file_) != 1 || fwrite(&link_type, 4, 1, file_) != 1;
}

PcapWriter::~PcapWriter() { Close(); }

bool PcapWriter::WriteUdp(const Endpoint& from, const Endpoint& to, const uint8_t* payload,
                          size_t size) {
  in_addr source, destination;
  const size_t total = kIpv4HeaderSize + kUdpHeaderSize + size;
  // The total must fit the 16-bit length field, which leaves at most 65535 - 28 = 65507 bytes of
  // payload.
  if (!file_ || total > 0xffff || inet_pton(AF_INET, from.ip.c_str(), &source) != 1 ||
      inet_pton(AF_INET, to.ip.c_str(), &destination) != 1) {
    failed_ = true;
    return false;
  }
  std::vector<uint8_t> packet;
  packet.reserve(total);
  packet.push_back(0x45);  // IPv4, 20-byte header.
  packet.push_back(0);
  PutBigEndian16(&packet, static_cast<uint16_t>(total));
  PutBigEndian16(&packet, ip_id_++);
  PutBigEndian16(&packet, 0x4000);  // Don't fragment.
  packet.push_back(kTimeToLive);
  packet.push_back(kUdpProtocol);
  PutBigEndian16(&packet, 0);  // Checksum, filled in below.
  PutAddress(&packet, source);
  PutAddress(&packet, destination);
  // Summed while the checksum field is still zero, as the algorithm requires; bytes 10 and 11 are
  // that field.
  const uint16_t ip_checksum = FinishChecksum(AddToChecksum(0, packet.data(), kIpv4HeaderSize));
  packet[10] = static_cast<uint8_t>(ip_checksum >> 8);
  packet[11] = static_cast<uint8_t>(ip_checksum);

  const uint16_t udp_length = static_cast<uint16_t>(kUdpHeaderSize + size);
  PutBigEndian16(&packet, from.port);
  PutBigEndian16(&packet, to.port);
  PutBigEndian16(&packet, udp_length);
  PutBigEndian16(&packet, 0);
  if (size > 0) packet.insert(packet.end(), payload, payload + size);
  // The UDP checksum covers a pseudo header of addresses, protocol and length.
  uint32_t sum = AddToChecksum(0, packet.data() + 12, 8);
  // Protocol and length enter as 16-bit words. The length counts again as part of the UDP header
  // below: 5 bytes of payload give 13 in both places.
  sum += kUdpProtocol + udp_length;
  sum = AddToChecksum(sum, packet.data() + kIpv4HeaderSize, udp_length);
  uint16_t udp_checksum = FinishChecksum(sum);
  if (udp_checksum == 0) udp_checksum = 0xffff;  // 0 would mean "no checksum".
  packet[kIpv4HeaderSize + 6] = static_cast<uint8_t>(udp_checksum >> 8);
  packet[kIpv4HeaderSize + 7] = static_cast<uint8_t>(udp_checksum);

  const int64_t now_us = clock_->TimeInMicroseconds();
  // Seconds and the remaining microseconds: 1020250 becomes 1 and 20250. The two sizes, captured
  // and original, are equal because no packet is cut.
  const uint32_t record[4] = {static_cast<uint32_t>(now_us / 1000000),
                              static_cast<uint32_t>(now_us % 1000000),
                              static_cast<uint32_t>(packet.size()),
                              static_cast<uint32_t>(packet.size())};
  if (fwrite(record, 4, 4, file_) != 4 ||
      fwrite(packet.data(), 1, packet.size(), file_) != packet.size()) {
    failed_ = true;
    return false;
  }
  return true;
}

bool PcapWriter::Close() {
  if (file_) {
    failed_ |= fclose(file_) != 0;
    file_ = nullptr;
    closed_ = true;
  }
  // closed_ stays false when the file could not be opened, so that counts as failure too.
  return closed_ && !failed_;
}

bool WriteLoopbackCapture(const std::string& path, const std::vector<std::vector<uint8_t>>& datagrams, int port) {
  // The clock starts at one second, so the datagram at index 3 is stamped 1.003 s.
  webrtc::SimulatedClock clock(1000000);
  PcapWriter pcap(path, &clock);
  for (const std::vector<uint8_t>& datagram : datagrams) {
    if (!pcap.WriteUdp({"127.0.0.1", 40000}, {"127.0.0.1", static_cast<uint16_t>(port)}, datagram.data(),
                       datagram.size())) {
      // The destructor of pcap closes the file on this path.
      return false;
    }
    clock.AdvanceTimeMilliseconds(1);
  }
  return pcap.Close();
}

}  // namespace kiv_test
