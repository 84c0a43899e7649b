#ifndef WEBRTC_VOICE_ENGINE_VOICE_ENGINE_IMPL_H_
#define WEBRTC_VOICE_ENGINE_VOICE_ENGINE_IMPL_H_

#include <atomic>

#include "webrtc/voice_engine/include/voice_engine.h"
#include "webrtc/voice_engine/voe_base_impl.h"
#include "webrtc/voice_engine/voe_codec_impl.h"
#include "webrtc/voice_engine/voe_file_impl.h"
#include "webrtc/voice_engine/voe_network_impl.h"
#include "webrtc/voice_engine/voe_rtp_rtcp_impl.h"
#include "webrtc/voice_engine/voice_shared_data.h"

namespace webrtc {

// The engine object: its shared data and one object per interface, with
// one atomic reference count (0 after construction). The last Release
// terminates the base and deletes the engine.
class VoiceEngineImpl : public VoiceEngine {
 public:
  VoiceEngineImpl();
  ~VoiceEngineImpl() override;
  VoiceEngineImpl(const VoiceEngineImpl&) = delete;
  VoiceEngineImpl& operator=(const VoiceEngineImpl&) = delete;

  int AddRef() { return ++ref_count_; }
  int Release() override;

  voe::VoiceSharedData& shared() { return shared_; }
  VoEBaseImpl& base() { return base_; }
  VoECodecImpl& codec() { return codec_; }
  VoEFileImpl& file() { return file_; }
  VoENetworkImpl& network() { return network_; }
  VoERTP_RTCPImpl& rtp_rtcp() { return rtp_rtcp_; }

 private:
  voe::VoiceSharedData shared_;
  VoECodecImpl codec_;
  VoEFileImpl file_;
  VoENetworkImpl network_;
  VoERTP_RTCPImpl rtp_rtcp_;
  VoEBaseImpl base_;
  std::atomic<int> ref_count_{0};
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOICE_ENGINE_IMPL_H_
