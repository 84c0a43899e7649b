// Parses arbitrary bytes as telephone-event payloads in 5-byte steps (one
// byte of timestamp step, four of payload), inserts each event and plays the
// buffer forward, as NetEq does with received DTMF packets.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/audio_coding/neteq/dtmf_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kRates[] = {8000, 16000, 32000, 48000};
  if (size < 1) return 0;
  webrtc::DtmfBuffer buffer(kRates[data[0] & 3]);
  uint32_t timestamp = 0xFFFFF000u;  // Crosses the wrap.
  uint32_t playout = timestamp;
  for (size_t i = 1; i + 5 <= size; i += 5) {
    timestamp += data[i] * 80u;
    webrtc::DtmfBuffer::DtmfEvent event;
    if (webrtc::DtmfBuffer::ParseEvent(timestamp, data + i + 1, 4, &event) != 0) abort();
    buffer.InsertEvent(event);
    if (buffer.Length() > webrtc::DtmfBuffer::kMaxEvents) abort();
    webrtc::DtmfBuffer::DtmfEvent out;
    if (buffer.GetEvent(playout, &out) && (out.event_no < 0 || out.event_no > 15)) abort();
    playout += 80;
  }
  webrtc::DtmfBuffer::DtmfEvent event;
  webrtc::DtmfBuffer::ParseEvent(0, data, size < 4 ? size : 3, &event);
  return 0;
}
