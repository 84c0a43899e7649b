/*
 * Connects local audio and video tracks to a send SSRC on a voice or video channel. Sending needs
 * both a track and a non-zero SSRC, which may arrive in either order: SetTrack and SetSsrc each
 * start it once the pair is complete and clear it when the pair breaks. Track notifications come
 * in through OnChanged, which pushes the new state to the channel. The shared base filters the
 * channel's first-packet signal and keeps it for late observers. Stop undoes all this once,
 * clearing the send state before it drops the channel pointer, and the destructors rely on it.
 */
#include "webrtc/pc/rtpsender.h"

#include "webrtc/pc/localaudiosource.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {

// Taking the lock waits out an OnData or SetSink still running on another thread. After
// SetSink(nullptr) there is nobody to tell.
AudioSendSinkAdapter::~AudioSendSinkAdapter() {
  rtc::CritScope lock(&lock_);
  if (sink_)
    sink_->OnClose();
}

// The lock is held across the sink's own OnData, so a slow sink also delays SetSink. Without a
// sink the audio is dropped, not queued.
void AudioSendSinkAdapter::OnData(const void* audio_data, int bits_per_sample,
                                  int sample_rate, size_t number_of_channels,
                                  size_t number_of_frames) {
  rtc::CritScope lock(&lock_);
  if (sink_) {
    sink_->OnData(audio_data, bits_per_sample, sample_rate, number_of_channels,
                  number_of_frames);
  }
}

// Once this returns, the previous sink gets no more data from here, because a delivery in progress
// had to finish first. The replaced sink is not sent OnClose.
void AudioSendSinkAdapter::SetSink(cricket::AudioSource::Sink* sink) {
  rtc::CritScope lock(&lock_);
  sink_ = sink;
}

// Only stores the channel pointer. First-packet signals arrive after ConnectFirstPacketSent, which
// is run by the audio constructor and by SetChannel.
template <class ChannelT>
RtpSenderBase<ChannelT>::RtpSenderBase(const std::string& id,
                                       const std::string& stream_id,
                                       ChannelT* channel)
    : id_(id), stream_id_(stream_id), channel_(channel) {}

// Both derived destructors call Stop, which nulls the channel, so this acts only if a channel was
// set again after Stop.
template <class ChannelT>
RtpSenderBase<ChannelT>::~RtpSenderBase() {
  if (channel_)
    channel_->sent_packet_tracker()->Clear(ssrc_);
}

// Without a channel, or once stopped, the caller gets default parameters rather than an error.
template <class ChannelT>
RtpParameters RtpSenderBase<ChannelT>::GetParameters() const {
  if (!channel_ || stopped_)
    return RtpParameters();
  return channel_->GetRtpSendParameters(ssrc_);
}

// The trace scope opens before the check, so refused calls are traced too. The name is picked at
// run time because both senders share this body.
template <class ChannelT>
bool RtpSenderBase<ChannelT>::SetParameters(const RtpParameters& parameters) {
  PC_TRACE_SCOPE(media_type() == cricket::MEDIA_TYPE_AUDIO ? "AudioRtpSender::SetParameters"
                                                           : "VideoRtpSender::SetParameters");
  if (!channel_ || stopped_)
    return false;
  return channel_->SetRtpSendParameters(ssrc_, parameters);
}

// The first packet is remembered even if nobody listened, so a new observer may be called from
// inside this method. Each further observer hears of it again, until a null one resets both the
// local flag and the channel's tracker.
template <class ChannelT>
void RtpSenderBase<ChannelT>::SetObserver(RtpSenderEventObserver* observer) {
  observer_ = observer;
  if (!observer_) {
    first_packet_sent_ = false;
    if (channel_)
      channel_->sent_packet_tracker()->Clear(ssrc_);
  }
  if (first_packet_sent_ && observer_)
    observer_->OnFirstPacketSent(media_type());
}

// Disconnecting first keeps one connection per channel, even when the same channel is set again.
// Null is allowed and just detaches. SSRC, track and first-packet flag stay as they are.
template <class ChannelT>
void RtpSenderBase<ChannelT>::SetChannel(ChannelT* channel) {
  if (channel_)
    channel_->SignalFirstPacketSent.disconnect(this);
  channel_ = channel;
  ConnectFirstPacketSent();
}

// A null track passes for either kind, since it means "send nothing". The kind check is what lets
// SetTrack use a static_cast afterwards.
template <class ChannelT>
bool RtpSenderBase<ChannelT>::CanTakeTrack(
    const MediaStreamTrackInterface* track) const {
  if (stopped_) {
    RTC_LOG(LS_ERROR) << "SetTrack can't be called on a stopped RtpSender.";
    return false;
  }
  const bool audio = media_type() == cricket::MEDIA_TYPE_AUDIO;
  const char* kind = audio ? MediaStreamTrackInterface::kAudioKind
                           : MediaStreamTrackInterface::kVideoKind;
  if (track && track->kind() != kind) {
    RTC_LOG(LS_ERROR) << "SetTrack called on " << kind << " RtpSender with "
                      << track->kind() << " track.";
    return false;
  }
  return true;
}

// The tracker is reached through the channel pointer, so it must be cleared before
// SetChannel(nullptr) drops that pointer.
template <class ChannelT>
void RtpSenderBase<ChannelT>::LetGoOfChannel() {
  if (channel_)
    channel_->sent_packet_tracker()->Clear(ssrc_);
  SetChannel(nullptr);
}

template <class ChannelT>
void RtpSenderBase<ChannelT>::ConnectFirstPacketSent() {
  if (channel_) {
    channel_->SignalFirstPacketSent.connect(
        this, &RtpSenderBase<ChannelT>::OnFirstPacketSent);
  }
}

// The signal covers the whole channel, so other streams are filtered out here: with ssrc_ 5, a
// signal for 6 is ignored.
template <class ChannelT>
void RtpSenderBase<ChannelT>::OnFirstPacketSent(cricket::BaseChannel* /* channel */,
                                                uint32_t ssrc) {
  if (ssrc != ssrc_)
    return;
  if (observer_)
    observer_->OnFirstPacketSent(media_type());
  first_packet_sent_ = true;
}

// The template's members are defined in this source file, so other files link against these two
// instantiations. They stand after the definitions because an explicit instantiation covers only
// members already defined.
template class RtpSenderBase<cricket::VoiceChannel>;
template class RtpSenderBase<cricket::VideoChannel>;

// The track's id becomes the sender's id. This constructor and the next read it before any null
// test, so both need a track.
AudioRtpSender::AudioRtpSender(AudioTrackInterface* track,
                               const std::string& stream_id,
                               cricket::VoiceChannel* channel,
                               LocalAudioTrackStats* stats)
    : AudioRtpSender(track->id(), track, stream_id, channel, stats) {}

AudioRtpSender::AudioRtpSender(AudioTrackInterface* track,
                               cricket::VoiceChannel* channel,
                               LocalAudioTrackStats* stats)
    : AudioRtpSender(track->id(), track, rtc::CreateRandomUuid(), channel,
                     stats) {}

AudioRtpSender::AudioRtpSender(cricket::VoiceChannel* channel,
                               LocalAudioTrackStats* stats)
    : AudioRtpSender(rtc::CreateRandomUuid(), nullptr, rtc::CreateRandomUuid(),
                     channel, stats) {}

// The SSRC is still 0 here, so nothing is sent yet; SetSsrc starts that. The track gets plain
// pointers to this object and its adapter, which Stop or SetTrack must take back.
AudioRtpSender::AudioRtpSender(const std::string& id,
                               AudioTrackInterface* track,
                               const std::string& stream_id,
                               cricket::VoiceChannel* channel,
                               LocalAudioTrackStats* stats)
    : RtpSenderBase<cricket::VoiceChannel>(id, stream_id, channel),
      stats_(stats),
      track_(track),
      cached_track_enabled_(track ? track->enabled() : false),
      sink_adapter_(new AudioSendSinkAdapter()) {
  if (track_) {
    track_->RegisterObserver(this);
    track_->AddSink(sink_adapter_.get());
  }
  CreateDtmfSender();
  ConnectFirstPacketSent();
}

// Stop has to run here, while the track and the adapter still exist; the base destructor would be
// too late. After an earlier Stop it returns at once.
AudioRtpSender::~AudioRtpSender() {
  // The DTMF sender lets go of this provider.
  destroyed_();
  Stop();
}

// With SSRC 5, replacing track A by B makes one SetAudioSend call with no clear in between, and
// replacing A by null makes one ClearAudioSend. With SSRC 0 the track is only stored until
// SetSsrc.
bool AudioRtpSender::SetTrack(MediaStreamTrackInterface* track) {
  PC_TRACE_SCOPE("AudioRtpSender::SetTrack");
  if (!CanTakeTrack(track))
    return false;
  // The statistics entry is keyed by track and SSRC, so it must be removed while track_ still
  // holds the old track.
  if (track_) {
    track_->RemoveSink(sink_adapter_.get());
    track_->UnregisterObserver(this);
    if (ssrc_ != 0 && stats_)
      stats_->RemoveLocalAudioTrack(track_.get(), ssrc_);
  }
  // Read before track_ changes; afterwards a sender that had been sending could not be told from
  // one that never was.
  const bool could_send = can_send();
  // Kept until the channel no longer uses it.
  rtc::scoped_refptr<AudioTrackInterface> old_track = track_;
  track_ = static_cast<AudioTrackInterface*>(track);
  if (track_) {
    // Refreshing the cached value keeps the next OnChanged from comparing the new track with the
    // old track's state.
    cached_track_enabled_ = track_->enabled();
    track_->RegisterObserver(this);
    track_->AddSink(sink_adapter_.get());
  }
  if (can_send()) {
    SetAudioSend();
    if (stats_)
      stats_->AddLocalAudioTrack(track_.get(), ssrc_);
  } else if (could_send) {
    ClearAudioSend();
  }
  return true;
}

// Going from 5 to 9 clears 5, removes its statistics entry, then starts and registers 9. Going
// from 5 to 0 does just the first half. Without a track the number is only stored.
void AudioRtpSender::SetSsrc(uint32_t ssrc) {
  PC_TRACE_SCOPE("AudioRtpSender::SetSsrc");
  if (stopped_ || ssrc == ssrc_)
    return;
  if (!track_) {
    ssrc_ = ssrc;
    return;
  }
  // Clearing uses ssrc_, so it must come before the new value is assigned.
  if (ssrc_ != 0) {
    ClearAudioSend();
    if (stats_)
      stats_->RemoveLocalAudioTrack(track_.get(), ssrc_);
  }
  ssrc_ = ssrc;
  if (ssrc_ != 0) {
    SetAudioSend();
    if (stats_)
      stats_->AddLocalAudioTrack(track_.get(), ssrc_);
  }
}

// The order matters: the clear needs both the channel and the SSRC, so the channel is let go last.
// track_ is not reset, so track() still returns it afterwards.
void AudioRtpSender::Stop() {
  PC_TRACE_SCOPE("AudioRtpSender::Stop");
  if (stopped_)
    return;
  if (track_) {
    track_->RemoveSink(sink_adapter_.get());
    track_->UnregisterObserver(this);
    if (ssrc_ != 0) {
      ClearAudioSend();
      if (stats_)
        stats_->RemoveLocalAudioTrack(track_.get(), ssrc_);
    }
  }
  LetGoOfChannel();
  stopped_ = true;
}

// False until an SSRC is set, and again after Stop, which nulls the channel.
bool AudioRtpSender::CanInsertDtmf() {
  if (!channel_) {
    RTC_LOG(LS_ERROR) << "CanInsertDtmf: No audio channel exists.";
    return false;
  }
  if (ssrc_ == 0) {
    RTC_LOG(LS_ERROR) << "CanInsertDtmf: Sender does not have SSRC.";
    return false;
  }
  return channel_->CanInsertDtmf();
}

// Code and duration are passed on unchanged; the channel's result decides between success and the
// last error line.
bool AudioRtpSender::InsertDtmf(int code, int duration) {
  if (!channel_) {
    RTC_LOG(LS_ERROR) << "CanInsertDtmf: No audio channel exists.";
    return false;
  }
  if (ssrc_ == 0) {
    RTC_LOG(LS_ERROR) << "CanInsertDtmf: Sender does not have SSRC.";
    return false;
  }
  if (!channel_->InsertDtmf(ssrc_, code, duration)) {
    RTC_LOG(LS_ERROR) << "Failed to insert DTMF to channel.";
    return false;
  }
  return true;
}

// Only a change of the enabled state reaches the channel. If the SSRC is still 0 the cached value
// is updated and nothing is sent; SetSsrc later reads the state from the track itself.
void AudioRtpSender::OnChanged() {
  PC_TRACE_SCOPE("AudioRtpSender::OnChanged");
  if (!track_)
    return;
  const bool enabled = track_->enabled();
  // Written on every notification: other parts read it back as the local
  // audio state.
  StatusStore::Instance()->SetBool(true, StatusStore::kAudioEnable, enabled);
  if (cached_track_enabled_ != enabled) {
    cached_track_enabled_ = enabled;
    if (can_send())
      SetAudioSend();
  }
}

// Needs a non-null track, which its callers check. A disabled track is still passed with its sink
// adapter, unlike in ClearAudioSend, so enabling it later only changes the flag.
void AudioRtpSender::SetAudioSend() {
  if (!channel_) {
    RTC_LOG(LS_ERROR) << "SetAudioSend: No audio channel exists.";
    return;
  }
  cricket::AudioOptions options;
  AudioSourceInterface* source = track_->GetSource();
  // Options stay at their defaults for a disabled track, a missing or remote source, or a source
  // of another class.
  if (track_->enabled() && source && !source->remote()) {
    // Local tracks carry their settings in their LocalAudioSource.
    if (auto* local = dynamic_cast<LocalAudioSource*>(source))
      options = local->options();
  }
  // A failure is only logged; SetTrack still returns true and the stored SSRC is kept.
  if (!channel_->SetAudioSend(ssrc_, track_->enabled(), &options,
                              sink_adapter_.get())) {
    RTC_LOG(LS_ERROR) << "SetAudioSend: ssrc is incorrect: " << ssrc_;
  }
}

// Detaches the adapter by passing a null source, with default options. A missing channel is only a
// warning, as there is nothing left to clear.
void AudioRtpSender::ClearAudioSend() {
  if (!channel_) {
    RTC_LOG(LS_WARNING) << "ClearAudioSend: No audio channel exists.";
    return;
  }
  cricket::AudioOptions options;
  if (!channel_->SetAudioSend(ssrc_, false, &options, nullptr))
    RTC_LOG(LS_WARNING) << "ClearAudioSend: ssrc is incorrect: " << ssrc_;
}

// Runs once, from the constructor, after track_ is set. The constructing thread becomes the one
// the DTMF sender and its proxy work on.
void AudioRtpSender::CreateDtmfSender() {
  rtc::scoped_refptr<DtmfSender> sender =
      DtmfSender::Create(track_.get(), rtc::Thread::Current(), this);
  if (!sender)
    RTC_LOG(LS_ERROR) << "CreateDtmfSender failed on DtmfSender::Create.";
  // Handed out behind its proxy even when it could not be made: the proxy
  // over no object answers false, empty or 0.
  dtmf_sender_ = DtmfSenderProxyWithInternal<DtmfSender>::Create(rtc::Thread::Current(), sender);
}

VideoRtpSender::VideoRtpSender(VideoTrackInterface* track,
                               const std::string& stream_id,
                               cricket::VideoChannel* channel)
    : VideoRtpSender(track->id(), track, stream_id, channel) {}

VideoRtpSender::VideoRtpSender(VideoTrackInterface* track,
                               cricket::VideoChannel* channel)
    : VideoRtpSender(track->id(), track, rtc::CreateRandomUuid(), channel) {}

VideoRtpSender::VideoRtpSender(cricket::VideoChannel* channel)
    : VideoRtpSender(rtc::CreateRandomUuid(), nullptr, rtc::CreateRandomUuid(),
                     channel) {}

// No sink is added to the track here: SetVideoSend hands the track itself to the channel as the
// frame source.
VideoRtpSender::VideoRtpSender(const std::string& id,
                               VideoTrackInterface* track,
                               const std::string& stream_id,
                               cricket::VideoChannel* channel)
    : RtpSenderBase<cricket::VideoChannel>(id, stream_id, channel),
      track_(track) {
  if (track_) {
    cached_track_enabled_ = track_->enabled();
    cached_track_content_hint_ = track_->content_hint();
    track_->RegisterObserver(this);
  }
}

VideoRtpSender::~VideoRtpSender() {
  Stop();
}

// Follows the audio version, without statistics or an adapter: set when track and SSRC are both
// present, clear when a sending track is taken away, otherwise just store.
bool VideoRtpSender::SetTrack(MediaStreamTrackInterface* track) {
  PC_TRACE_SCOPE("VideoRtpSender::SetTrack");
  if (!CanTakeTrack(track))
    return false;
  if (track_)
    track_->UnregisterObserver(this);
  const bool could_send = can_send();
  // Kept until the channel no longer uses it.
  rtc::scoped_refptr<VideoTrackInterface> old_track = track_;
  track_ = static_cast<VideoTrackInterface*>(track);
  if (track_) {
    // The hint must be refreshed before SetVideoSend, which reads the cached copy and not the
    // track's own.
    cached_track_enabled_ = track_->enabled();
    cached_track_content_hint_ = track_->content_hint();
    track_->RegisterObserver(this);
  }
  if (can_send())
    SetVideoSend();
  else if (could_send)
    ClearVideoSend();
  return true;
}

rtc::scoped_refptr<DtmfSenderInterface> VideoRtpSender::GetDtmfSender() const {
  RTC_LOG(LS_ERROR) << "Tried to get DTMF sender from video sender.";
  return nullptr;
}

// The old SSRC is cleared before the new one is stored, because ClearVideoSend works on ssrc_.
// From 7 to 9 that means clear 7, then send on 9.
void VideoRtpSender::SetSsrc(uint32_t ssrc) {
  PC_TRACE_SCOPE("VideoRtpSender::SetSsrc");
  if (stopped_ || ssrc == ssrc_)
    return;
  if (!track_) {
    ssrc_ = ssrc;
    return;
  }
  if (ssrc_ != 0)
    ClearVideoSend();
  ssrc_ = ssrc;
  if (ssrc_ != 0)
    SetVideoSend();
}

// Unregistering first means no later track change can call back into a stopped sender.
void VideoRtpSender::Stop() {
  PC_TRACE_SCOPE("VideoRtpSender::Stop");
  if (stopped_)
    return;
  if (track_) {
    track_->UnregisterObserver(this);
    if (ssrc_ != 0)
      ClearVideoSend();
  }
  LetGoOfChannel();
  stopped_ = true;
}

// Reacts to the enabled state and the content hint; other notifications cause no channel call.
// Both cached values are updated even while there is no SSRC to send on.
void VideoRtpSender::OnChanged() {
  PC_TRACE_SCOPE("VideoRtpSender::OnChanged");
  if (!track_)
    return;
  if (cached_track_enabled_ != track_->enabled() ||
      cached_track_content_hint_ != track_->content_hint()) {
    cached_track_enabled_ = track_->enabled();
    cached_track_content_hint_ = track_->content_hint();
    if (can_send())
      SetVideoSend();
  }
}

void VideoRtpSender::SetVideoSend() {
  if (!channel_) {
    RTC_LOG(LS_ERROR) << "SetVideoSend: No video channel exists.";
    return;
  }
  cricket::VideoOptions options;
  // The source supplies the initial options; without one they stay unset unless the hint below
  // fills in the screencast flag.
  if (VideoTrackSourceInterface* source = track_->GetSource()) {
    options.is_screencast = source->is_screencast();
    options.video_noise_reduction = source->needs_denoising();
  }
  // The hint overrides the source: a screen capture marked kFluid is sent with is_screencast
  // false, and a camera marked kDetailed with true. Noise reduction keeps the source's value in
  // either case.
  switch (cached_track_content_hint_) {
    case VideoTrackInterface::ContentHint::kFluid:
      options.is_screencast = false;
      break;
    case VideoTrackInterface::ContentHint::kDetailed:
      options.is_screencast = true;
      break;
    case VideoTrackInterface::ContentHint::kNone:
      break;
  }
  channel_->SetVideoSend(ssrc_, track_->enabled(), &options, track_.get());
}

// Null options and a null source tell the channel to stop using the track, which is why SetTrack
// holds the old one until this has run.
void VideoRtpSender::ClearVideoSend() {
  if (!channel_) {
    RTC_LOG(LS_WARNING) << "SetVideoSend: No video channel exists.";
    return;
  }
  channel_->SetVideoSend(ssrc_, false, nullptr, nullptr);
}

}  // namespace webrtc
