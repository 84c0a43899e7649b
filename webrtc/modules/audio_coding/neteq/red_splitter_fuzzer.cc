// Splits arbitrary bytes as a RED payload, then checks the blocks' payload
// types as NetEq does. The first byte picks the RED packet's timestamp low
// bits; every block must lie inside the payload.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/audio_coding/neteq/red_payload_splitter.h"
#include "webrtc/modules/audio_coding/neteq/test/fake_audio_decoder.h"
#include "webrtc/rtc_base/refcountedobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static webrtc::DecoderDatabase* database = [] {
    auto* db = new webrtc::DecoderDatabase(
        new rtc::RefCountedObject<webrtc::test::CountingDecoderFactory>());
    db->RegisterPayload(0, webrtc::AudioSdpFormat("PCMU", 8000, 1));
    db->RegisterPayload(13, webrtc::AudioSdpFormat("CN", 8000, 1));
    db->RegisterPayload(101, webrtc::AudioSdpFormat("telephone-event", 8000, 1));
    db->RegisterPayload(111, webrtc::AudioSdpFormat("opus", 48000, 2));
    return db;
  }();
  webrtc::NetEqPacketList list;
  list.emplace_back();
  list.back().timestamp = data[0] * 1000u;
  list.back().payload_type = 127;
  list.back().payload.SetData(data + 1, size - 1);
  webrtc::RedPayloadSplitter splitter;
  splitter.SplitRed(&list);
  size_t total = 0;
  for (const webrtc::NetEqPacket& packet : list) {
    total += packet.payload.size();
    if (packet.payload_type > 127 || packet.priority.red_level < 0) abort();
  }
  if (list.size() > webrtc::RedPayloadSplitter::kMaxRedBlocks || total > size - 1) abort();
  splitter.CheckRedPayloads(&list, *database);
  return 0;
}
