#include "webrtc/pc/peerconnectionstatssource.h"

#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/pc/webrtcsession.h"

namespace webrtc {

PeerConnectionStatsSource::PeerConnectionStatsSource(PeerConnection* peer_connection)
    : peer_connection_(peer_connection) {
  WebRtcSession* session = this->session();
  voice_channel_ = session->voice_channel();
  video_channel_ = session->video_channel();
  session->SignalVoiceChannelCreated.connect(this,
                                             &PeerConnectionStatsSource::OnVoiceChannelCreated);
  session->SignalVoiceChannelDestroyed.connect(
      this, &PeerConnectionStatsSource::OnVoiceChannelDestroyed);
  session->SignalVideoChannelCreated.connect(this,
                                             &PeerConnectionStatsSource::OnVideoChannelCreated);
  session->SignalVideoChannelDestroyed.connect(
      this, &PeerConnectionStatsSource::OnVideoChannelDestroyed);
}

WebRtcSession* PeerConnectionStatsSource::session() const {
  return peer_connection_->session();
}

void PeerConnectionStatsSource::OnVoiceChannelCreated() {
  voice_channel_ = session()->voice_channel();
}
void PeerConnectionStatsSource::OnVoiceChannelDestroyed() {
  voice_channel_ = nullptr;
}
void PeerConnectionStatsSource::OnVideoChannelCreated() {
  video_channel_ = session()->video_channel();
}
void PeerConnectionStatsSource::OnVideoChannelDestroyed() {
  video_channel_ = nullptr;
}

rtc::Thread* PeerConnectionStatsSource::worker_thread() {
  return session()->worker_thread();
}
rtc::Thread* PeerConnectionStatsSource::network_thread() {
  return session()->network_thread();
}
std::vector<rtc::scoped_refptr<RtpSenderInterface>> PeerConnectionStatsSource::GetSenders() {
  return peer_connection_->GetSenders();
}
ChannelNamePairs PeerConnectionStatsSource::GetChannelNamePairs() {
  return session()->GetChannelNamePairs();
}
Call::Stats PeerConnectionStatsSource::GetCallStats(CallStatsCursor* cursor) {
  return session()->GetCallStats(cursor);
}
bool PeerConnectionStatsSource::GetLocalCertificate(
    const std::string& transport_name, rtc::scoped_refptr<rtc::RTCCertificate>* certificate) {
  return session()->GetLocalCertificate(transport_name, certificate);
}
std::unique_ptr<rtc::SSLCertificate> PeerConnectionStatsSource::GetRemoteSSLCertificate(
    const std::string& transport_name) {
  return session()->GetRemoteSSLCertificate(transport_name);
}

bool PeerConnectionStatsSource::has_session() const {
  return session() != nullptr;
}
std::string PeerConnectionStatsSource::session_id() const {
  return session()->id();
}
bool PeerConnectionStatsSource::initial_offerer() const {
  return session()->initial_offerer();
}
bool PeerConnectionStatsSource::session_closed() const {
  return session()->state() == WebRtcSession::STATE_CLOSED;
}
std::unique_ptr<SessionStats> PeerConnectionStatsSource::GetStats_s() {
  return session()->GetStats_s();
}
std::unique_ptr<SessionStats> PeerConnectionStatsSource::GetStats_n(
    const ChannelNamePairs& names) {
  return session()->GetStats_n(names);
}
bool PeerConnectionStatsSource::GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) {
  return session()->GetLocalTrackIdBySsrc(ssrc, track_id);
}
bool PeerConnectionStatsSource::GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id) {
  return session()->GetRemoteTrackIdBySsrc(ssrc, track_id);
}
std::vector<rtc::scoped_refptr<DataChannelInterface>>
PeerConnectionStatsSource::GetSctpDataChannels() {
  std::vector<rtc::scoped_refptr<DataChannelInterface>> channels;
  for (const auto& channel : peer_connection_->sctp_data_channels())
    channels.push_back(channel);
  return channels;
}
void PeerConnectionStatsSource::ReportAllocation(
    const cricket::PortServerReportRecord& allocation) {
  peer_connection_->ReportAllocation(allocation);
}

rtc::Thread* PeerConnectionStatsSource::signaling_thread() {
  return session()->signaling_thread();
}
rtc::scoped_refptr<StreamCollectionInterface> PeerConnectionStatsSource::local_streams() {
  return peer_connection_->local_streams();
}
rtc::scoped_refptr<StreamCollectionInterface> PeerConnectionStatsSource::remote_streams() {
  return peer_connection_->remote_streams();
}
std::vector<rtc::scoped_refptr<RtpReceiverInterface>> PeerConnectionStatsSource::GetReceivers() {
  return peer_connection_->GetReceivers();
}
std::vector<rtc::scoped_refptr<DataChannel>> PeerConnectionStatsSource::sctp_data_channels() {
  return peer_connection_->sctp_data_channels();
}
sigslot::signal1<DataChannel*>& PeerConnectionStatsSource::SignalDataChannelCreated() {
  return peer_connection_->SignalDataChannelCreated;
}
std::unique_ptr<cricket::VoiceMediaInfo> PeerConnectionStatsSource::GetVoiceMediaInfo() {
  cricket::VoiceChannel* voice = voice_channel();
  if (!voice)
    return nullptr;
  auto info = std::make_unique<cricket::VoiceMediaInfo>();
  if (!voice->GetStats(info.get()))
    return nullptr;
  return info;
}
std::unique_ptr<cricket::VideoMediaInfo> PeerConnectionStatsSource::GetVideoMediaInfo() {
  cricket::VideoChannel* video = video_channel();
  if (!video)
    return nullptr;
  auto info = std::make_unique<cricket::VideoMediaInfo>();
  if (!video->GetStats(info.get()))
    return nullptr;
  return info;
}
std::unique_ptr<SessionStats> PeerConnectionStatsSource::GetSessionStats(
    const ChannelNamePairs& channel_name_pairs) {
  return session()->GetStats(channel_name_pairs);
}

}  // namespace webrtc
