#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_PACKET_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_PACKET_H_

#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"
#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

// One encoded audio frame waiting in the jitter buffer. Move-only.
struct NetEqPacket {
  // 0 is primary; a larger value is a lower priority. Codec level first.
  struct Priority {
    Priority() = default;
    Priority(int codec_level, int red_level) : codec_level(codec_level), red_level(red_level) {}
    bool operator==(const Priority& b) const {
      return codec_level == b.codec_level && red_level == b.red_level;
    }
    bool operator!=(const Priority& b) const { return !(*this == b); }
    // Whether this is a higher priority than b.
    bool operator<(const Priority& b) const {
      return codec_level != b.codec_level ? codec_level < b.codec_level : red_level < b.red_level;
    }
    int codec_level = 0;
    int red_level = 0;
  };

  NetEqPacket() = default;
  NetEqPacket(NetEqPacket&&) = default;
  NetEqPacket& operator=(NetEqPacket&&) = default;
  NetEqPacket(const NetEqPacket&) = delete;
  NetEqPacket& operator=(const NetEqPacket&) = delete;

  // Neither payload bytes nor a frame.
  bool Empty() const { return payload.size() == 0 && !frame; }

  // Playout order: timestamp (wrap-aware), then sequence number (wrap-aware),
  // then priority.
  bool operator<(const NetEqPacket& b) const;
  bool operator>(const NetEqPacket& b) const { return b < *this; }
  bool operator<=(const NetEqPacket& b) const { return !(b < *this); }

  uint32_t timestamp = 0;
  uint16_t sequence_number = 0;
  uint8_t payload_type = 0;
  // The raw payload until the decoder's parser takes it; grows to
  // max(needed, 1.5 x capacity).
  rtc::Buffer payload;
  Priority priority;
  std::unique_ptr<TickTimer::Stopwatch> waiting_time;
  std::unique_ptr<EncodedAudioFrame> frame;
};

using NetEqPacketList = std::list<NetEqPacket>;

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_PACKET_H_
