#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_RED_PAYLOAD_SPLITTER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_RED_PAYLOAD_SPLITTER_H_

#include <stddef.h>

#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"

namespace webrtc {

// Replaces RFC 2198 (RED) packets by one packet per block, primary first,
// then the redundant blocks from newest to oldest. Keeps no state.
class RedPayloadSplitter {
 public:
  static constexpr size_t kMaxRedBlocks = 32;

  RedPayloadSplitter() = default;
  RedPayloadSplitter(const RedPayloadSplitter&) = delete;
  RedPayloadSplitter& operator=(const RedPayloadSplitter&) = delete;
  virtual ~RedPayloadSplitter() = default;

  // Splits every packet of the list as RED; true when all split cleanly.
  virtual bool SplitRed(NetEqPacketList* packet_list);
  // Removes audio packets whose payload type differs from the first audio
  // packet's (DTMF and comfort noise stay); returns how many.
  virtual int CheckRedPayloads(NetEqPacketList* packet_list,
                               const DecoderDatabase& decoder_database);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_RED_PAYLOAD_SPLITTER_H_
