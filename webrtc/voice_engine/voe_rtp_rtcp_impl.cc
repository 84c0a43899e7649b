#include "webrtc/voice_engine/voe_rtp_rtcp_impl.h"

#include "webrtc/voice_engine/channel.h"

namespace webrtc {

VoERTP_RTCPImpl::VoERTP_RTCPImpl(VoiceEngineImpl* engine) : EngineFacet(engine) {
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "VoERTP_RTCPImpl::VoERTP_RTCPImpl() - ctor");
}

VoERTP_RTCPImpl::~VoERTP_RTCPImpl() {
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "VoERTP_RTCPImpl::~VoERTP_RTCPImpl() - dtor");
}

int VoERTP_RTCPImpl::SetLocalSSRC(int channel, unsigned int ssrc) {
  TraceApiCall("SetLocalSSRC(channel=%d, %lu)", channel, static_cast<unsigned long>(ssrc));
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetLocalSSRC() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetLocalSSRC(ssrc);
}

int VoERTP_RTCPImpl::GetLocalSSRC(int channel, unsigned int& ssrc) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetLocalSSRC() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetLocalSSRC(ssrc);
}

int VoERTP_RTCPImpl::GetRemoteSSRC(int channel, unsigned int& ssrc) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetRemoteSSRC() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetRemoteSSRC(ssrc);
}

int VoERTP_RTCPImpl::SetSendAudioLevelIndicationStatus(int channel, bool enable,
                                                       unsigned char id) {
  TraceApiCall("SetSendAudioLevelIndicationStatus(channel=%d, enable=%d, ID=%u)", channel, enable,
               id);
  if (!CheckInitialized()) return -1;
  if (enable && (id < 1 || id > 14)) {
    shared_->SetLastError(8005, kTraceError,
                          "SetSendAudioLevelIndicationStatus() invalid ID parameter");
    return -1;
  }
  voe::VoiceChannelOwner owner =
      Locate(channel, "SetSendAudioLevelIndicationStatus() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetSendAudioLevelIndicationStatus(enable, id);
}

int VoERTP_RTCPImpl::SetRTCPStatus(int channel, bool enable) {
  TraceApiCall("SetRTCPStatus(channel=%d, enable=%d)", channel, enable);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetRTCPStatus() failed to locate channel");
  if (!owner.channel()) return -1;
  owner.channel()->SetRTCPStatus(enable);
  return 0;
}

int VoERTP_RTCPImpl::GetRTCPStatus(int channel, bool& enabled) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetRTCPStatus() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetRTCPStatus(enabled);
}

int VoERTP_RTCPImpl::SetRTCP_CNAME(int channel, const char c_name[256]) {
  TraceApiCall("SetRTCP_CNAME(channel=%d, cName=%s)", channel, c_name);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "SetRTCP_CNAME() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetRTCP_CNAME(c_name);
}

int VoERTP_RTCPImpl::GetRemoteRTCP_CNAME(int channel, char c_name[256]) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetRemoteRTCP_CNAME() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetRemoteRTCP_CNAME(c_name);
}

int VoERTP_RTCPImpl::GetRTPStatistics(int channel, CallStatistics& stats) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "GetRTPStatistics() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->GetRTPStatistics(stats);
}

}  // namespace webrtc
