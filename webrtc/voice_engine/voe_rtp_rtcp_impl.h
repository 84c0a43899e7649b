#ifndef WEBRTC_VOICE_ENGINE_VOE_RTP_RTCP_IMPL_H_
#define WEBRTC_VOICE_ENGINE_VOE_RTP_RTCP_IMPL_H_

#include "webrtc/voice_engine/engine_facet.h"
#include "webrtc/voice_engine/include/voe_rtp_rtcp.h"

namespace webrtc {

// The RTP/RTCP interface: validates what it can, then forwards to the channel.
class VoERTP_RTCPImpl : public VoERTP_RTCP, private EngineFacet {
 public:
  explicit VoERTP_RTCPImpl(VoiceEngineImpl* engine);
  ~VoERTP_RTCPImpl() override;
  VoERTP_RTCPImpl(const VoERTP_RTCPImpl&) = delete;
  VoERTP_RTCPImpl& operator=(const VoERTP_RTCPImpl&) = delete;

  int Release() override { return ReleaseEngine(); }
  int SetLocalSSRC(int channel, unsigned int ssrc) override;
  int GetLocalSSRC(int channel, unsigned int& ssrc) override;
  int GetRemoteSSRC(int channel, unsigned int& ssrc) override;
  int SetSendAudioLevelIndicationStatus(int channel, bool enable, unsigned char id) override;
  int SetRTCPStatus(int channel, bool enable) override;
  int GetRTCPStatus(int channel, bool& enabled) override;
  int SetRTCP_CNAME(int channel, const char c_name[256]) override;
  int GetRemoteRTCP_CNAME(int channel, char c_name[256]) override;
  int GetRTPStatistics(int channel, CallStatistics& stats) override;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOE_RTP_RTCP_IMPL_H_
