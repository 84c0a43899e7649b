// What a peer connection keeps of media and data: local streams and their
// senders, remote streams and their receivers, statistics requests and data
// channels, and the updates that tie an applied description's SSRCs to
// them.

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "webrtc/api/mediastreamproxy.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Keeps senders, receivers, streams and data channels in step with the application's calls and
// with applied descriptions. Tracks named by a description are remembered as records of stream
// label, track id and SSRC, so that a sender and its record can meet whichever comes first. The
// update methods drop records that no longer hold before they add new ones, and pass each change
// on to the senders, the receivers and the application. Data channels live in two stores, by label
// for RTP and in a list for SCTP.
const char kDefaultStreamLabel[] = "default";
// Track ids for media whose sender announces no streams; the records that use them have SSRC 0.
const char kDefaultAudioTrackLabel[] = "defaulta0";
const char kDefaultVideoTrackLabel[] = "defaultv0";

// The stream parameters holding |ssrc|, or null.
const cricket::StreamParams* FindStreamBySsrc(const cricket::StreamParamsVec& streams,
                                              uint32_t ssrc) {
  for (const cricket::StreamParams& stream : streams) {
    // Any SSRC of an entry counts, though track records keep only the first. An entry with 10 and
    // 11 is found by either.
    if (stream.has_ssrc(ssrc))
      return &stream;
  }
  return nullptr;
}

}  // namespace

// Hands out the live collection rather than a copy, so the caller sees later additions and
// removals.
rtc::scoped_refptr<StreamCollectionInterface> PeerConnection::local_streams() {
  return local_streams_;
}

rtc::scoped_refptr<StreamCollectionInterface> PeerConnection::remote_streams() {
  return remote_streams_;
}

// Gives every track of the stream a sender, sending present and later tracks through the same
// handlers. Streams are told apart by label alone, so a different stream with a label already in
// use is refused.
bool PeerConnection::AddStream(MediaStreamInterface* stream) {
  PC_TRACE_SCOPE("PeerConnection::AddStream");
  if (IsClosed() || !stream)
    return false;
  if (local_streams_->find(stream->label())) {
    RTC_LOG(LS_ERROR) << "MediaStream with label " << stream->label() << " is already added.";
    return false;
  }
  local_streams_->AddStream(stream);

  std::unique_ptr<MediaStreamObserver> stream_observer(new MediaStreamObserver(stream));
  // From here until RemoveStream, tracks added to or removed from the stream gain or lose their
  // senders through these signals.
  stream_observer->SignalAudioTrackAdded.connect(this, &PeerConnection::OnAudioTrackAdded);
  stream_observer->SignalAudioTrackRemoved.connect(this, &PeerConnection::OnAudioTrackRemoved);
  stream_observer->SignalVideoTrackAdded.connect(this, &PeerConnection::OnVideoTrackAdded);
  stream_observer->SignalVideoTrackRemoved.connect(this, &PeerConnection::OnVideoTrackRemoved);
  stream_observers_.push_back(std::move(stream_observer));

  // Tracks already in the stream raise no signal, so their handlers are called by hand.
  for (const auto& track : stream->GetAudioTracks())
    OnAudioTrackAdded(track.get(), stream);
  for (const auto& track : stream->GetVideoTracks())
    OnVideoTrackAdded(track.get(), stream);

  AddStreamToStats(stream);
  // Asked once for the whole stream, after its senders exist, rather than once per track.
  observer_->OnRenegotiationNeeded();
  return true;
}

// Also works after closing: the stream and its observer are still dropped, but the track handlers
// return early and no renegotiation is requested.
void PeerConnection::RemoveStream(MediaStreamInterface* stream) {
  PC_TRACE_SCOPE("PeerConnection::RemoveStream");
  // No stream: nothing to remove (and nothing to dereference).
  if (!stream)
    return;
  for (const auto& track : stream->GetAudioTracks())
    OnAudioTrackRemoved(track.get(), stream);
  for (const auto& track : stream->GetVideoTracks())
    OnVideoTrackRemoved(track.get(), stream);
  local_streams_->RemoveStream(stream);
  // Without its observer the stream raises no more signals here, so tracks it gains later get no
  // sender.
  stream_observers_.erase(
      std::remove_if(stream_observers_.begin(), stream_observers_.end(),
                     [stream](const std::unique_ptr<MediaStreamObserver>& observer) {
                       return observer->stream() == stream;
                     }),
      stream_observers_.end());
  if (!IsClosed())
    observer_->OnRenegotiationNeeded();
}

// Creates a sender for a single track without touching local_streams_; a stream passed along lends
// only its label. A track can have one sender at most, whether that came from here or from
// AddStream.
rtc::scoped_refptr<RtpSenderInterface> PeerConnection::AddTrack(
    MediaStreamTrackInterface* track, std::vector<MediaStreamInterface*> streams) {
  PC_TRACE_SCOPE("PeerConnection::AddTrack");
  // No track: nothing a sender could carry.
  if (IsClosed() || !track)
    return nullptr;
  if (streams.size() >= 2) {
    RTC_LOG(LS_ERROR) << "Adding a track with two streams is not currently supported.";
    return nullptr;
  }
  if (FindSenderForTrack(track)) {
    RTC_LOG(LS_ERROR) << "Sender for track " << track->id() << " already exists.";
    return nullptr;
  }
  rtc::scoped_refptr<SenderProxy> sender;
  if (track->kind() == MediaStreamTrackInterface::kAudioKind) {
    sender = SenderProxy::Create(
        factory_->signaling_thread(),
        new rtc::RefCountedObject<AudioRtpSender>(static_cast<AudioTrackInterface*>(track),
                                                  session_->voice_channel(), audio_track_stats()));
  } else if (track->kind() == MediaStreamTrackInterface::kVideoKind) {
    sender = SenderProxy::Create(
        factory_->signaling_thread(),
        new rtc::RefCountedObject<VideoRtpSender>(static_cast<VideoTrackInterface*>(track),
                                                  session_->video_channel()));
  } else {
    RTC_LOG(LS_ERROR) << "CreateSender called with invalid kind: " << track->kind();
    return nullptr;
  }
  if (streams.size() == 1)
    sender->internal()->set_stream_id(streams[0]->label());
  // Uses the sender's stream id, so that has to be set first. If an earlier local description
  // already named this track, its SSRC is taken over now; otherwise OnLocalTrackSeen supplies it
  // later.
  const TrackInfo* info = FindTrackInfo(*LocalTracks(sender->media_type()),
                                        sender->internal()->stream_id(), track->id());
  if (info)
    sender->internal()->SetSsrc(info->ssrc);
  senders_.push_back(sender);
  observer_->OnRenegotiationNeeded();
  return sender;
}

// Expects the very object that was handed out, compared by address. The track's record stays until
// a local description no longer lists it.
bool PeerConnection::RemoveTrack(RtpSenderInterface* sender) {
  PC_TRACE_SCOPE("PeerConnection::RemoveTrack");
  // No sender: none of ours.
  if (IsClosed() || !sender)
    return false;
  auto it = std::find_if(senders_.begin(), senders_.end(),
                         [sender](const rtc::scoped_refptr<SenderProxy>& entry) {
                           return entry.get() == sender;
                         });
  if (it == senders_.end()) {
    RTC_LOG(LS_ERROR) << "Couldn't find sender " << sender->id() << " to remove.";
    return false;
  }
  (*it)->internal()->Stop();
  // The sender is stopped before this, because the application may hold a reference of its own,
  // and erasing the entry alone would not end the sending.
  senders_.erase(it);
  observer_->OnRenegotiationNeeded();
  return true;
}

rtc::scoped_refptr<DtmfSenderInterface> PeerConnection::CreateDtmfSender(
    AudioTrackInterface* track) {
  PC_TRACE_SCOPE("PeerConnection::CreateDtmfSender");
  if (IsClosed())
    return nullptr;
  if (!track) {
    RTC_LOG(LS_ERROR) << "CreateDtmfSender - track is NULL.";
    return nullptr;
  }
  // The DTMF sender is obtained from the track's RTP sender, so the track must have been given one
  // beforehand.
  SenderProxy* sender = FindSenderForTrack(track);
  if (!sender) {
    RTC_LOG(LS_ERROR) << "CreateDtmfSender called with a non-added track.";
    return nullptr;
  }
  return sender->GetDtmfSender();
}

// Creates a sender that has no track yet. Unlike AddTrack it does not look for a recorded SSRC and
// does not ask for renegotiation.
rtc::scoped_refptr<RtpSenderInterface> PeerConnection::CreateSender(
    const std::string& kind, const std::string& stream_id) {
  PC_TRACE_SCOPE("PeerConnection::CreateSender");
  if (IsClosed())
    return nullptr;
  rtc::scoped_refptr<SenderProxy> sender;
  if (kind == MediaStreamTrackInterface::kAudioKind) {
    sender = SenderProxy::Create(factory_->signaling_thread(),
                                 new rtc::RefCountedObject<AudioRtpSender>(
                                     session_->voice_channel(), audio_track_stats()));
  } else if (kind == MediaStreamTrackInterface::kVideoKind) {
    sender = SenderProxy::Create(
        factory_->signaling_thread(),
        new rtc::RefCountedObject<VideoRtpSender>(session_->video_channel()));
  } else {
    RTC_LOG(LS_ERROR) << "CreateSender called with invalid kind: " << kind;
    return nullptr;
  }
  // An empty id means that the caller made no choice, and the sender keeps the stream id it was
  // created with.
  if (!stream_id.empty())
    sender->internal()->set_stream_id(stream_id);
  senders_.push_back(sender);
  return sender;
}

// Returns a new vector of counted references: changing it leaves senders_ alone, and its entries
// outlive a later RemoveTrack.
std::vector<rtc::scoped_refptr<RtpSenderInterface>> PeerConnection::GetSenders() const {
  return std::vector<rtc::scoped_refptr<RtpSenderInterface>>(senders_.begin(), senders_.end());
}

std::vector<rtc::scoped_refptr<RtpReceiverInterface>> PeerConnection::GetReceivers() const {
  return std::vector<rtc::scoped_refptr<RtpReceiverInterface>>(receivers_.begin(),
                                                               receivers_.end());
}

rtc::scoped_refptr<DataChannelInterface> PeerConnection::CreateDataChannel(
    const std::string& label, const DataChannelInit* config) {
  PC_TRACE_SCOPE("PeerConnection::CreateDataChannel");
  // Has to be read before the creation below, which stores the new channel and would make the
  // answer false every time.
  bool first_data_channel = rtp_data_channels_.empty() && sctp_data_channels_.empty();
  std::unique_ptr<InternalDataChannelInit> internal_config;
  if (config)
    internal_config.reset(new InternalDataChannelInit(*config));
  rtc::scoped_refptr<DataChannel> channel = InternalCreateDataChannel(label, internal_config.get());
  if (!channel)
    return nullptr;
  // An RTP channel is one more send stream; SCTP needs a new offer only
  // for the first one.
  if (DataChannelKind() == cricket::DCT_RTP || first_data_channel)
    observer_->OnRenegotiationNeeded();
  // The application gets a proxy bound to the signaling thread, while the stores keep the channel
  // itself.
  return DataChannelProxyWithInternal<DataChannelInterface>::Create(factory_->signaling_thread(), channel.get());
}

// Used for channels the application asks for and for RTP channels opened by the peer. It returns
// null when closed, without data support, without a usable SCTP id, when the creation fails or
// when an RTP label is taken; nothing is stored in these cases.
rtc::scoped_refptr<DataChannel> PeerConnection::InternalCreateDataChannel(
    const std::string& label, const InternalDataChannelInit* config) {
  if (IsClosed())
    return nullptr;
  if (DataChannelKind() == cricket::DCT_NONE) {
    RTC_LOG(LS_ERROR) << "InternalCreateDataChannel: Data is not supported in this call.";
    return nullptr;
  }
  // A working copy, because the allocator may write the chosen id into it while config is const.
  InternalDataChannelInit new_config = config ? *config : InternalDataChannelInit();
  if (DataChannelKind() == cricket::DCT_SCTP) {
    // A negative id asks for an automatic choice, any other is reserved as given. A second channel
    // asking for id 5 while the first still holds it gets null.
    if (new_config.id < 0) {
      rtc::SSLRole role;
      // While the DTLS role is unknown the id stays -1; it is given when the
      // role is known.
      if (session_->GetSctpSslRole(&role) && !sid_allocator_.AllocateSid(role, &new_config.id)) {
        RTC_LOG(LS_ERROR) << "No id can be allocated for the SCTP data channel.";
        return nullptr;
      }
    } else if (!sid_allocator_.ReserveSid(new_config.id)) {
      RTC_LOG(LS_ERROR) << "Failed to create a SCTP data channel "
                        << "because the id is already in use or out of range.";
      return nullptr;
    }
  }
  rtc::scoped_refptr<DataChannel> channel(
      DataChannel::Create(session_.get(), DataChannelKind(), label, new_config));
  if (!channel) {
    sid_allocator_.ReleaseSid(new_config.id);
    return nullptr;
  }
  if (DataChannelKind() == cricket::DCT_RTP) {
    // The label is the key of the RTP store, so a second channel would displace the first. SCTP
    // channels are told apart by id and may share a label.
    if (rtp_data_channels_.count(label)) {
      RTC_LOG(LS_ERROR) << "DataChannel with label " << label << " already exists.";
      return nullptr;
    }
    rtp_data_channels_[label] = channel;
  } else {
    sctp_data_channels_.push_back(channel);
    // Only SCTP channels are watched for closing; closed RTP channels leave their map in
    // UpdateClosingRtpDataChannels.
    channel->SignalClosed.connect(this, &PeerConnection::OnSctpDataChannelClosed);
  }
  SignalDataChannelCreated(channel.get());
  return channel;
}

bool PeerConnection::HasDataChannels() const {
  return !rtp_data_channels_.empty() || !sctp_data_channels_.empty();
}

// While the role is unknown this changes nothing, and the channels wait with id -1 for the next
// applied description.
void PeerConnection::AllocateSctpSidsWhenRoleKnown() {
  rtc::SSLRole role;
  if (DataChannelKind() == cricket::DCT_SCTP && session_->GetSctpSslRole(&role))
    AllocateSctpSids(role);
}

// The role matters because the data channel standard gives even ids to the DTLS client and odd
// ones to the server, so both sides can choose without clashing. Channels that have an id are
// skipped, so repeated calls do not renumber them.
void PeerConnection::AllocateSctpSids(rtc::SSLRole role) {
  for (const auto& channel : sctp_data_channels_) {
    if (channel->id() >= 0)
      continue;
    int sid;
    if (!sid_allocator_.AllocateSid(role, &sid)) {
      RTC_LOG(LS_ERROR) << "Failed to allocate SCTP sid.";
      // The channel stays in the list without an id, and the remaining ones are still tried.
      continue;
    }
    channel->SetSctpSid(sid);
  }
}

void PeerConnection::OnSctpDataChannelClosed(DataChannel* channel) {
  for (auto it = sctp_data_channels_.begin(); it != sctp_data_channels_.end(); ++it) {
    if (it->get() != channel)
      continue;
    // An id of -1 was never taken from the allocator, as with a channel closed before the role was
    // known, so there is nothing to give back.
    if (channel->id() >= 0)
      sid_allocator_.ReleaseSid(channel->id());
    // Freed later: the channel is still inside its own signal.
    sctp_data_channels_to_free_.push_back(*it);
    sctp_data_channels_.erase(it);
    factory_->signaling_thread()->Post(RTC_FROM_HERE_WITH_FUNCTION("OnSctpDataChannelClosed"),
                                       this, kMsgFreeDataChannels, nullptr);
    // The erase has invalidated the iterator, so the loop must not go on.
    return;
  }
}

void PeerConnection::OnAudioTrackAdded(AudioTrackInterface* track, MediaStreamInterface* stream) {
  // Passes a recipe instead of a finished sender, so that none is built for a track that already
  // has one.
  AddSenderOfStreamTrack(track, stream, [this, track, stream] {
    return new rtc::RefCountedObject<AudioRtpSender>(track, stream->label(),
                                                     session_->voice_channel(),
                                                     audio_track_stats());
  });
}

void PeerConnection::OnVideoTrackAdded(VideoTrackInterface* track, MediaStreamInterface* stream) {
  AddSenderOfStreamTrack(track, stream, [this, track, stream] {
    return new rtc::RefCountedObject<VideoRtpSender>(track, stream->label(),
                                                     session_->video_channel());
  });
}

// Common path for audio and video. The maker is called at most once, and only on an open
// connection for a track that has no sender; the proxy then holds the new object.
void PeerConnection::AddSenderOfStreamTrack(MediaStreamTrackInterface* track,
                                            MediaStreamInterface* stream,
                                            const std::function<RtpSenderInternal*()>& make) {
  if (IsClosed())
    return;
  SenderProxy* existing = FindSenderForTrack(track);
  if (existing) {
    // A track that came through AddTrack or another stream keeps its sender, and the stream added
    // last gives it its id.
    existing->internal()->set_stream_id(stream->label());
    return;
  }
  rtc::scoped_refptr<SenderProxy> sender = SenderProxy::Create(factory_->signaling_thread(), make());
  senders_.push_back(sender);
  // The description may have been applied before the stream was added.
  const TrackInfo* info =
      FindTrackInfo(*LocalTracks(sender->media_type()), stream->label(), track->id());
  if (info)
    sender->internal()->SetSsrc(info->ssrc);
}

void PeerConnection::OnAudioTrackRemoved(AudioTrackInterface* track,
                                         MediaStreamInterface* /*stream*/) {
  RemoveSenderOfTrack(track);
}

void PeerConnection::OnVideoTrackRemoved(VideoTrackInterface* track,
                                         MediaStreamInterface* /*stream*/) {
  RemoveSenderOfTrack(track);
}

// Takes the sender out altogether, whereas OnLocalTrackRemoved only sets its SSRC to 0. A missing
// sender is merely logged, since RemoveTrack may have taken it already.
void PeerConnection::RemoveSenderOfTrack(MediaStreamTrackInterface* track) {
  if (IsClosed())
    return;
  auto it = std::find_if(senders_.begin(), senders_.end(),
                         [track](const rtc::scoped_refptr<SenderProxy>& sender) {
                           return sender->track().get() == track;
                         });
  if (it == senders_.end()) {
    RTC_LOG(LS_WARNING) << "RtpSender for track with id " << track->id() << " doesn't exist.";
    return;
  }
  (*it)->internal()->Stop();
  senders_.erase(it);
}

// Compares track objects, not ids. Pass a real track, as null would match a sender that has none.
// The pointer is borrowed from senders_ and must not be kept beyond the sender's removal.
PeerConnection::SenderProxy* PeerConnection::FindSenderForTrack(
    MediaStreamTrackInterface* track) const {
  for (const auto& sender : senders_) {
    if (sender->track().get() == track)
      return sender.get();
  }
  return nullptr;
}

// The lookup for descriptions, which know a sender by id only; calls from the application go by
// track object instead.
PeerConnection::SenderProxy* PeerConnection::FindSenderById(const std::string& id) const {
  for (const auto& sender : senders_) {
    if (sender->id() == id)
      return sender.get();
  }
  return nullptr;
}

// Anything but audio yields the video records, so this is not meant for data.
PeerConnection::TrackInfos* PeerConnection::LocalTracks(cricket::MediaType media_type) {
  return media_type == cricket::MEDIA_TYPE_AUDIO ? &local_audio_tracks_ : &local_video_tracks_;
}

PeerConnection::TrackInfos* PeerConnection::RemoteTracks(cricket::MediaType media_type) {
  return media_type == cricket::MEDIA_TYPE_AUDIO ? &remote_audio_tracks_ : &remote_video_tracks_;
}

// Label and id must both match, so the same track id under another stream is a separate record.
// The result points into infos and must not be kept across a change to it.
const PeerConnection::TrackInfo* PeerConnection::FindTrackInfo(const TrackInfos& infos,
                                                               const std::string& stream_label,
                                                               const std::string& track_id) {
  for (const TrackInfo& info : infos) {
    if (info.stream_label == stream_label && info.track_id == track_id)
      return &info;
  }
  return nullptr;
}

// Removes stale records first and adds new ones second, so a changed SSRC works as a removal and
// an addition. With record s, a, 10 and a new entry s, a, 20, nothing holds 10, so the record goes
// and the sender is set to 0; the second pass then records 20 and sets it. An empty list removes
// every record of the kind.
void PeerConnection::UpdateLocalTracks(const cricket::StreamParamsVec& streams,
                                       cricket::MediaType media_type) {
  TrackInfos* infos = LocalTracks(media_type);
  for (auto it = infos->begin(); it != infos->end();) {
    const cricket::StreamParams* params = FindStreamBySsrc(streams, it->ssrc);
    if (!params || params->id != it->track_id || params->sync_label != it->stream_label) {
      // Copied because the erase destroys the element, and its fields are still needed for the
      // call after it.
      TrackInfo gone = *it;
      it = infos->erase(it);
      OnLocalTrackRemoved(gone.stream_label, gone.track_id, gone.ssrc, media_type);
    } else {
      ++it;
    }
  }
  for (const cricket::StreamParams& params : streams) {
    if (FindTrackInfo(*infos, params.sync_label, params.id))
      continue;
    infos->push_back(TrackInfo(params.sync_label, params.id, params.first_ssrc()));
    OnLocalTrackSeen(params.sync_label, params.id, params.first_ssrc(), media_type);
  }
}

void PeerConnection::OnLocalTrackSeen(const std::string& stream_label, const std::string& track_id,
                                      uint32_t ssrc, cricket::MediaType media_type) {
  SenderProxy* sender = FindSenderById(track_id);
  // A missing sender does not undo the record its caller has just stored, so a sender added later
  // still finds its SSRC there.
  if (!sender) {
    RTC_LOG(LS_WARNING) << "An unknown RtpSender with id " << track_id
                        << " has been configured in the local description.";
    return;
  }
  if (sender->media_type() != media_type) {
    RTC_LOG(LS_WARNING) << "An RtpSender has been configured in the local"
                        << " description with an unexpected media type.";
    return;
  }
  // The applied description overrides the stream id the sender had before.
  sender->internal()->set_stream_id(stream_label);
  sender->internal()->SetSsrc(ssrc);
  RTC_LOG(LS_VERBOSE) << "OnLocalTrackSeen(): stream_label: " << stream_label
                      << ", track_id: " << track_id << ", ssrc: " << ssrc;
}

void PeerConnection::OnLocalTrackRemoved(const std::string& /*stream_label*/,
                                         const std::string& track_id, uint32_t /*ssrc*/,
                                         cricket::MediaType media_type) {
  SenderProxy* sender = FindSenderById(track_id);
  // None is the normal case after RemoveStream.
  if (!sender)
    return;
  if (sender->media_type() != media_type) {
    RTC_LOG(LS_WARNING) << "An RtpSender has been configured in the local"
                        << " description with an unexpected media type.";
    return;
  }
  // The sender stays in senders_ without an SSRC, and a later description can configure it again.
  sender->internal()->SetSsrc(0);
}

// Does for receivers what UpdateLocalTracks does for senders, and adds the default track. Streams
// it creates are noted in new_streams; streams it empties stay until
// UpdateEndedRemoteMediaStreams.
void PeerConnection::UpdateRemoteStreamsList(const cricket::StreamParamsVec& streams,
                                             bool default_track_needed,
                                             cricket::MediaType media_type,
                                             StreamCollection* new_streams) {
  TrackInfos* infos = RemoteTracks(media_type);
  for (auto it = infos->begin(); it != infos->end();) {
    const cricket::StreamParams* params = FindStreamBySsrc(streams, it->ssrc);
    // The default record has SSRC 0 and is not matched by an announced stream, so the second
    // condition alone keeps it. Once the peer announces streams, that condition fails and the
    // record is removed.
    bool keep = (params && params->id == it->track_id) ||
                (it->stream_label == kDefaultStreamLabel && default_track_needed);
    if (keep) {
      ++it;
      continue;
    }
    TrackInfo gone = *it;
    it = infos->erase(it);
    OnRemoteTrackRemoved(gone.stream_label, gone.track_id, media_type);
  }
  for (const cricket::StreamParams& params : streams) {
    MediaStreamInterface* stream = FindOrCreateRemoteStream(params.sync_label, new_streams);
    if (FindTrackInfo(*infos, params.sync_label, params.id))
      continue;
    infos->push_back(TrackInfo(params.sync_label, params.id, params.first_ssrc()));
    OnRemoteTrackSeen(stream, params.id, params.first_ssrc(), media_type);
  }
  if (default_track_needed) {
    MediaStreamInterface* stream = FindOrCreateRemoteStream(kDefaultStreamLabel, new_streams);
    const std::string track_id = media_type == cricket::MEDIA_TYPE_AUDIO
                                     ? kDefaultAudioTrackLabel
                                     : kDefaultVideoTrackLabel;
    // When the same kind of description is applied again the record is still there, and no second
    // receiver is made.
    if (!FindTrackInfo(*infos, kDefaultStreamLabel, track_id)) {
      infos->push_back(TrackInfo(kDefaultStreamLabel, track_id, 0));
      OnRemoteTrackSeen(stream, track_id, 0, media_type);
    }
  }
}

MediaStreamInterface* PeerConnection::FindOrCreateRemoteStream(const std::string& label,
                                                               StreamCollection* new_streams) {
  MediaStreamInterface* stream = remote_streams_->find(label);
  if (stream)
    return stream;
  rtc::scoped_refptr<MediaStreamInterface> created =
      MediaStreamProxyWithInternal<MediaStreamInterface>::Create(rtc::Thread::Current(), MediaStream::Create(label));
  remote_streams_->AddStream(created.get());
  if (new_streams)
    new_streams->AddStream(created.get());
  // The local reference ends here; the one held by remote_streams_ keeps the stream behind the
  // bare pointer alive.
  return created.get();
}

// Builds the receiver, which brings its own track, and puts that track into the stream. The
// application is told last, so within OnAddTrack both the receiver list and the stream are already
// up to date.
void PeerConnection::OnRemoteTrackSeen(MediaStreamInterface* stream, const std::string& track_id,
                                       uint32_t ssrc, cricket::MediaType media_type) {
  rtc::scoped_refptr<ReceiverProxy> receiver;
  if (media_type == cricket::MEDIA_TYPE_AUDIO) {
    rtc::scoped_refptr<AudioRtpReceiver> audio(new rtc::RefCountedObject<AudioRtpReceiver>(
        track_id, ssrc, session_->voice_channel()));
    stream->AddTrack(audio->audio_track().get());
    receiver = ReceiverProxy::Create(factory_->signaling_thread(), audio);
  } else {
    rtc::scoped_refptr<VideoRtpReceiver> video(new rtc::RefCountedObject<VideoRtpReceiver>(
        track_id, factory_->worker_thread(), ssrc, session_->video_channel()));
    stream->AddTrack(video->video_track().get());
    receiver = ReceiverProxy::Create(factory_->signaling_thread(), video);
  }
  receivers_.push_back(receiver);
  std::vector<rtc::scoped_refptr<MediaStreamInterface>> streams{stream};
  observer_->OnAddTrack(receiver, streams);
}

// Stops the receiver first, even if the stream is no longer found, and then takes the track out of
// the stream. A stream emptied by this is not removed here.
void PeerConnection::OnRemoteTrackRemoved(const std::string& stream_label,
                                          const std::string& track_id,
                                          cricket::MediaType media_type) {
  DestroyReceiver(track_id);
  MediaStreamInterface* stream = remote_streams_->find(stream_label);
  if (!stream)
    return;
  if (media_type == cricket::MEDIA_TYPE_AUDIO) {
    rtc::scoped_refptr<AudioTrackInterface> track = stream->FindAudioTrack(track_id);
    if (track)
      stream->RemoveTrack(track.get());
  } else {
    rtc::scoped_refptr<VideoTrackInterface> track = stream->FindVideoTrack(track_id);
    if (track)
      stream->RemoveTrack(track.get());
  }
}

void PeerConnection::DestroyReceiver(const std::string& track_id) {
  auto it = std::find_if(receivers_.begin(), receivers_.end(),
                         [&track_id](const rtc::scoped_refptr<ReceiverProxy>& receiver) {
                           return receiver->id() == track_id;
                         });
  if (it == receivers_.end()) {
    RTC_LOG(LS_WARNING) << "RtpReceiver for track with id " << track_id << " doesn't exist.";
    return;
  }
  (*it)->internal()->Stop();
  // Stopped beforehand, as a reference obtained through GetReceivers can keep the receiver alive
  // after the erase.
  receivers_.erase(it);
}

// Empty lists leave no record standing, and false rules out the default track as well. Nothing can
// be created this way, which is why no collection for new streams is needed.
void PeerConnection::RemoveTracks(cricket::MediaType media_type) {
  UpdateLocalTracks(cricket::StreamParamsVec(), media_type);
  UpdateRemoteStreamsList(cricket::StreamParamsVec(), false, media_type, nullptr);
}

void PeerConnection::UpdateEndedRemoteMediaStreams() {
  // Collected first and removed afterwards, since a removal would shift the indices of the first
  // loop. These references also keep each stream alive through OnRemoveStream.
  std::vector<rtc::scoped_refptr<MediaStreamInterface>> ended;
  for (size_t i = 0; i < remote_streams_->count(); ++i) {
    MediaStreamInterface* stream = remote_streams_->at(i);
    if (stream->GetAudioTracks().empty() && stream->GetVideoTracks().empty())
      ended.push_back(stream);
  }
  for (const auto& stream : ended) {
    remote_streams_->RemoveStream(stream.get());
    observer_->OnRemoveStream(stream);
  }
}

// Gives listed channels their send SSRC and treats the others as no longer sending. It creates no
// channels: an unknown label is logged and skipped.
void PeerConnection::UpdateLocalRtpDataChannels(const cricket::StreamParamsVec& streams) {
  std::vector<std::string> active;
  for (const cricket::StreamParams& params : streams) {
    auto it = rtp_data_channels_.find(params.sync_label);
    if (it == rtp_data_channels_.end()) {
      RTC_LOG(LS_ERROR) << "channel label not found";
      continue;
    }
    it->second->SetSendSsrc(params.first_ssrc());
    active.push_back(params.sync_label);
  }
  UpdateClosingRtpDataChannels(active, true);
}

// Unlike the local update, an unknown label creates a channel, because the peer has opened it. An
// entry with no label and first SSRC 1234 becomes the channel named 1234, and later updates find
// it by that name.
void PeerConnection::UpdateRemoteRtpDataChannels(const cricket::StreamParamsVec& streams) {
  std::vector<std::string> active;
  for (const cricket::StreamParams& params : streams) {
    // A peer that names no stream gets the SSRC as label.
    std::string label =
        params.sync_label.empty() ? std::to_string(params.first_ssrc()) : params.sync_label;
    auto it = rtp_data_channels_.find(label);
    if (it == rtp_data_channels_.end())
      CreateRemoteRtpDataChannel(label, params.first_ssrc());
    else
      it->second->SetReceiveSsrc(params.first_ssrc());
    // Added even if the creation failed; the label then matches no channel and has no effect.
    active.push_back(label);
  }
  UpdateClosingRtpDataChannels(active, false);
}

void PeerConnection::CreateRemoteRtpDataChannel(const std::string& label, uint32_t ssrc) {
  rtc::scoped_refptr<DataChannel> channel = InternalCreateDataChannel(label, nullptr);
  if (!channel) {
    RTC_LOG(LS_WARNING) << "Remote peer requested a DataChannel but"
                        << "CreateDataChannel failed.";
    return;
  }
  // Set before the application hears of the channel, so that it is given one already tied to its
  // incoming SSRC.
  channel->SetReceiveSsrc(ssrc);
  observer_->OnDataChannel(DataChannelProxyWithInternal<DataChannelInterface>::Create(factory_->signaling_thread(), channel.get()));
}

// Treats the channels that a description leaves out. Missing from a local one, a channel loses its
// send SSRC; missing from a remote one, it is told that the peer wants to close.
void PeerConnection::UpdateClosingRtpDataChannels(const std::vector<std::string>& active_labels,
                                                  bool is_local_update) {
  for (auto it = rtp_data_channels_.begin(); it != rtp_data_channels_.end();) {
    DataChannel* channel = it->second.get();
    if (std::find(active_labels.begin(), active_labels.end(), it->first) != active_labels.end()) {
      ++it;
      continue;
    }
    if (is_local_update)
      channel->SetSendSsrc(0);
    else
      channel->RemotePeerRequestClose();
    // Checked after the calls above, as they can change the state. A channel that is still closing
    // stays in the map for a later update. The iterator moves on by the result of erase or by the
    // increment, never by both.
    if (channel->state() == DataChannelInterface::kClosed)
      it = rtp_data_channels_.erase(it);
    else
      ++it;
  }
}

}  // namespace webrtc
