/*
 * Holds what the test and the peer program must agree on: the text form of a packet, the set of
 * packets a service sends, and the content of video frames. DescribePacket writes the line that
 * ParsePacketReport reads back, so their field names and order must change together.
 * SendEveryServiceKind sends the table from EveryServicePacket in order, and a receiver can
 * compare what arrives with that same table. PatternFrameBytes and IsPatternFrame share one rule,
 * that every byte equals the low byte of the timestamp.
 */
#include "test/ipc/ipc_test_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"

namespace ipc_test {

std::string DescribePacket(const AGENT_HEADER& header, const uint8_t* payload,
                           uint32_t length) {
  std::ostringstream line;
  line << "recv cmd=" << header.cmd << " seq=" << header.seq << " mark=" << header.mark
       << " size=" << header.packet_size << " reserved=" << header.reserved
       << " p1=" << header.param1 << " p2=" << header.param2 << " body=";
  static const char kHex[] = "0123456789abcdef";
  // Two hex digits per byte, high half first, so 0x3A becomes "3a". Newlines and zero bytes in a
  // payload thus cannot break the one-line report; an empty payload leaves "body=" at the end.
  for (uint32_t i = 0; i < length; ++i)
    line << kHex[payload[i] >> 4] << kHex[payload[i] & 15];
  return line.str();
}

bool ParsePacketReport(const std::string& line, PacketReport* report) {
  unsigned cmd, seq, mark, size, reserved, p1, p2;
  const char* text = line.c_str();
  if (std::strncmp(text, "recv ", 5) == 0)
    text += 5;
  // %n stores how many characters were read and does not add to sscanf's result, so 7 stands for
  // the seven numbers alone. If " body=" does not match, the result is still 7 but consumed stays
  // 0, which is why both are tested.
  int consumed = 0;
  if (std::sscanf(text, "cmd=%u seq=%u mark=%u size=%u reserved=%u p1=%u p2=%u body=%n",
                  &cmd, &seq, &mark, &size, &reserved, &p1, &p2, &consumed) != 7 ||
      consumed == 0) {
    return false;
  }
  // The report is written only from here on, so a line that fails to parse leaves it unchanged.
  report->header.cmd = static_cast<uint16_t>(cmd);
  report->header.seq = seq;
  report->header.mark = static_cast<uint16_t>(mark);
  report->header.packet_size = size;
  report->header.reserved = reserved;
  report->header.param1 = p1;
  report->header.param2 = p2;
  const std::string hex(text + consumed);
  report->payload.clear();
  // Takes two digits at a time: "0aff" gives the bytes 0x0A and 0xFF. A single digit left at the
  // end is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    report->payload.push_back(
        static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
  return true;
}

namespace {
ServicePacket TextPacket(Kind kind, uint16_t cmd, const std::string& text) {
  ServicePacket packet;
  packet.kind = kind;
  packet.cmd = cmd;
  packet.text = text;
  return packet;
}
}  // namespace

const std::vector<ServicePacket>& EveryServicePacket() {
  // Built once, on the first call, and never deleted, so the returned reference stays valid even
  // while the process shuts down.
  static const std::vector<ServicePacket>* const packets = [] {
    auto* list = new std::vector<ServicePacket>();
    for (uint16_t cmd :
         {AGENT_ACK_JOIN_CHANNEL, AGENT_ACK_START_RECORD, AGENT_ACK_STOP_RECORD,
          AGENT_ACK_LEAVE_CHANNEL, AGENT_ACK_SET_EXTERNAL_VIDEO_SOURCE,
          AGENT_ACK_SET_EXTERNAL_AUDIO_SOURCE, AGENT_ACK_SET_EXTERNAL_AUDIO_VOLUME,
          AGENT_ACK_MEDIA_PLAYER_CREATE, AGENT_ACK_MEDIA_PLAYER_LOAD_RES,
          AGENT_ACK_MEDIA_PLAYER_START, AGENT_ACK_MEDIA_PLAYER_CONTROL,
          AGENT_ACK_MEDIA_PLAYER_SET_VIDEO_SOURCE, AGENT_ACK_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
          AGENT_ACK_MEDIA_PLAYER_SET_VOLUME, AGENT_ACK_MEDIA_PLAYER_DESTROY,
          AGENT_ACK_SET_SUB_AUDIO_USERIDS, AGENT_ACK_SET_SUB_VIDEO_USERIDS,
          AGENT_ACK_SET_AUDIO_PROFILE}) {
      // Only the join answer carries 0; the others in this loop carry -1, so a receiver meets both
      // outcomes.
      list->push_back(
          TextPacket(Kind::kAnswer, cmd, BuildResultBody(cmd == AGENT_ACK_JOIN_CHANNEL ? 0 : -1)));
    }
    list->push_back(TextPacket(Kind::kAnswer, AGENT_ACK_PUBLISH, BuildPublishResultBody(0, 1)));
    list->push_back(
        TextPacket(Kind::kAnswer, AGENT_ACK_ADD_WATERMARK, BuildWatermarkResultBody(0, 1)));
    list->push_back(
        TextPacket(Kind::kAnswer, AGENT_ACK_CLEAR_WATERMARK, BuildWatermarkResultBody(-1, 0)));
    list->push_back(
        TextPacket(Kind::kNotify, AGENT_NOTIFY_REMOTE_USER_ONLINE, BuildUserIdBody("alice")));
    list->push_back(
        TextPacket(Kind::kNotify, AGENT_NOTIFY_REMOTE_USER_OFFLINE, BuildUserIdBody("bob")));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_BYE, BuildResultBody(-1)));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_FAILURE, BuildResultBody(-2)));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_MEDIA_PLAYER_STATE,
                               BuildMediaPlayerStateBody(3, 4)));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_MEDIA_PLAYER_EVENT,
                               BuildMediaPlayerEventBody(3, 2, 7)));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_MEDIA_PLAYER_PROGRESS,
                               BuildMediaPlayerProgressBody(3, 123456789012ull)));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_MEDIA_PLAYER_DURATION,
                               BuildMediaPlayerDurationBody(3, 987654321ull)));
    list->push_back(TextPacket(Kind::kNotify, AGENT_NOTIFY_MEDIA_PLAYER_VIDEO_INFO,
                               BuildMediaPlayerVideoInfoBody(3, 1280, 720, 30)));
    // 480 samples for each of 2 channels at 2 bytes each, 1920 bytes in all.
    std::string samples(480 * 2 * 2, '\0');
    // As 7 is odd, the low byte runs through all 256 values before it repeats (index 37 gives 259,
    // stored as 3), so shifted or missing bytes show up in a comparison.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<char>(i * 7);
    list->push_back({Kind::kAudio, AGENT_MEDIA_AUDIO_FRAME, "", samples, 48000, 2});
    std::string access_unit(5000, '\0');
    // Another step and a start at 1 make these bytes differ from the audio pattern.
    for (size_t i = 0; i < access_unit.size(); ++i)
      access_unit[i] = static_cast<char>(i * 13 + 1);
    list->push_back({Kind::kVideo, AGENT_MEDIA_DATA_FRAME, "remote-user", access_unit, 0, 3});
    return list;
  }();
  return *packets;
}

void SendEveryServiceKind(AgentServerHandler* handler, uint32_t request_seq) {
  // Only answers use request_seq; notifications and media are sent without it.
  for (const ServicePacket& p : EveryServicePacket()) {
    switch (p.kind) {
      case Kind::kAnswer:
        handler->SendAnswer(request_seq, p.cmd, p.text, 0);
        break;
      case Kind::kNotify:
        handler->SendNotify(p.cmd, p.text);
        break;
      case Kind::kAudio:
        // Turns the byte count back into samples per channel: 1920 / (2 * 2) = 480. For audio,
        // param2 is the channel count, so it must not be zero.
        handler->SendAudioData(p.media.data(), p.media.size() / (2 * p.param2), 2,
                               p.param2, p.param1);
        break;
      case Kind::kVideo:
        handler->SendVideoData(p.text, p.param2, p.media.data(), p.media.size());
        break;
    }
  }
}

std::vector<uint8_t> PatternFrameBytes(uint32_t width, uint32_t height, uint64_t timestamp) {
  // The full-size plane plus two planes of half the width and height, rounded up so that odd sizes
  // keep their last row and column: 64x49 gives 3136 + 2 * 32 * 25 = 4736. The casts make the
  // products size_t, so large sizes do not overflow 32 bits.
  const size_t size = static_cast<size_t>(width) * height +
                      2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  // Only the low byte is kept: timestamp 258 fills the frame with 2, and frames 256 apart look the
  // same.
  return std::vector<uint8_t>(size, static_cast<uint8_t>(timestamp));
}

bool IsPatternFrame(const ShmVideoFrame& frame) {
  const uint8_t expected = static_cast<uint8_t>(frame.timestamp);
  for (uint32_t i = 0; i < frame.data_length; ++i) {
    if (frame.data[i] != expected)
      return false;
  }
  // An empty frame passes the loop without a single comparison, so its length is tested here.
  return frame.format == kShmVideoI420 && frame.data_length > 0;
}

}  // namespace ipc_test
