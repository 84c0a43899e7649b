#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_HEADER_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_HEADER_H_

// The 32-byte header in front of every IPC packet. All fields are little
// endian on the wire; the host is little endian, so the struct is the wire
// image and is copied to and from the byte stream as it stands.

#include <cstddef>
#include <cstdint>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the IPC header is written in host order and needs a little-endian host"
#endif

struct AGENT_HEADER {
  uint32_t packet_size;  // Whole packet, header included.
  uint16_t cmd;          // Command, answer, notification or media id.
  uint16_t mark;         // kAgentClientMark or kAgentServerMark.
  uint32_t seq;          // 0: the packet has none.
  uint32_t reserved;
  uint64_t relativeTime;  // Sender's monotonic milliseconds at build time.
  uint32_t param1;        // Audio data: sample rate.
  uint32_t param2;        // Audio data: channels (low 16 bits); video: track.
};

static_assert(sizeof(AGENT_HEADER) == 32, "wire header is 32 bytes");
static_assert(offsetof(AGENT_HEADER, cmd) == 4, "cmd at 4");
static_assert(offsetof(AGENT_HEADER, mark) == 6, "mark at 6");
static_assert(offsetof(AGENT_HEADER, seq) == 8, "seq at 8");
static_assert(offsetof(AGENT_HEADER, reserved) == 12, "reserved at 12");
static_assert(offsetof(AGENT_HEADER, relativeTime) == 16, "time at 16");
static_assert(offsetof(AGENT_HEADER, param1) == 24, "param1 at 24");
static_assert(offsetof(AGENT_HEADER, param2) == 28, "param2 at 28");

constexpr uint32_t kAgentHeaderSize = sizeof(AGENT_HEADER);
// Largest packet, header included, that either side sends or accepts. A
// decoded frame goes as one 0x6007 packet, so the limit fits a 3840x2160 I420
// frame (12441600 bytes) with its user id chunk; a smaller limit made the
// service drop every frame from 1080p up.
constexpr uint32_t kAgentMaxPacketSize = 16 * 1024 * 1024;
constexpr uint32_t kAgentMaxPayloadSize = kAgentMaxPacketSize - kAgentHeaderSize;

constexpr uint16_t kAgentClientMark = 0xAFAF;  // Sent by the engine library.
constexpr uint16_t kAgentServerMark = 0xBFBF;  // Sent by the core service.

// True for 32 <= packet_size <= kAgentMaxPacketSize.
inline bool IsValidAgentPacketSize(uint32_t packet_size) {
  return packet_size >= kAgentHeaderSize && packet_size <= kAgentMaxPacketSize;
}

// The channel count of an audio data packet: the low 16 bits of param2.
inline uint16_t AgentAudioChannels(const AGENT_HEADER& header) {
  return static_cast<uint16_t>(header.param2 & 0xFFFF);
}

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_HEADER_H_
