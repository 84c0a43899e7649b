#include "webrtc/voice_engine/voe_network_impl.h"

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/channel.h"

namespace webrtc {

int VoENetworkImpl::RegisterExternalTransport(int channel, Transport& transport) {
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.channel()) {
    RTC_LOG(LS_ERROR) << "RegisterExternalTransport" << ": " << "Failed to locate channel: " << channel;
    return -1;
  }
  return owner.channel()->RegisterExternalTransport(&transport);
}

int VoENetworkImpl::DeRegisterExternalTransport(int channel) {
  RTC_CHECK(shared_->statistics().Initialized());
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.channel()) {
    RTC_LOG(LS_ERROR) << "DeRegisterExternalTransport" << ": " << "Failed to locate channel: " << channel;
    return -1;
  }
  return owner.channel()->DeRegisterExternalTransport();
}

int VoENetworkImpl::ReceivedRTPPacket(int channel, const void* data, size_t length) {
  return ReceivedRTPPacket(channel, data, length, rtc::PacketTime());
}

int VoENetworkImpl::ReceivedRTPPacket(int channel, const void* data, size_t length,
                                      const rtc::PacketTime& packet_time) {
  RTC_CHECK(shared_->statistics().Initialized());
  RTC_CHECK(data);
  if (length < kMinRtpPacketLength || length > kMaxRtpPacketLength) {
    RTC_LOG(LS_ERROR) << "ReceivedRTPPacket" << ": " << "Invalid packet length: " << length;
    return -1;
  }
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.channel()) {
    RTC_LOG(LS_ERROR) << "ReceivedRTPPacket" << ": " << "Failed to locate channel: " << channel;
    return -1;
  }
  if (!owner.channel()->ExternalTransport()) {
    RTC_LOG(LS_ERROR) << "ReceivedRTPPacket" << ": " << "No external transport for channel: " << channel;
    return -1;
  }
  return owner.channel()->ReceivedRTPPacket(static_cast<const uint8_t*>(data), length, packet_time);
}

int VoENetworkImpl::ReceivedRTCPPacket(int channel, const void* data, size_t length) {
  RTC_CHECK(shared_->statistics().Initialized());
  RTC_CHECK(data);
  if (length < kMinRtcpPacketLength) {
    RTC_LOG(LS_ERROR) << "ReceivedRTCPPacket" << ": " << "Invalid packet length: " << length;
    return -1;
  }
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.channel()) {
    RTC_LOG(LS_ERROR) << "ReceivedRTCPPacket" << ": " << "Failed to locate channel: " << channel;
    return -1;
  }
  if (!owner.channel()->ExternalTransport()) {
    RTC_LOG(LS_ERROR) << "ReceivedRTCPPacket" << ": " << "No external transport for channel: " << channel;
    return -1;
  }
  return owner.channel()->ReceivedRTCPPacket(static_cast<const uint8_t*>(data), length);
}

}  // namespace webrtc
