// Feeds arbitrary bytes, in arbitrary read sizes, through the packet cutter
// and the payload readers behind it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_builder.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // The first byte sets the read size, as a socket would split the stream.
  const size_t read_size = 1 + data[0] * 7;
  data += 1;
  size -= 1;
  AgentPacketReader reader;
  size_t delivered = 0;
  const AgentPacketReader::PacketSink sink =
      [&delivered](const AGENT_HEADER& header, const uint8_t* payload, uint32_t length) {
        if (!IsValidAgentPacketSize(header.packet_size) ||
            length != header.packet_size - kAgentHeaderSize) {
          std::abort();
        }
        delivered += header.packet_size;
        // Touch every payload byte and run the readers that consume payloads.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < length; ++i)
          sum = sum + payload[i];
        ChunkBuffer chunk, rest;
        GetChunkBuffers(payload, length, &chunk, 1, &rest);
        std::string user;
        const uint8_t* frame;
        uint32_t frame_length;
        ParseMediaDataFrame(payload, length, &user, &frame, &frame_length);
        Json::Value body;
        ParseAgentBody(payload, length, &body);
      };
  size_t fed = 0;
  while (fed < size) {
    uint8_t* position = reader.WritePosition();
    const size_t n = std::min({reader.FreeSpace(), read_size, size - fed});
    if (n == 0)
      std::abort();  // A valid stream always has room after a cut.
    std::memcpy(position, data + fed, n);
    reader.Commit(n);
    fed += n;
    if (!reader.CutPackets(sink))
      return 0;
    if (delivered + reader.buffered() != fed)
      std::abort();
  }
  return 0;
}
