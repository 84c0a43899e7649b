#ifndef TEST_IPC_IPC_TEST_PROTOCOL_H_
#define TEST_IPC_IPC_TEST_PROTOCOL_H_

// What the IPC tests and their peer process agree on: two test-only command
// ids, the one-line report of a received packet, the catalogue of packets
// the service side sends, and the pattern of test video frames.

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/nexo_agent/nexo_agent_header.h"

class AgentServerHandler;
struct ShmVideoFrame;

namespace ipc_test {

// Ids no real command uses.
constexpr uint16_t kSendEveryKind = 0x7001;  // Peer sends every service packet kind.
constexpr uint16_t kEcho = 0x7002;           // Peer answers with the same body.

// "recv cmd=.. seq=.. mark=.. size=.. reserved=.. p1=.. p2=.. body=<hex>".
std::string DescribePacket(const AGENT_HEADER& header, const uint8_t* payload,
                           uint32_t length);

struct PacketReport {
  AGENT_HEADER header = {};
  std::string payload;
};
// Reads a DescribePacket line (with or without the leading "recv ").
bool ParsePacketReport(const std::string& line, PacketReport* report);

enum class Kind { kAnswer, kNotify, kAudio, kVideo };
struct ServicePacket {
  Kind kind;
  uint16_t cmd;
  std::string text;           // Body, or the user id of a video packet.
  std::string media;          // Audio samples or video frame bytes.
  uint32_t param1 = 0;        // Audio: rate.
  uint32_t param2 = 0;        // Audio: channels; video: track.
};
// One of each answer, notification and media packet of the catalogue.
const std::vector<ServicePacket>& EveryServicePacket();
// Sends EveryServicePacket in order; answers carry `request_seq`.
void SendEveryServiceKind(AgentServerHandler* handler, uint32_t request_seq);

// I420 test frames whose bytes all equal the low byte of their timestamp.
std::vector<uint8_t> PatternFrameBytes(uint32_t width, uint32_t height, uint64_t timestamp);
bool IsPatternFrame(const ShmVideoFrame& frame);

}  // namespace ipc_test

#endif  // TEST_IPC_IPC_TEST_PROTOCOL_H_
