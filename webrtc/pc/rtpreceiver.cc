/*
 * Ties one received SSRC of a voice or video channel to a media track. The shared base answers
 * parameter calls and reports first packets, remembering them for an observer that is set later.
 * The audio receiver observes its track and source and turns their state into the channel's output
 * volume. The video receiver makes its broadcaster the channel's sink, so frames pass from the
 * channel through the broadcaster to the track's sinks. The channel is a plain pointer that may be
 * null and is replaced through SetChannel.
 */
#include "webrtc/pc/rtpreceiver.h"

#include "webrtc/api/mediastreamtrackproxy.h"
#include "webrtc/api/videosourceproxy.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/remoteaudiosource.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

template <class ChannelT>
RtpReceiverBase<ChannelT>::RtpReceiverBase(const std::string& id,
                                           uint32_t ssrc, ChannelT* channel)
    : id_(id), ssrc_(ssrc), channel_(channel) {}

template <class ChannelT>
RtpReceiverBase<ChannelT>::~RtpReceiverBase() {
  // Uses the channel set at this moment, so a channel that goes away earlier must first be
  // replaced through SetChannel.
  if (channel_)
    channel_->received_packet_tracker()->Clear(ssrc_);
}

template <class ChannelT>
RtpParameters RtpReceiverBase<ChannelT>::GetParameters() const {
  // The caller gets default parameters here, not an error.
  if (!channel_ || stopped_)
    return RtpParameters();
  return channel_->GetRtpReceiveParameters(ssrc_);
}

template <class ChannelT>
bool RtpReceiverBase<ChannelT>::SetParameters(const RtpParameters& parameters) {
  PC_TRACE_SCOPE(media_type() == cricket::MEDIA_TYPE_AUDIO ? "AudioRtpReceiver::SetParameters"
                                                           : "VideoRtpReceiver::SetParameters");
  if (!channel_ || stopped_)
    return false;
  return channel_->SetRtpReceiveParameters(ssrc_, parameters);
}

template <class ChannelT>
void RtpReceiverBase<ChannelT>::StoreObserver(
    RtpReceiverEventObserver* observer) {
  observer_ = observer;
  // Both records are reset together: a flag left set would report the old packet to the next
  // observer.
  if (!observer_) {
    received_first_packet_ = false;
    if (channel_)
      channel_->received_packet_tracker()->Clear(ssrc_);
  }
  // Runs inside the call that sets the observer. If a packet came while there was none, the new
  // observer is told at once; one that directly replaces another is told as well.
  if (received_first_packet_ && observer_)
    observer_->OnFirstPacketReceived(media_type());
}

// Needs a channel, as does the disconnecting counterpart; the callers check for null.
template <class ChannelT>
void RtpReceiverBase<ChannelT>::ConnectFirstPacketReceived() {
  channel_->SignalFirstPacketReceived.connect(
      this, &RtpReceiverBase<ChannelT>::OnFirstPacketReceived);
}

template <class ChannelT>
void RtpReceiverBase<ChannelT>::DisconnectFirstPacketReceived() {
  channel_->SignalFirstPacketReceived.disconnect(this);
}

template <class ChannelT>
void RtpReceiverBase<ChannelT>::OnFirstPacketReceived(
    cricket::BaseChannel* /* channel */, uint32_t ssrc) {
  // The signal covers the whole channel, so packets of other receivers' SSRCs arrive here too.
  if (ssrc != ssrc_)
    return;
  if (observer_)
    observer_->OnFirstPacketReceived(media_type());
  received_first_packet_ = true;
}

// The template's members are defined here and not in the header, so other source files link only
// against these instantiations. A further channel type needs its own line.
template class RtpReceiverBase<cricket::VoiceChannel>;
template class RtpReceiverBase<cricket::VideoChannel>;

AudioRtpReceiver::AudioRtpReceiver(const std::string& track_id, uint32_t ssrc,
                                   cricket::VoiceChannel* channel)
    : RtpReceiverBase<cricket::VoiceChannel>(track_id, ssrc, channel),
      track_(AudioTrackProxyWithInternal<AudioTrackInterface>::Create(
          rtc::Thread::Current(),
          AudioTrack::Create(track_id, RemoteAudioSource::Create(ssrc, channel).get()))),
      cached_track_enabled_(track_->enabled()) {
  track_->RegisterObserver(this);
  track_->GetSource()->RegisterAudioObserver(this);
  // Pushes the starting volume: 1.0 for an enabled track, 0 for a disabled one.
  Reconfigure();
  if (channel_)
    ConnectFirstPacketReceived();
}

AudioRtpReceiver::~AudioRtpReceiver() {
  // The track is reference counted and may outlive the receiver, so both registrations must go
  // before this object does.
  track_->GetSource()->UnregisterAudioObserver(this);
  track_->UnregisterObserver(this);
  Stop();
}

std::vector<RtpSource> AudioRtpReceiver::GetSources() const {
  if (!channel_)
    return {};
  return channel_->GetSources(ssrc_);
}

void AudioRtpReceiver::Stop() {
  if (stopped_)
    return;
  // A channel whose media channel is gone already refuses; that is fine.
  if (channel_)
    channel_->SetOutputVolume(ssrc_, 0);
  stopped_ = true;
}

void AudioRtpReceiver::SetChannel(cricket::VoiceChannel* channel) {
  // Must happen while |channel_| still points to the old channel, which would otherwise go on
  // calling the slot.
  if (channel_)
    DisconnectFirstPacketReceived();
  channel_ = channel;
  if (channel_)
    ConnectFirstPacketReceived();
}

void AudioRtpReceiver::OnChanged() {
  // OnChanged does not say what changed. Comparing with the cached value keeps changes other than
  // enabling or disabling from setting the volume again.
  if (cached_track_enabled_ != track_->enabled()) {
    cached_track_enabled_ = track_->enabled();
    Reconfigure();
  }
}

void AudioRtpReceiver::OnSetVolume(double volume) {
  // Cached before any check, so the value is not lost when it can't be applied. A volume of 0.5
  // set on a disabled track leaves the channel at 0, and Reconfigure applies 0.5 when the track is
  // enabled.
  cached_volume_ = volume;
  if (!channel_) {
    RTC_LOG(LS_ERROR) << "AudioRtpReceiver::OnSetVolume: No audio channel exists.";
    return;
  }
  // A disabled track stays at 0; the volume applies once it is enabled.
  if (!stopped_ && track_->enabled())
    channel_->SetOutputVolume(ssrc_, cached_volume_);
}

void AudioRtpReceiver::Reconfigure() {
  if (!channel_) {
    RTC_LOG(LS_ERROR) << "AudioRtpReceiver::Reconfigure: No audio channel exists.";
    return;
  }
  channel_->SetOutputVolume(ssrc_, track_->enabled() ? cached_volume_ : 0);
}

// The track sees its source through a proxy, while |source_| keeps the object itself, so that the
// receiver can set its state and detach it in Stop.
VideoRtpReceiver::VideoRtpReceiver(const std::string& track_id,
                                   rtc::Thread* worker_thread, uint32_t ssrc,
                                   cricket::VideoChannel* channel)
    : RtpReceiverBase<cricket::VideoChannel>(track_id, ssrc, channel),
      source_(new rtc::RefCountedObject<VideoTrackSource>(&broadcaster_, true)),
      track_(VideoTrackProxyWithInternal<VideoTrackInterface>::Create(
          rtc::Thread::Current(), worker_thread,
          VideoTrack::Create(track_id,
                             VideoTrackSourceProxyWithInternal<VideoTrackSourceInterface>::Create(
                                 rtc::Thread::Current(), worker_thread, source_)
                                 .get(),
                             worker_thread))) {
  source_->SetState(MediaSourceInterface::kLive);
  if (!channel_) {
    RTC_LOG(LS_ERROR)
        << "VideoRtpReceiver::VideoRtpReceiver: No video channel exists.";
    return;
  }
  ConnectChannel();
}

VideoRtpReceiver::~VideoRtpReceiver() {
  Stop();
}

void VideoRtpReceiver::SetObserver(RtpReceiverEventObserver* observer) {
  // Cleared along with the observer, so that an old failure is not reported to the next one.
  if (!observer)
    srtp_authentication_failed_ = false;
  StoreObserver(observer);
  // Follows StoreObserver because it tests the observer just stored. A late observer thus hears of
  // the first packet, then of the failure.
  if (srtp_authentication_failed_ && observer_)
    observer_->OnSrtpAuthenticationCheckFailed(cricket::MEDIA_TYPE_VIDEO, ssrc_);
}

void VideoRtpReceiver::Stop() {
  if (stopped_)
    return;
  source_->SetState(MediaSourceInterface::kEnded);
  // From here on the track's sinks never reach the broadcaster.
  source_->OnSourceDestroyed();
  if (channel_) {
    // The channel holds a bare pointer to |broadcaster_|, a member of this object. The destructor
    // calls Stop so that the pointer is withdrawn before the member dies.
    channel_->SetSink(ssrc_, nullptr);
  } else {
    RTC_LOG(LS_WARNING) << "VideoRtpReceiver::Stop: No video channel exists.";
  }
  stopped_ = true;
}

void VideoRtpReceiver::SetChannel(cricket::VideoChannel* channel) {
  // The old channel has to lose both slots and the sink before the pointer is replaced; afterwards
  // nothing here could reach it. Track and source stay the same, so the track's sinks need not be
  // added again.
  if (channel_) {
    DisconnectFirstPacketReceived();
    channel_->SignalSrtpAuthenticationCheckFailed.disconnect(this);
    channel_->SetSink(ssrc_, nullptr);
  }
  channel_ = channel;
  if (channel_)
    ConnectChannel();
}

// Called with a non-null |channel_| only. Whatever is attached here must also be detached in
// SetChannel.
void VideoRtpReceiver::ConnectChannel() {
  channel_->SetSink(ssrc_, &broadcaster_);
  ConnectFirstPacketReceived();
  channel_->SignalSrtpAuthenticationCheckFailed.connect(
      this, &VideoRtpReceiver::OnSrtpAuthenticationCheckFailed);
}

void VideoRtpReceiver::OnSrtpAuthenticationCheckFailed(
    cricket::BaseChannel* /* channel */, uint32_t ssrc) {
  if (ssrc != ssrc_)
    return;
  if (observer_)
    observer_->OnSrtpAuthenticationCheckFailed(cricket::MEDIA_TYPE_VIDEO, ssrc);
  // Kept even when an observer was just told, so that one replacing it hears of the failure too.
  srtp_authentication_failed_ = true;
}

}  // namespace webrtc
