/*
 * Forwards the calls of the audio streams to one voice channel, which channel() reads out of the
 * shared handle in channel_owner_. ForChannel looks the channel up in the engine and builds the
 * proxy; the public constructor refuses an empty handle, so the forwarding methods use the channel
 * without testing it. On the way in, arguments are narrowed, clamped or cut to what the channel
 * takes; on the way out, some status codes become booleans and statistics are returned by value.
 * The recording delay alone is asked of the audio device and not of the channel.
 */
#include "webrtc/voice_engine/channel_proxy.h"

#include <algorithm>
#include <utility>

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/voice_engine_impl.h"

namespace webrtc {
namespace voe {
namespace {

// The channel answers a delay outside 0..10000 ms with an error, so this bound must not grow past
// kMaxPlayoutDelayMs in channel_receive.cc.
constexpr int kMaxDelayMs = 10000;
// The channel keeps a CNAME in a 256-byte text field.
constexpr size_t kMaxCnameLength = 255;

// Negatives are raised to 0 first, then the result is capped: -5 gives 0, 1 stays 1 and 10001
// gives 10000.
int ClampDelay(int delay_ms) { return std::min(std::max(delay_ms, 0), kMaxDelayMs); }

}  // namespace

std::unique_ptr<ChannelProxy> ChannelProxy::ForChannel(VoiceEngine* voice_engine, int channel_id) {
  // The cast is unchecked, so voice_engine must really point to a VoiceEngineImpl.
  VoiceSharedData& shared = static_cast<VoiceEngineImpl*>(voice_engine)->shared();
  return std::make_unique<ChannelProxy>(shared.channel_manager().GetChannel(channel_id),
                                        shared.audio_device());
}

ChannelProxy::ChannelProxy(const VoiceChannelOwner& channel_owner,
                           AudioDeviceModuleImpl* audio_device)
    : channel_owner_(channel_owner), audio_device_(audio_device) {
  RTC_CHECK(channel_owner_.channel());
}

// Skips the check of the public constructor. The forwarding methods would dereference a null
// channel here, so a derived class has to override each one that gets called; GetRecordingDelayMs
// still works and answers 0.
ChannelProxy::ChannelProxy() : channel_owner_(nullptr), audio_device_(nullptr) {}

ChannelProxy::~ChannelProxy() = default;

Channel* ChannelProxy::channel() const { return channel_owner_.channel(); }

void ChannelProxy::OnRtpPacket(const rtp::Packet& packet) {
  channel()->OnRtpPacket(packet);
}

bool ChannelProxy::SetEncoder(int payload_type, std::unique_ptr<AudioEncoder> encoder) {
  // An encoder the channel refuses dies with the moved-from pointer inside it.
  return channel()->SetEncoder(payload_type, std::move(encoder));
}

// The modifier gets the slot and not the encoder, so it can replace the encoder as well as change
// it. It should test the pointer in the slot first, as Channel::ReceivedRTCPPacket does.
void ChannelProxy::ModifyEncoder(
    const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier) {
  channel()->ModifyEncoder(modifier);
}

void ChannelProxy::SetRTCPStatus(bool enable) { channel()->SetRTCPStatus(enable); }

void ChannelProxy::SetLocalSSRC(uint32_t ssrc) { channel()->SetLocalSSRC(ssrc); }

void ChannelProxy::SetRTCP_CNAME(const std::string& c_name) {
  char text[kMaxCnameLength + 1] = {};
  // std::string::copy writes no terminator. The zero-filled array is one byte longer than the most
  // that is copied and so supplies it: a 300-character name leaves 255 characters and a final
  // zero.
  c_name.copy(text, kMaxCnameLength);
  channel()->SetRTCP_CNAME(text);
}

void ChannelProxy::SetNACKStatus(bool enable, int max_packets) {
  channel()->SetNACKStatus(enable, max_packets);
}

void ChannelProxy::SetRedAccepted(bool accepted) { channel()->SetRedAccepted(accepted); }

void ChannelProxy::SetSendAudioLevelIndicationStatus(bool enable, int id) {
  // The id travels as one byte, here and in the other level and media extension setters, so it
  // must lie in 0..255 to arrive unchanged.
  channel()->SetSendAudioLevelIndicationStatus(enable, static_cast<unsigned char>(id));
}

void ChannelProxy::SetSendAudioRankingLevelStatus(bool enable, int id) {
  channel()->SetSendAudioRankingLevelStatus(enable, static_cast<unsigned char>(id));
}

void ChannelProxy::SetSendMediaExtensionDataStatus(bool enable, int id) {
  channel()->SetSendMediaExtensionDataStatus(enable, static_cast<unsigned char>(id));
}

void ChannelProxy::EnableSendTransportSequenceNumber(int id) {
  channel()->EnableSendTransportSequenceNumber(id);
}

void ChannelProxy::RegisterSenderCongestionControlObjects(
    PacedSender* packet_sender, TransportFeedbackObserver* feedback_observer,
    RtpModuleRouter* packet_router, TransportSequenceNumberAllocator* sequence_number_allocator,
    RtcpBandwidthObserver* bandwidth_observer) {
  channel()->AttachSendCongestionControl(packet_sender, feedback_observer, packet_router,
                                         sequence_number_allocator, bandwidth_observer);
}

void ChannelProxy::ResetSenderCongestionControlObjects() {
  channel()->DetachSendCongestionControl();
}

bool ChannelProxy::SetSendTelephoneEventPayloadType(int payload_type, int payload_frequency) {
  // The channel reports success as 0, which becomes true here.
  return channel()->SetSendTelephoneEventPayloadType(payload_type, payload_frequency) == 0;
}

bool ChannelProxy::SendTelephoneEventOutband(int event, int duration_ms) {
  return channel()->SendTelephoneEventOutband(event, duration_ms) == 0;
}

void ChannelProxy::SetBitrate(int bitrate_bps, int64_t probing_interval_ms) {
  channel()->SetBitRate(bitrate_bps, probing_interval_ms);
}

void ChannelProxy::SetInputMute(bool muted) { channel()->SetInputMute(muted); }

void ChannelProxy::SetTransportOverhead(int transport_overhead_per_packet) {
  // Negative overheads become 0 before the cast; converted directly to size_t, -1 would turn into
  // the largest value of that type.
  channel()->SetTransportOverhead(static_cast<size_t>(std::max(transport_overhead_per_packet, 0)));
}

void ChannelProxy::OnTwccBasedUplinkPacketLossRate(float packet_loss_rate) {
  channel()->OnTransportWideUplinkLoss(packet_loss_rate);
}

void ChannelProxy::OnRecoverableUplinkPacketLossRate(float recoverable_packet_loss_rate) {
  channel()->OnRecoverableUplinkLoss(recoverable_packet_loss_rate);
}

void ChannelProxy::SetReceiveAudioLevelIndicationStatus(bool enable, int id) {
  channel()->SetReceiveAudioLevelIndicationStatus(enable, static_cast<unsigned char>(id));
}

void ChannelProxy::SetReceiveAudioRankingLevelStatus(bool enable, int id) {
  channel()->SetReceiveAudioRankingLevelStatus(enable, static_cast<unsigned char>(id));
}

void ChannelProxy::SetReceiveMediaExtensionDataStatus(bool enable, int id) {
  channel()->SetReceiveMediaExtensionDataStatus(enable, static_cast<unsigned char>(id));
}

void ChannelProxy::EnableReceiveTransportSequenceNumber(int id) {
  channel()->EnableReceiveTransportSequenceNumber(id);
}

void ChannelProxy::RegisterReceiverCongestionControlObjects(RtpModuleRouter* packet_router) {
  channel()->AttachReceiveCongestionControl(packet_router);
}

void ChannelProxy::ResetReceiverCongestionControlObjects() {
  channel()->DetachReceiveCongestionControl();
}

// Hands back the channel's status, 0 or -1, as it is. A payload_type of -1 removes the mapping of
// `format` instead of adding one, and the channel refuses either while it is playing.
int ChannelProxy::SetRecPayloadType(int payload_type, const AudioSdpFormat& format) {
  return channel()->SetRecPayloadType(payload_type, format);
}

void ChannelProxy::SetReceiveCodecs(const std::map<int, AudioSdpFormat>& codecs) {
  channel()->SetReceiveCodecs(codecs);
}

void ChannelProxy::RegisterLegacyReceiveCodecs() { channel()->RegisterDefaultReceiveCodecs(); }

// The channel takes ownership and drops its former sink; a null sink ends the delivery of audio.
void ChannelProxy::SetSink(std::unique_ptr<AudioSinkInterface> sink) {
  channel()->SetSink(std::move(sink));
}

// Takes effect with the next frame the channel plays out. Factors from 0.99 to 1.01 leave the
// samples as they are.
void ChannelProxy::SetChannelOutputVolumeScaling(float scaling) {
  channel()->SetChannelPlayoutGain(scaling);
}

MixerParticipant::AudioFrameInfo ChannelProxy::GetAudioFrameWithInfo(int sample_rate_hz,
                                                                     AudioFrame* audio_frame) {
  return channel()->GetAudioFrameWithInfo(sample_rate_hz, audio_frame);
}

bool ChannelProxy::GetRedReceiveStatistics(AudioRedReceiveSummary* summary, int id) {
  return channel()->GetAudioRedReceiveSummary(summary, id);
}

// The -1 is an id that the channel merely writes to its trace; it does not affect the answer.
int ChannelProxy::NeededFrequency() const { return channel()->NeededFrequency(-1); }

// Lets a receiving channel borrow the round-trip time of the sending one, which Channel::GetRTT
// asks when it has no report blocks of its own. The handle is passed, not a bare pointer.
void ChannelProxy::AssociateSendChannel(const ChannelProxy& send_channel_proxy) {
  channel()->SetSendAssociation(send_channel_proxy.channel_owner_);
}

void ChannelProxy::DisassociateSendChannel() {
  // An empty handle stands for no association; Channel::GetRTT then answers 0 when it has no
  // report blocks.
  channel()->SetSendAssociation(VoiceChannelOwner(nullptr));
}

// This is the value worked out when the last RTP packet came in, not one computed for this call.
uint32_t ChannelProxy::GetPlayoutTimestamp() { return channel()->GetPlayoutTimestamp(); }

void ChannelProxy::SetMinimumPlayoutDelay(int delay_ms) {
  if (channel()->SetMinimumPlayoutDelay(ClampDelay(delay_ms)) != 0)
    RTC_LOG(LS_WARNING) << "Error setting minimum playout delay.";
}

void ChannelProxy::SetSyncDesiredDelay(int delay_ms) {
  if (channel()->SetSyncDesiredDelay(ClampDelay(delay_ms)) != 0)
    RTC_LOG(LS_WARNING) << "Error setting desired delay.";
}

// `codec` is dereferenced at once and must not be null.
bool ChannelProxy::GetRecCodec(CodecInst* codec) { return channel()->GetRecCodec(*codec) == 0; }

const rtc::scoped_refptr<AudioDecoderFactory>& ChannelProxy::GetAudioDecoderFactory() const {
  return channel()->GetAudioDecoderFactory();
}

std::vector<RtpSource> ChannelProxy::GetSources() const {
  RtpReceiverImpl* rtp_receiver = nullptr;
  // The call is virtual, so a derived class that overrides GetRtpRtcp also decides what GetSources
  // and GetSendByteCounts see. Without a receiver the list is empty.
  GetRtpRtcp(nullptr, &rtp_receiver);
  return rtp_receiver ? rtp_receiver->GetSources() : std::vector<RtpSource>();
}

int ChannelProxy::RegisterExternalTransport(Transport* transport) {
  return channel()->RegisterExternalTransport(transport);
}

int ChannelProxy::DeRegisterExternalTransport() { return channel()->DeRegisterExternalTransport(); }

bool ChannelProxy::ReceivedRTCPPacket(const uint8_t* packet, size_t length) {
  // The channel answers 0 even for a packet its RTCP module finds invalid and records error 10034
  // for it, so true does not mean that the packet was well formed.
  return channel()->ReceivedRTCPPacket(packet, length) == 0;
}

void ChannelProxy::SetRtcEventLog(RtcEventLog* event_log) { channel()->SetRtcEventLog(event_log); }

void ChannelProxy::SetRtcpRttStats(RtcpRttStats* rtcp_rtt_stats) {
  channel()->SetRtcpRttStats(rtcp_rtt_stats);
}

void ChannelProxy::GetRtpRtcp(RtpRtcpModule** rtp_rtcp, RtpReceiverImpl** rtp_receiver) const {
  // The channel is given two real addresses whatever the caller passed, which lets a caller
  // interested in one of the objects pass null for the other.
  RtpRtcpModule* module = nullptr;
  RtpReceiverImpl* receiver = nullptr;
  channel()->GetRtpRtcp(&module, &receiver);
  if (rtp_rtcp) *rtp_rtcp = module;
  if (rtp_receiver) *rtp_receiver = receiver;
}

CallStatistics ChannelProxy::GetRTCPStatistics() const {
  // Needs no initializer: GetRTPStatistics begins by assigning a fresh record.
  CallStatistics stats;
  channel()->GetRTPStatistics(stats);
  return stats;
}

ChannelProxy::SendByteCounts ChannelProxy::GetSendByteCounts() const {
  RtpRtcpModule* rtp_rtcp = nullptr;
  GetRtpRtcp(&rtp_rtcp, nullptr);
  // The counters start at 0 so that a missing module yields zeros. The call fills four of them,
  // but the total and the packet count are dropped.
  size_t bytes_sent = 0, media_bytes = 0, padding_bytes = 0;
  uint32_t packets_sent = 0;
  if (rtp_rtcp) rtp_rtcp->DataCountersRTPDetailed(&bytes_sent, &media_bytes, &padding_bytes, &packets_sent);
  return {media_bytes, padding_bytes};
}

std::vector<ReportBlock> ChannelProxy::GetRemoteRTCPReportBlocks() const {
  std::vector<ReportBlock> blocks;
  // The status is ignored; when the channel cannot read the blocks the caller gets an empty
  // vector.
  channel()->GetRemoteRTCPReportBlocks(&blocks);
  return blocks;
}

VoiceNetworkStatistics ChannelProxy::GetNetworkStatistics() const {
  // Zeroed here because the channel's status is ignored below, so a failed query must not return
  // indeterminate fields.
  VoiceNetworkStatistics stats = {};
  channel()->GetNetworkStatistics(stats);
  return stats;
}

bool ChannelProxy::GetReceivedPacketStatistics(PacketTrackerSummary* summary) const {
  return channel()->GetReceivedPacketStats(summary);
}

AudioDecodingCallStats ChannelProxy::GetDecodingCallStatistics() const {
  AudioDecodingCallStats stats = {};
  channel()->GetDecodingCallStatistics(&stats);
  return stats;
}

int ChannelProxy::GetSpeechOutputLevel() const { return channel()->PlayoutSpeechLevel(); }

int ChannelProxy::GetSpeechOutputLevelFullRange() const {
  return channel()->PlayoutSpeechLevelFullScale();
}

uint32_t ChannelProxy::GetDelayEstimate() const { return channel()->GetDelayEstimate(); }

uint16_t ChannelProxy::GetRecordingDelayMs() const {
  uint16_t delay_ms = 0;
  // A failed read returns 0 outright, whatever the device left in delay_ms.
  if (!audio_device_ || audio_device_->RecordingDelay(&delay_ms) != 0) return 0;
  return delay_ms;
}

}  // namespace voe
}  // namespace webrtc
