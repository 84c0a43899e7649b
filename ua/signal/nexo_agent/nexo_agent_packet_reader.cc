#include "ua/signal/nexo_agent/nexo_agent_packet_reader.h"

#include <algorithm>
#include <cstring>

#include "webrtc/rtc_base/logging.h"

AgentPacketReader::AgentPacketReader() : buffer_(kInitialCapacity) {}

uint8_t* AgentPacketReader::WritePosition() {
  if (FreeSpace() < kAgentHeaderSize && buffer_.size() < kAgentMaxPacketSize) {
    buffer_.resize(std::min<size_t>(buffer_.size() * 2, kAgentMaxPacketSize));
  }
  return buffer_.data() + length_;
}

void AgentPacketReader::Commit(size_t n) {
  length_ = std::min(length_ + n, buffer_.size());
}

bool AgentPacketReader::CutPackets(const PacketSink& sink) {
  const uint32_t generation = generation_;
  size_t position = 0;
  bool valid = true;
  while (length_ - position >= kAgentHeaderSize) {
    AGENT_HEADER header;
    std::memcpy(&header, buffer_.data() + position, sizeof(header));
    if (!IsValidAgentPacketSize(header.packet_size)) {
      RTC_LOG(LS_ERROR) << "AgentClientBase AGENT_HEADER is invalid packet_size:"
                        << header.packet_size << " cmd:" << header.cmd
                        << " relativeTime:" << header.relativeTime;
      valid = false;
      break;
    }
    if (length_ - position < header.packet_size)
      break;
    sink(header, buffer_.data() + position + kAgentHeaderSize,
         header.packet_size - kAgentHeaderSize);
    if (generation != generation_)
      return true;  // The sink dropped the stream.
    position += header.packet_size;
  }
  if (position > 0) {
    std::memmove(buffer_.data(), buffer_.data() + position, length_ - position);
    length_ -= position;
  }
  return valid;
}
