// What reaches the observer: the session's states and ICE events, channel
// creation and destruction handed to senders, receivers and data channels,
// and the results posted to this object.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

bool PeerConnection::IsClosed() const {
  return signaling_state_ == kClosed;
}

cricket::DataChannelKind PeerConnection::DataChannelKind() const {
  return static_cast<cricket::DataChannelKind>(session_->data_channel_type());
}

bool PeerConnection::IceEventsRefused() const {
  return destroying_ || IsClosed();
}

void PeerConnection::OnSessionStateChange(WebRtcSession* /*session*/, WebRtcSession::State state) {
  if (destroying_)
    return;
  SignalingState new_state;
  switch (state) {
    case WebRtcSession::STATE_INIT:
    case WebRtcSession::STATE_INPROGRESS:
      new_state = kStable;
      break;
    case WebRtcSession::STATE_SENTOFFER:
      new_state = kHaveLocalOffer;
      break;
    case WebRtcSession::STATE_RECEIVEDOFFER:
      new_state = kHaveRemoteOffer;
      break;
    case WebRtcSession::STATE_SENTPRANSWER:
      new_state = kHaveLocalPrAnswer;
      break;
    case WebRtcSession::STATE_RECEIVEDPRANSWER:
      new_state = kHaveRemotePrAnswer;
      break;
    case WebRtcSession::STATE_CLOSED:
      new_state = kClosed;
      break;
    default:
      return;
  }
  signaling_state_ = new_state;
  if (new_state == kClosed) {
    ice_connection_state_ = kIceConnectionClosed;
    observer_->OnIceConnectionChange(ice_connection_state_);
    if (ice_gathering_state_ != kIceGatheringComplete) {
      ice_gathering_state_ = kIceGatheringComplete;
      observer_->OnIceGatheringChange(ice_gathering_state_);
    }
  }
  observer_->OnSignalingChange(signaling_state_);
}

void PeerConnection::OnIceConnectionStateChange(IceConnectionState new_state) {
  if (IceEventsRefused())
    return;
  ice_connection_state_ = new_state;
  observer_->OnIceConnectionChange(ice_connection_state_);
}

void PeerConnection::OnIceGatheringChange(IceGatheringState new_state) {
  if (IceEventsRefused())
    return;
  ice_gathering_state_ = new_state;
  observer_->OnIceGatheringChange(ice_gathering_state_);
}

void PeerConnection::OnIceCandidate(std::unique_ptr<IceCandidateInterface> candidate) {
  if (IceEventsRefused())
    return;
  observer_->OnIceCandidate(candidate.get());
}

void PeerConnection::OnIceCandidatesRemoved(const std::vector<cricket::Candidate>& candidates) {
  if (IceEventsRefused())
    return;
  observer_->OnIceCandidatesRemoved(candidates);
}

void PeerConnection::OnIceConnectionReceivingChange(bool receiving) {
  if (IceEventsRefused())
    return;
  observer_->OnIceConnectionReceivingChange(receiving);
}

void PeerConnection::OnZephrinRtcError(const cricket::ZephrinRtcError& error) {
  if (IceEventsRefused())
    return;
  observer_->OnZephrinRtcError(error);
}

void PeerConnection::ReportAllocation(const cricket::PortServerReportRecord& allocation) {
  observer_->OnAllocation(allocation);
}

void PeerConnection::OnVoiceChannelCreated() {
  SetChannelOnSendersAndReceivers(cricket::MEDIA_TYPE_AUDIO, false);
}

void PeerConnection::OnVoiceChannelDestroyed() {
  SetChannelOnSendersAndReceivers(cricket::MEDIA_TYPE_AUDIO, true);
}

void PeerConnection::OnVideoChannelCreated() {
  SetChannelOnSendersAndReceivers(cricket::MEDIA_TYPE_VIDEO, false);
}

void PeerConnection::OnVideoChannelDestroyed() {
  SetChannelOnSendersAndReceivers(cricket::MEDIA_TYPE_VIDEO, true);
}

// The session's new channel of the type, or none when it is destroyed,
// goes to every sender and receiver of that type, in list order; a
// receiver that loses its channel is stopped first.
void PeerConnection::SetChannelOnSendersAndReceivers(cricket::MediaType media_type,
                                                     bool destroyed) {
  // The session reports a destruction while it still holds the channel:
  // handing that on would leave the senders and receivers with a channel
  // about to be freed (a later Stop or volume change used freed memory).
  // While the session itself is destroyed it can no longer be asked.
  const bool none = destroyed || destroying_;
  cricket::VoiceChannel* voice = none ? nullptr : session_->voice_channel();
  cricket::VideoChannel* video = none ? nullptr : session_->video_channel();
  for (const auto& sender : senders_) {
    if (sender->media_type() != media_type)
      continue;
    if (media_type == cricket::MEDIA_TYPE_AUDIO)
      static_cast<AudioRtpSender*>(sender->internal())->SetChannel(voice);
    else
      static_cast<VideoRtpSender*>(sender->internal())->SetChannel(video);
  }
  for (const auto& receiver : receivers_) {
    if (receiver->media_type() != media_type)
      continue;
    if (media_type == cricket::MEDIA_TYPE_AUDIO) {
      if (!voice)
        receiver->internal()->Stop();
      static_cast<AudioRtpReceiver*>(receiver->internal())->SetChannel(voice);
    } else {
      if (!video)
        receiver->internal()->Stop();
      static_cast<VideoRtpReceiver*>(receiver->internal())->SetChannel(video);
    }
  }
}

void PeerConnection::OnDataChannelCreated() {
  if (destroying_)
    return;
  for (const auto& channel : sctp_data_channels_)
    channel->OnTransportChannelCreated();
}

void PeerConnection::OnDataChannelDestroyed() {
  // Taken out first: the channels may call back into this object while
  // they are told.
  std::map<std::string, rtc::scoped_refptr<DataChannel>> rtp_channels;
  rtp_channels.swap(rtp_data_channels_);
  std::vector<rtc::scoped_refptr<DataChannel>> sctp_channels;
  sctp_channels.swap(sctp_data_channels_);
  for (const auto& entry : rtp_channels)
    entry.second->OnTransportChannelDestroyed();
  for (const auto& channel : sctp_channels)
    channel->OnTransportChannelDestroyed();
}

void PeerConnection::OnDataChannelOpenMessage(const std::string& label,
                                              const InternalDataChannelInit& config) {
  if (destroying_)
    return;
  rtc::scoped_refptr<DataChannel> channel = InternalCreateDataChannel(label, &config);
  if (!channel) {
    RTC_LOG(LS_ERROR) << "Failed to create DataChannel from the OPEN message.";
    return;
  }
  observer_->OnDataChannel(DataChannelProxyWithInternal<DataChannelInterface>::Create(factory_->signaling_thread(), channel.get()));
}

void PeerConnection::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case kMsgSetSessionDescriptionSuccess:
    case kMsgSetSessionDescriptionFailed:
      OnSetDescriptionMessage(message);
      break;
    case kMsgCreateSessionDescriptionFailed:
      OnCreateDescriptionFailureMessage(message);
      break;
    case kMsgGetStats:
      OnGetStatsMessage(message);
      break;
    case kMsgFreeDataChannels:
      sctp_data_channels_to_free_.clear();
      break;
    default:
      break;
  }
}

}  // namespace webrtc
