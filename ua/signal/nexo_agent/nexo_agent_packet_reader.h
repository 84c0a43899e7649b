#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_READER_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_READER_H_

// Reassembles IPC packets from the byte stream of one connection. Bytes are
// read straight into the reader's buffer (WritePosition, Commit); CutPackets
// then hands every whole packet to a sink, payload in place, and keeps the
// tail of an unfinished one. The buffer starts at 64 KiB and doubles up to
// the packet limit, so it always has room for one whole valid packet.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ua/signal/nexo_agent/nexo_agent_header.h"

class AgentPacketReader {
 public:
  static constexpr uint32_t kInitialCapacity = 65536;

  // Payload pointer and length are valid only during the call.
  using PacketSink = std::function<
      void(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length)>;

  AgentPacketReader();
  AgentPacketReader(const AgentPacketReader&) = delete;
  AgentPacketReader& operator=(const AgentPacketReader&) = delete;

  // Where the next read goes and how much it may take; grows the buffer when
  // fewer than a header's worth of bytes are free. Never 0 after CutPackets
  // succeeded.
  uint8_t* WritePosition();
  size_t FreeSpace() const { return buffer_.size() - length_; }
  // Counts `n` bytes written at WritePosition.
  void Commit(size_t n);

  // Delivers the buffered whole packets in order. False at a header whose
  // packet_size is invalid: it is logged and the stream cannot go on.
  bool CutPackets(const PacketSink& sink);

  // Drops every buffered byte; a cut in progress stops after its packet.
  void Clear() {
    length_ = 0;
    ++generation_;
  }
  size_t buffered() const { return length_; }
  size_t capacity() const { return buffer_.size(); }

 private:
  std::vector<uint8_t> buffer_;
  size_t length_ = 0;
  uint32_t generation_ = 0;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_READER_H_
