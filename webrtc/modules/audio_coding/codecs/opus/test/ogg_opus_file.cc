/*
 * Builds and parses Ogg Opus files held whole in memory. Writing turns the header, the tags and
 * each audio packet into one page apiece, with a running sequence number and a checksum, and goes
 * to disk once at the end. Reading walks the segment tables instead, so a page may hold several
 * packets and a packet may run over several pages. Both directions rely on the same little-endian
 * header layout, so a change on one side needs its match on the other.
 */
#include "webrtc/modules/audio_coding/codecs/opus/test/ogg_opus_file.h"

#include <stdio.h>
#include <string.h>

namespace kiv_test {

namespace {

// Ogg's checksum takes bits from the top down, starts at 0 and has no final inversion, so zlib's
// crc32 gives other values and can't stand in.
uint32_t OggCrc(const std::vector<uint8_t>& data) {
  uint32_t crc = 0;
  for (uint8_t byte : data) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

void PutLe(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLe(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | in[i];
  return value;
}

std::vector<uint8_t> Page(const OpusPacket& packet, uint8_t flags, uint64_t granule,
                          uint32_t sequence) {
  std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
  PutLe(&page, granule, 8);
  PutLe(&page, 0x4B495652, 4);  // serial number
  PutLe(&page, sequence, 4);
  PutLe(&page, 0, 4);  // CRC, filled below
  size_t left = packet.size();
  std::vector<uint8_t> lacing;
  // Segment sizes add up until one is below 255, which ends the packet: 600 bytes give 255, 255,
  // 90, and 510 give 255, 255, 0. An empty packet gives a single 0.
  while (left >= 255) {
    lacing.push_back(255);
    left -= 255;
  }
  lacing.push_back(static_cast<uint8_t>(left));
  page.push_back(static_cast<uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  page.insert(page.end(), packet.begin(), packet.end());
  // The checksum covers the page with its own field still zero, so it is computed before bytes 22
  // to 25 are filled.
  const uint32_t crc = OggCrc(page);
  for (int i = 0; i < 4; ++i)
    page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return page;
}

}  // namespace

bool WriteOggOpus(const std::string& path, const OggOpusStream& stream,
                  int samples_per_packet_48k) {
  OpusPacket head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1,
                     static_cast<uint8_t>(stream.channels)};
  PutLe(&head, static_cast<uint64_t>(stream.pre_skip), 2);
  PutLe(&head, static_cast<uint64_t>(stream.input_rate_hz), 4);
  PutLe(&head, 0, 2);
  head.push_back(0);
  const std::string vendor = "kivrtc test";
  OpusPacket tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
  PutLe(&tags, vendor.size(), 4);
  tags.insert(tags.end(), vendor.begin(), vendor.end());
  PutLe(&tags, 0, 4);

  std::vector<uint8_t> file;
  uint32_t sequence = 0;
  auto append = [&](const std::vector<uint8_t>& page) { file.insert(file.end(), page.begin(), page.end()); };
  append(Page(head, 0x02, 0, sequence++));
  append(Page(tags, 0x00, 0, sequence++));
  uint64_t granule = 0;
  for (size_t i = 0; i < stream.packets.size(); ++i) {
    // A page carries the position at its packet's end, so the step is added first: 960-sample
    // packets give 960, 1920, 2880.
    granule += static_cast<uint64_t>(samples_per_packet_48k);
    append(Page(stream.packets[i], i + 1 == stream.packets.size() ? 0x04 : 0x00, granule,
                sequence++));
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered data may fail only then.
  return fclose(f) == 0 && ok;
}

bool ReadOggOpus(const std::string& path, OggOpusStream* stream) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return false;
  std::vector<uint8_t> file;
  uint8_t chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
    file.insert(file.end(), chunk, chunk + n);
  fclose(f);

  std::vector<OpusPacket> packets;
  OpusPacket current;
  size_t at = 0;
  while (at + 27 <= file.size()) {
    if (memcmp(&file[at], "OggS", 4) != 0)
      return false;
    const size_t segments = file[at + 26];
    if (at + 27 + segments > file.size())
      return false;
    size_t body = at + 27 + segments;
    for (size_t s = 0; s < segments; ++s) {
      const size_t size = file[at + 27 + s];
      if (body + size > file.size())
        return false;
      current.insert(current.end(), file.begin() + body, file.begin() + body + size);
      body += size;
      if (size < 255) {
        packets.push_back(current);
        current.clear();
      }
    }
    at = body;
  }
  // The fields of stream are set only after this check, so a failed read leaves the caller's
  // struct as it was. The second packet, the tags, is skipped unread.
  if (packets.size() < 2 || packets[0].size() < 19 || memcmp(packets[0].data(), "OpusHead", 8) != 0)
    return false;
  stream->channels = packets[0][9];
  stream->pre_skip = static_cast<int>(GetLe(&packets[0][10], 2));
  stream->input_rate_hz = static_cast<int>(GetLe(&packets[0][12], 4));
  stream->packets.assign(packets.begin() + 2, packets.end());
  return true;
}

}  // namespace kiv_test
