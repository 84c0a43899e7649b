/*
 * Wraps one peer connection for a call and turns its callbacks into reports to an event listener
 * and an SDP listener. Initialize comes first; without a connection the operations fail or only
 * log. A local offer or answer is created, then set as the local description, and only then
 * reported, each step continuing in an observer that finds its way back through a shared link. The
 * stream collection holds local and remote streams alike and is what a new publish request is
 * compared with.
 */
#include "ua/provider/modules/pc_client.h"

#include <algorithm>
#include <utility>

#include "ua/provider/modules/collected_stats_report.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/ice_candidate_json.h"
#include "ua/provider/modules/media_constraints.h"
#include "ua/provider/modules/pc_client_configuration.h"
#include "ua/provider/modules/pc_client_observers.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/relay_allocation_info.h"
#include "ua/provider/modules/routine_thread_holder.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/video_sink_capturer.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/call/call.h"
#include "webrtc/call/video_receive_stream.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_receiver_impl.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/pc/rtpreceiver.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sdplogmask.h"

// One flag for the whole process: each remote offer that parses overwrites it, so the latest offer
// of any client decides.
std::atomic<bool> RemoteNackRpsiFlag{false};

namespace {

// Compared in two ways: OnVideoTrackAdded wants this exact id, while the receiver lookup also
// accepts longer labels that contain it.
const char kDownlinkCameraTrack[] = "quorix_video_camera";
// These limits go in as mandatory source constraints, and only for screencast tracks made together
// with their stream.
const int kScreencastMaxWidth = 1280;
const int kScreencastMaxHeight = 720;
// The scale mode of a video track added to a kept stream.
const int32_t kAddedTrackScaleMode = 4;

// A count of the publish request, within the capacity of its arrays: a
// larger count must not read past them.
int Bounded(int32_t count, int capacity) {
  // With a capacity of 16, a count of 20 becomes 16 and a count of -1 becomes 0.
  return std::max(0, std::min<int32_t>(count, capacity));
}

// Whether one of the first |count| track records is labelled |id|.
template <class Track>
bool NamesTrack(const Track* tracks, int count, const std::string& id) {
  // The records are read up to `count` without further checks, so callers pass a count that has
  // been through Bounded.
  return std::any_of(tracks, tracks + count,
                     [&](const Track& track) { return track.track_label == id; });
}

// The result points into `config` and is valid only as long as the request is. With a repeated
// label the first entry wins.
const PublishStreamEntry* FindEntry(const PublishConfig& config,
                                    const std::string& label) {
  const int count = Bounded(config.stream_count, PublishConfig::kMaxStreams);
  for (int i = 0; i < count; ++i) {
    if (config.streams[i].stream_label == label)
      return &config.streams[i];
  }
  return nullptr;
}

// The SSRC a receiver was made for. The peer connection hands out its
// receivers behind their proxies only; anything else has none.
uint32_t ReceiverSsrc(webrtc::RtpReceiverInterface* receiver) {
  using ReceiverProxy =
      webrtc::RtpReceiverProxyWithInternal<webrtc::RtpReceiverInternal>;
  // The cast gives null both for a null receiver and for one that is not behind this proxy type,
  // and 0 then means that there is no SSRC.
  auto* proxy = dynamic_cast<ReceiverProxy*>(receiver);
  return proxy ? proxy->internal()->ssrc() : 0;
}

}  // namespace

// `link_` is a shared cell holding a plain pointer back to this client. Observers share the cell
// rather than the client, so they do not keep it alive, and clearing the cell once cuts all of
// them off.
PCClient::PCClient(rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
                   const std::string& call_id,
                   rtc::scoped_refptr<PCEventListener> event_listener,
                   rtc::scoped_refptr<CreateSdpListener> sdp_listener)
    : factory_(std::move(factory)),
      streams_(webrtc::StreamCollection::Create()),
      call_id_(call_id),
      event_listener_(std::move(event_listener)),
      sdp_listener_(std::move(sdp_listener)),
      link_(std::make_shared<PCClient*>(this)) {
  RTC_LOG(LS_INFO) << "PCClient::ctor";
}

// The order matters. The flag and the cleared link come first, so late results are ignored. The
// streams are then removed while the connection and the event listener are still there, which
// means that the listener is still called with this client during destruction. The connection goes
// before the watchers and the collection, so that callbacks it makes on its way out still find
// both.
PCClient::~PCClient() {
  RTC_LOG(LS_INFO) << "PCClient::~dtor";
  dying_ = true;
  // Observers still held by the peer connection reach nothing from now on.
  *link_ = nullptr;
  RemoveAllStreams();
  peer_connection_ = nullptr;
  stream_watchers_.clear();
  streams_ = nullptr;
  disconnect_all();
}

// Guard for the callbacks that report to a listener: once destruction has begun they return
// without reporting.
bool PCClient::Dying() const {
  if (dying_)
    RTC_LOG(LS_INFO) << "pc client dying, return now";
  return dying_;
}

// Gives a borrowed pointer, or null after logging which operation was refused. `error` may be
// null, and it is left untouched when there is a connection.
webrtc::PeerConnectionInterface* PCClient::PeerConnectionFor(
    const char* operation,
    std::string* error) {
  if (!peer_connection_) {
    RTC_LOG(LS_WARNING) << operation << ": no peer connection, call_id:"
                        << call_id_;
    if (error)
      *error = "no peer connection";
  }
  return peer_connection_.get();
}

// Creates the connection once; a second call changes nothing and gives kAlreadyInitialized. After
// kInitFailed the member is still null, so the call can be repeated, for example when TURN servers
// have become known.
int32_t PCClient::Initialize(std::shared_ptr<TurnServerInfo> turn_servers,
                             rtc::scoped_refptr<rtc::RTCCertificate> certificate) {
  if (peer_connection_) {
    RTC_LOG(LS_ERROR) << "PeerConnection already initialized";
    return kAlreadyInitialized;
  }
  const int mode = webrtc::KivGlobalConfig::connect_to_which_rtc_;
  webrtc::PeerConnectionFactoryInterface* media_factory =
      factory_ ? factory_->media_factory() : nullptr;
  // Only mode 1 insists on TURN servers. In other modes the list may be missing, and the
  // configuration is then built from a null pointer.
  if (mode == 1 && (!turn_servers || turn_servers->servers.empty())) {
    RTC_LOG(LS_WARNING)
        << "create peerconnection failed, because it's not found turn servers";
  } else if (!media_factory) {
    RTC_LOG(LS_WARNING) << "create peerconnection failed, no media factory";
  } else {
    const webrtc::RTCConfiguration config = MakePeerConnectionConfiguration(
        mode, webrtc::KivGlobalConfig::ice_flags, turn_servers.get(),
        certificate, call_id_);
    MediaConstraints constraints;
    constraints.AddOptional(webrtc::MediaConstraintsInterface::kEnableDtlsSrtp,
                            "true");
    // Certificates are generated on the routine thread if there is one, otherwise on the factory's
    // worker thread.
    RoutineThreadHolder* routine = SharedData::Instance()->GetRoutineThread();
    std::unique_ptr<rtc::RTCCertificateGenerator> generator(
        new CertificateGeneratorAdapter(
            factory_->signaling_thread(),
            routine ? routine->GetThread() : factory_->worker_thread()));
    // The connection gets this client as a plain observer pointer, so it must not outlive the
    // client; the destructor lets go of it for that reason.
    peer_connection_ = media_factory->CreatePeerConnection(
        config, &constraints, nullptr, std::move(generator), this);
  }
  if (!peer_connection_) {
    RTC_LOG(LS_ERROR) << "Failed to initialize PeerConnection";
    return kInitFailed;
  }
  return 0;
}

// The result arrives later, through the SDP listener under `invoke_id`. A missing connection is
// reported along the same path, so the caller has one place to look for failures.
void PCClient::CreateLocalOffer(const std::string& invoke_id) {
  webrtc::PeerConnectionInterface* pc = PeerConnectionFor("CreateLocalOffer", nullptr);
  if (!pc) {
    OnCreateSessionFailed(invoke_id, "offer", "no peer connection");
    return;
  }
  // Only in mode 2 does the offer ask to receive audio and video; in the other modes both are
  // mandatory "false".
  const bool receive = webrtc::KivGlobalConfig::connect_to_which_rtc_ == 2;
  MediaConstraints constraints;
  constraints.AddMandatory(webrtc::MediaConstraintsInterface::kOfferToReceiveAudio,
                           receive);
  constraints.AddMandatory(webrtc::MediaConstraintsInterface::kOfferToReceiveVideo,
                           receive);
  pc->CreateOffer(
      new rtc::RefCountedObject<SessionCreateObserver>(link_, "offer", invoke_id),
      &constraints);
}

// Second step of making a local offer or answer: the fresh description is set on the connection.
// Nothing is reported yet; success is told only once the setting has worked.
void PCClient::OnCreateSessionSuccess(const std::string& invoke_id,
                                      const std::string& type,
                                      webrtc::SessionDescriptionInterface* desc) {
  // Ownership is taken at once so that every early return frees the description. The text is made
  // now because the object is given away below, and the set observer carries the text on to the
  // final report.
  std::unique_ptr<webrtc::SessionDescriptionInterface> owned(desc);
  std::string sdp;
  if (owned)
    owned->ToString(&sdp);
  RTC_LOG(LS_WARNING) << "OnCreateSessionSuccess, invoke_id:" << invoke_id
                      << ", type:" << type;
  if (Dying())
    return;
  webrtc::PeerConnectionInterface* pc =
      PeerConnectionFor("OnCreateSessionSuccess", nullptr);
  // A missing connection or description counts as a failed creation, so the request that asked for
  // it still gets its outcome.
  if (!pc || !owned) {
    OnCreateSessionFailed(invoke_id, type, "no description to set");
    return;
  }
  pc->SetLocalDescription(new rtc::RefCountedObject<SessionSetObserver>(
                              link_, type, sdp, invoke_id),
                          owned.release());
}

void PCClient::OnCreateSessionFailed(const std::string& invoke_id,
                                     const std::string& type,
                                     const std::string& error) {
  RTC_LOG(LS_WARNING) << "invoke_id:" << invoke_id << ", type:" << type
                      << ", error:" << error;
  if (Dying() || !sdp_listener_)
    return;
  sdp_listener_->OnCreateSdpFailure(invoke_id, type, call_id_, error);
}

// The point at which success becomes visible to the provider: the description has been created and
// also set. ApplyRemoteDescription uses the same kind of observer, so a remote description applied
// there is reported here too, with its own type.
void PCClient::OnSetSessionSuccess(const std::string& invoke_id,
                                   const std::string& type,
                                   const std::string& sdp) {
  RTC_LOG(LS_INFO) << "OnSetSessionSuccess, invoke_id:" << invoke_id
                   << ", type:" << type;
  if (Dying() || !sdp_listener_)
    return;
  sdp_listener_->OnCreateSdpSuccess(invoke_id, type, call_id_, sdp);
}

// Reported through the same listener method as a failed creation, so the error text is what tells
// the two steps apart. The SDP is logged in masked form only and is not passed on.
void PCClient::OnSetSessionFailed(const std::string& invoke_id,
                                  const std::string& type,
                                  const std::string& error,
                                  const std::string& sdp) {
  RTC_LOG(LS_WARNING) << "invoke_id:" << invoke_id << ", type:" << type
                      << ", error:" << error << ", sdp:" << rtc::MaskSdpForLog(sdp);
  if (Dying() || !sdp_listener_)
    return;
  sdp_listener_->OnCreateSdpFailure(invoke_id, type, call_id_, error);
}

// Turns the text into a description, or gives null with a reason that is not empty. `error` is
// written only on failure and must not be null here.
std::unique_ptr<webrtc::SessionDescriptionInterface> PCClient::ParseRemote(
    const std::string& type,
    const std::string& sdp,
    std::string* error) {
  webrtc::SdpParseError parse_error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
      webrtc::CreateSessionDescription(type, sdp, &parse_error);
  if (!desc) {
    // An unknown type leaves the parser's error empty; an empty error would
    // tell the provider that the description was applied.
    *error = parse_error.description.empty()
                 ? "unknown session description type: " + type
                 : parse_error.description;
    RTC_LOG(LS_WARNING) << "Can't parse received session description message. "
                        << "SdpParseError was: " << *error;
    return nullptr;
  }
  RTC_LOG(LS_VERBOSE) << " Received session description :" << rtc::MaskSdpForLog(sdp);
  return desc;
}

// A result of 0 means that the text was parsed and handed over, not that it was applied. The
// outcome of setting it goes to the log, while the answer, or the failure to make one, reaches the
// SDP listener under `invoke_id`.
int32_t PCClient::ApplyRemoteOffer(const std::string& invoke_id,
                                   const std::string& type,
                                   const std::string& sdp,
                                   bool receive_audio,
                                   bool receive_video,
                                   std::string* error) {
  webrtc::PeerConnectionInterface* pc = PeerConnectionFor("ApplyRemoteOffer", error);
  if (!pc)
    return kInitFailed;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
      ParseRemote(type, sdp, error);
  if (!desc)
    return kSdpParseFailed;
  // A plain text search over the whole SDP: a line such as "a=rtcp-fb:100 nack rpsi" is enough to
  // set it. Both switches are written before the description is applied, so whatever is set up
  // from it sees the new value, and an offer without the text turns them off again.
  const bool rpsi = sdp.find("nack rpsi") != std::string::npos;
  RTC_LOG(LS_VERBOSE) << (rpsi ? "received sdp rpsi!" : "not received sdp rpsi!");
  RemoteNackRpsiFlag = rpsi;
  webrtc::GetH264CodecSwitches().remote_nack_rpsi = rpsi;  // the H.264 decoder's copy
  // The type is copied because the description belongs to the connection after the next call.
  const std::string desc_type = desc->type();
  pc->SetRemoteDescription(new rtc::RefCountedObject<LoggingSetObserver>(),
                           desc.release());
  // A description of another type is applied without an answer being made.
  if (desc_type == "offer") {
    MediaConstraints constraints;
    constraints.AddMandatory(
        webrtc::MediaConstraintsInterface::kOfferToReceiveAudio, receive_audio);
    constraints.AddMandatory(
        webrtc::MediaConstraintsInterface::kOfferToReceiveVideo, receive_video);
    pc->CreateAnswer(new rtc::RefCountedObject<SessionCreateObserver>(
                         link_, "answer", invoke_id),
                     &constraints);
  }
  return 0;
}

// Success is not reported, which is why the invoke id is unused. A refusal by the connection comes
// back later through the link and ends in OnRemoteAnswerRefused; the return value covers only a
// missing connection and text that cannot be parsed.
int32_t PCClient::ApplyRemoteAnswer(const std::string& /*invoke_id*/,
                                    const std::string& type,
                                    const std::string& sdp,
                                    std::string* error) {
  webrtc::PeerConnectionInterface* pc = PeerConnectionFor("ApplyRemoteAnswer", error);
  if (!pc)
    return kInitFailed;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
      ParseRemote(type, sdp, error);
  if (!desc)
    return kSdpParseFailed;
  // A refusal must end the publish, not only reach the log.
  pc->SetRemoteDescription(new rtc::RefCountedObject<LoggingSetObserver>(link_),
                           desc.release());
  return 0;
}

// Differs from ApplyRemoteAnswer in that success and failure both go to the SDP listener under
// `invoke_id`. As there, 0 only says that the description was handed over.
int32_t PCClient::ApplyRemoteDescription(const std::string& invoke_id,
                                         const std::string& type,
                                         const std::string& sdp,
                                         std::string* error) {
  webrtc::PeerConnectionInterface* pc =
      PeerConnectionFor("ApplyRemoteDescription", error);
  if (!pc)
    return kInitFailed;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
      ParseRemote(type, sdp, error);
  if (!desc)
    return kSdpParseFailed;
  pc->SetRemoteDescription(new rtc::RefCountedObject<SessionSetObserver>(
                               link_, type, sdp, invoke_id),
                           desc.release());
  return 0;
}

// The client is passed along so that the listener can tell which call is affected.
void PCClient::OnRemoteAnswerRefused(const std::string& error) {
  RTC_LOG(LS_ERROR) << "remote answer refused, call_id:" << call_id_
                    << ", error:" << error;
  if (Dying() || !event_listener_)
    return;
  event_listener_->OnRemoteAnswerRefused(this, error);
}

void PCClient::OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState) {}

void PCClient::OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface>) {}

void PCClient::OnRenegotiationNeeded() {}

// Called for remote streams. The watcher is needed because a track can vanish from a stream that
// stays; only its removal signals are connected, as added tracks arrive through OnAddTrack.
void PCClient::OnAddStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) {
  if (!stream)
    return;
  RTC_LOG(LS_INFO) << "OnAddStream" << " " << stream->label();
  auto watcher = std::make_unique<webrtc::MediaStreamObserver>(stream.get());
  watcher->SignalAudioTrackRemoved.connect(this, &PCClient::OnAudioTrackRemoved);
  watcher->SignalVideoTrackRemoved.connect(this, &PCClient::OnVideoTrackRemoved);
  stream_watchers_.push_back(std::move(watcher));
  streams_->AddStream(stream.get());
  if (event_listener_)
    event_listener_->OnAddStream(this, stream->label());
}

void PCClient::OnRemoveStream(
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) {
  if (!stream)
    return;
  RTC_LOG(LS_INFO) << "OnRemoveStream" << " " << stream->label();
  // The watcher goes first, so its signals are gone before the stream leaves the collection. The
  // parameter holds its own reference, which keeps the label readable for the report at the end.
  stream_watchers_.erase(
      std::remove_if(stream_watchers_.begin(), stream_watchers_.end(),
                     [&](const std::unique_ptr<webrtc::MediaStreamObserver>& w) {
                       return w->Watches(stream.get());
                     }),
      stream_watchers_.end());
  streams_->RemoveStream(stream.get());
  if (event_listener_)
    event_listener_->OnRemoveStream(this, stream->label());
}

// Only the first stream of a track is looked at; a receiver without a stream or a track is passed
// over in silence.
void PCClient::OnAddTrack(
    rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
    const std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>& streams) {
  if (!receiver || streams.empty() || !streams[0])
    return;
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track = receiver->track();
  if (!track)
    return;
  switch (receiver->media_type()) {
    case cricket::MEDIA_TYPE_AUDIO:
      if (event_listener_)
        event_listener_->OnAudioTrackAdded(this, track->id(), streams[0]->label());
      break;
    case cricket::MEDIA_TYPE_VIDEO:
      // The cast is allowed because the receiver has just said that its media is video.
      OnVideoTrackAdded(static_cast<webrtc::VideoTrackInterface*>(track.get()),
                        streams[0].get());
      break;
    default:
      break;
  }
}

void PCClient::OnVideoTrackAdded(webrtc::VideoTrackInterface* track,
                                 webrtc::MediaStreamInterface* stream) {
  // Noted for the exact id only, and before the report, so the listener already finds the flag
  // set.
  if (track->id() == kDownlinkCameraTrack)
    downlink_simulcast_camera_ = true;
  if (event_listener_)
    event_listener_->OnVideoTrackAdded(this, track->id(), stream->label());
}

void PCClient::OnVideoTrackRemoved(webrtc::VideoTrackInterface* track,
                                   webrtc::MediaStreamInterface* stream) {
  if (event_listener_)
    event_listener_->OnVideoTrackRemoved(this, track->id(), stream->label());
}

void PCClient::OnAudioTrackRemoved(webrtc::AudioTrackInterface* track,
                                   webrtc::MediaStreamInterface* stream) {
  if (event_listener_)
    event_listener_->OnAudioTrackRemoved(this, track->id(), stream->label());
}

void PCClient::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState new_state) {
  RTC_LOG(LS_INFO) << "OnIceConnectionChange" << " " << new_state;
  if (event_listener_)
    event_listener_->OnIceConnectionChange(this, new_state);
}

// The intermediate states are only logged. Completion is passed on as a JSON text, in the same way
// as the candidates themselves.
void PCClient::OnIceGatheringChange(
    webrtc::PeerConnectionInterface::IceGatheringState new_state) {
  RTC_LOG(LS_INFO) << "OnIceGatheringChange" << " " << new_state;
  if (new_state != webrtc::PeerConnectionInterface::kIceGatheringComplete)
    return;
  if (event_listener_)
    event_listener_->OnIceGatheringComplete(this, IceGatheringCompleteJson());
}

// The candidate is only lent for this call, so it is turned into text straight away. One that
// cannot be serialized is logged and dropped, and the call goes on without it.
void PCClient::OnIceCandidate(const webrtc::IceCandidateInterface* candidate) {
  if (!candidate)
    return;
  RTC_LOG(LS_INFO) << "OnIceCandidate" << " " << candidate->sdp_mline_index();
  std::string line;
  if (!candidate->ToString(&line)) {
    RTC_LOG(LS_ERROR) << "Failed to serialize candidate";
    return;
  }
  if (event_listener_)
    event_listener_->OnIceCandidate(
        this, IceCandidateJson(candidate->sdp_mid(), candidate->sdp_mline_index(),
                               line));
}

void PCClient::OnAllocation(const cricket::PortServerReportRecord& allocation) {
  RelayAllocationInfo info;
  info.result = allocation.result;
  info.allocation_time = allocation.elapsed_ms;
  info.message = allocation.result_text;
  info.address = allocation.server_ip;
  info.protocol = allocation.protocol;
  info.transport_type = allocation.server_port;
  if (event_listener_)
    event_listener_->OnAllocation(this, info);
}

// A sender's id is the label of its track, and the first match wins. Null can mean an unknown
// label as well as a missing connection.
rtc::scoped_refptr<webrtc::RtpSenderInterface> PCClient::FindSenderByTrackLabel(
    const std::string& track_label) {
  if (!PeerConnectionFor("FindSenderByTrackLabel", nullptr))
    return nullptr;
  for (const auto& sender : peer_connection_->GetSenders()) {
    if (sender->id() == track_label)
      return sender;
  }
  return nullptr;
}

rtc::scoped_refptr<webrtc::RtpReceiverInterface>
PCClient::FindReceiverByTrackLabel(const std::string& track_label) {
  if (!PeerConnectionFor("FindReceiverByTrackLabel", nullptr))
    return nullptr;
  for (const auto& receiver : peer_connection_->GetReceivers()) {
    const std::string id = receiver->id();
    // A receiver with the plain camera id also answers to longer labels: "quorix_video_camera_x"
    // finds the receiver "quorix_video_camera". The reverse does not hold, and the first receiver
    // that meets either condition is taken.
    if (id == track_label ||
        (id == kDownlinkCameraTrack &&
         track_label.find(kDownlinkCameraTrack) != std::string::npos))
      return receiver;
  }
  return nullptr;
}

// The role decides which side is searched: receivers for a subscribing client, senders for a
// publishing one. 0 stands for an unknown track and for any other role, and the stream label has
// no influence.
uint32_t PCClient::GetSsrcByTrackLabel(const std::string& /*stream_label*/,
                                       const std::string& track_label) {
  if (role() == kSubscribe) {
    rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver =
        FindReceiverByTrackLabel(track_label);
    return receiver ? ReceiverSsrc(receiver.get()) : 0;
  }
  if (role() == kPublish) {
    rtc::scoped_refptr<webrtc::RtpSenderInterface> sender =
        FindSenderByTrackLabel(track_label);
    return sender ? sender->ssrc() : 0;
  }
  return 0;
}

// Null covers two cases that look the same to the caller: no sender has this label, or the sender
// carries no track at the moment.
rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> PCClient::LocalTrack(
    const std::string& track_label) {
  rtc::scoped_refptr<webrtc::RtpSenderInterface> sender =
      FindSenderByTrackLabel(track_label);
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track =
      sender ? sender->track() : nullptr;
  if (!track) {
    RTC_LOG(LS_WARNING) << "it's not found rtp sender by track_label:"
                        << track_label;
  }
  return track;
}

rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> PCClient::RemoteTrack(
    const std::string& track_label) {
  rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver =
      FindReceiverByTrackLabel(track_label);
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track =
      receiver ? receiver->track() : nullptr;
  if (!track) {
    RTC_LOG(LS_WARNING) << "it's not found rtp receiver by track_label:"
                        << track_label;
  }
  return track;
}

// An unknown track reads as disabled, so false does not prove that the track exists.
bool PCClient::IsLocalTrackEnabled(const std::string& track_label) {
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track = LocalTrack(track_label);
  return track && track->enabled();
}

// Gives kNoSender when the lookup finds no track, and 0 otherwise, also when the track already had
// the wanted state.
int32_t PCClient::SetLocalTrackEnabled(const std::string& track_label,
                                       bool enable) {
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track = LocalTrack(track_label);
  if (!track) return kNoSender;
  track->set_enabled(enable);
  return 0;
}

bool PCClient::IsRemoteTrackEnabled(const std::string& track_label) {
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track = RemoteTrack(track_label);
  return track && track->enabled();
}

// The lookup uses the receivers' looser camera match, so several labels containing the camera id
// can switch one and the same track.
int32_t PCClient::SetRemoteTrackEnabled(const std::string& track_label,
                                        bool enable) {
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track = RemoteTrack(track_label);
  if (!track) return kNoReceiver;
  track->set_enabled(enable);
  return 0;
}

// Needs both the track label and the sender's first stream id to match, so equal track labels in
// two streams stay apart. A null `max_framerate` leaves the frame rate as it is. False means no
// connection, no matching sender, no encoding to change, or parameters that the sender refused.
bool PCClient::SetSenderEncoding(const std::string& stream_label,
                                 const std::string& track_label,
                                 int max_bitrate_bps,
                                 const int* max_framerate) {
  if (!PeerConnectionFor("SetSenderMaxBitrate", nullptr))
    return false;
  for (const auto& sender : peer_connection_->GetSenders()) {
    const std::vector<std::string> stream_ids = sender->stream_ids();
    if (sender->id() != track_label || stream_ids.empty() ||
        stream_ids[0] != stream_label)
      continue;
    // The current parameters are read, changed and written back as a whole, because SetParameters
    // takes the complete set. Only the first encoding is touched.
    webrtc::RtpParameters parameters = sender->GetParameters();
    if (parameters.encodings.empty())
      return false;
    parameters.encodings[0].max_bitrate_bps = max_bitrate_bps;
    if (max_framerate)
      parameters.encodings[0].max_framerate = *max_framerate;
    return sender->SetParameters(parameters);
  }
  return false;
}

bool PCClient::SetSenderMaxBitrate(const std::string& stream_label,
                                   const std::string& track_label,
                                   int max_bitrate_bps) {
  return SetSenderEncoding(stream_label, track_label, max_bitrate_bps, nullptr);
}

bool PCClient::SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate) {
  RTC_LOG(LS_INFO) << "SetMaxBitrateBpsandMaxFramerate---stream_label:"
                   << stream_label << ",track_label:" << track_label
                   << ",max_bitrate_bps:" << max_bitrate_bps
                   << ",max_framerate:" << max_framerate;
  printf("SetMaxBitrateBpsandMaxFramerate::track_label=%s, max_bitrate_bps=%d, "
         "max_framerate=%d\n",
         track_label.c_str(), max_bitrate_bps, max_framerate);
  return SetSenderEncoding(stream_label, track_label, max_bitrate_bps,
                           &max_framerate);
}

// Despite its name it creates nothing: the capturers made with the streams are told the new size
// and scale mode. Frame rate and bitrate are left at the defaults of a fresh wants record. Streams
// that the request does not name are skipped.
void PCClient::RecreateLocalVideoSource(const PublishConfig& config) {
  for (size_t i = 0; i < streams_->count(); ++i) {
    const PublishStreamEntry* entry = FindEntry(config, streams_->at(i)->label());
    if (!entry)
      continue;
    const int tracks = Bounded(entry->video_track_count, PublishStreamEntry::kMaxTracks);
    // Slot j stands for the position of a video track within its entry, the same numbering
    // CreateLocalStream uses to fill the slots. A slot is empty when no source could be made for
    // that track.
    for (int j = 0; j < tracks && j < kVideoCapturerSlots; ++j) {
      if (!video_capturers_[j])
        continue;
      const PublishVideoTrack& record = entry->video_tracks[j];
      ProviderSinkWants wants;
      wants.width = record.width;
      wants.height = record.height;
      wants.scale_mode = record.capture_mode;
      video_capturers_[j]->UpdateWants(wants);
      RTC_LOG(LS_INFO) << "RecreateLocalVideoSource:" << " Index: " << j
                       << " wants width: " << wants.width << " wants_height "
                       << wants.height;
    }
  }
}

// Has the FEC receiver of one stream discard its old packets. The way there leads from the video
// channel to the receive stream with this SSRC and on to its FEC receiver; if any link is missing,
// a warning is logged and nothing changes. The caller is blocked until the worker thread is done.
void PCClient::ClearPacketsBySsrc(uint32_t ssrc, int64_t ignore_ms) {
  RTC_LOG(LS_INFO) << "ClearPacketsBySsrc, call_id:" << call_id_
                   << ", ssrc:" << ssrc << ", ignore_ms:" << ignore_ms;
  webrtc::PeerConnectionInterface* pc = peer_connection_.get();
  cricket::VideoChannel* channel = pc ? pc->GetVideoChannel() : nullptr;
  if (!channel) {
    RTC_LOG(LS_WARNING) << "it's not found video receive stream, call_id:"
                        << call_id_ << ", ssrc:" << ssrc;
    return;
  }
  // The receive streams and their FEC receivers live on the worker thread;
  // the channel cannot go while this thread waits here.
  factory_->worker_thread()->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("ClearPacketsBySsrc"), [this, channel, ssrc, ignore_ms] {
        webrtc::VideoReceiveStream* stream =
            channel->media_channel()->GetReceiveStreamBySsrc(ssrc);
        if (!stream) {
          RTC_LOG(LS_WARNING) << "it's not found video receive stream, call_id:"
                              << call_id_ << ", ssrc:" << ssrc;
          return;
        }
        webrtc::RsFecReceiverImpl* fec_receiver = stream->GetRsFecReceiver();
        if (!fec_receiver) {
          RTC_LOG(LS_WARNING) << "it's not found fec receiver, call_id:" << call_id_
                              << ", ssrc:" << ssrc;
          return;
        }
        fec_receiver->DiscardOldPacketsBySSRC(ssrc, ignore_ms);
      });
}

// Hands the ranks to the call object on the worker thread. The map can be captured by reference
// because Invoke returns only after the lambda has run. Without a connection or a call the ranks
// are logged as not applied and are not kept for later.
void PCClient::SetTrackPriorityMap(const std::map<std::string, uint16_t>& ranks) {
  webrtc::PeerConnectionInterface* pc = PeerConnectionFor("SetTrackPriorityMap", nullptr);
  if (!pc)
    return;
  webrtc::Call* call = pc->GetCall();
  if (!call) {
    RTC_LOG(LS_WARNING) << "SetTrackPriorityMap: the peer connection has no call, "
                        << ranks.size() << " track ranks not applied, call_id:"
                        << call_id_;
    return;
  }
  // The call is used on the worker thread only.
  factory_->worker_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("SetTrackPriorityMap"),
                                          [call, &ranks] { call->SetTrackPriorityMap(ranks); });
}

// Searches the collection, so it finds local as well as remote tracks. Null if either label is
// unknown.
rtc::scoped_refptr<webrtc::VideoTrackInterface> PCClient::GetVideoTrack(
    const std::string& stream_label,
    const std::string& track_label) {
  webrtc::MediaStreamInterface* stream = streams_->find(stream_label);
  return stream ? stream->FindVideoTrack(track_label) : nullptr;
}

// Only starts the collection. The null track asks for the statistics of the whole connection, and
// the observer delivers them to OnCollectStats through the link, or nowhere if the client has gone
// by then.
void PCClient::CollectStats() {
  webrtc::PeerConnectionInterface* pc = PeerConnectionFor("CollectStats", nullptr);
  if (!pc)
    return;
  pc->GetStats(new rtc::RefCountedObject<PCClientStatsObserver>(link_), nullptr,
               webrtc::PeerConnectionInterface::kStatsOutputLevelStandard);
}

// The reports belong to this call and the listener gets a pointer to them, so it has to take what
// it wants to keep before it returns.
void PCClient::OnCollectStats(std::vector<CollectedStatsReport> reports) {
  if (Dying())
    return;
  RTC_LOG(LS_VERBOSE) << "OnCollectStats, call_id:" << call_id_;
  if (!event_listener_) {
    RTC_LOG(LS_VERBOSE) << "OnCollectStats, cannot callback";
    return;
  }
  event_listener_->OnCollectStats(call_id_, &reports);
}

// Brings the published streams in line with the request, matching by label. With A and B published
// and B and C requested, B has its tracks updated, A is removed and C is created. The media
// factory is checked up front because the helpers use it without asking again.
int32_t PCClient::AddLocalStreams(const PublishConfig& config) {
  if (!PeerConnectionFor("AddLocalStreams", nullptr) || !factory_->media_factory())
    return kInitFailed;
  // Streams to drop are collected first, since removing one inside the index loop would shift the
  // next one into its place and skip it. The references also keep them alive until they have been
  // reported.
  std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> dropped;
  for (size_t i = 0; i < streams_->count(); ++i) {
    webrtc::MediaStreamInterface* stream = streams_->at(i);
    const PublishStreamEntry* entry = FindEntry(config, stream->label());
    if (entry) {
      UpdateAudioTracks(stream, *entry);
      UpdateVideoTracks(stream, *entry);
    } else {
      dropped.push_back(stream);
    }
  }
  for (const auto& stream : dropped) {
    streams_->RemoveStream(stream.get());
    peer_connection_->RemoveStream(stream.get());
    if (event_listener_)
      event_listener_->OnRemoveStream(this, stream->label());
  }
  const int count = Bounded(config.stream_count, PublishConfig::kMaxStreams);
  for (int i = 0; i < count; ++i) {
    // Asking the collection each time also covers a label that appears twice in the request: once
    // the first entry has created its stream, the second finds it and does nothing.
    if (!streams_->find(config.streams[i].stream_label))
      CreateLocalStream(config.streams[i]);
  }
  return 0;
}

// Builds the stream completely before adding it to the connection, so all tracks are part of it
// from the start. The listener is told last, when the stream is already in the collection and
// GetVideoTrack can find its tracks.
void PCClient::CreateLocalStream(const PublishStreamEntry& entry) {
  webrtc::PeerConnectionFactoryInterface* media_factory = factory_->media_factory();
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      media_factory->CreateLocalMediaStream(entry.stream_label);
  if (!stream)
    return;
  const int audio_count = Bounded(entry.audio_track_count, PublishStreamEntry::kMaxTracks);
  for (int a = 0; a < audio_count; ++a) {
    // The cast on the null pointer picks the overload that takes constraints; a bare nullptr would
    // not say which one is meant.
    rtc::scoped_refptr<webrtc::AudioSourceInterface> source =
        media_factory->CreateAudioSource(
            static_cast<const webrtc::MediaConstraintsInterface*>(nullptr));
    rtc::scoped_refptr<webrtc::AudioTrackInterface> track =
        media_factory->CreateAudioTrack(entry.audio_tracks[a].track_label,
                                        source.get());
    if (track)
      stream->AddTrack(track.get());
  }
  MediaConstraints screencast_constraints;
  screencast_constraints.AddMandatory("maxWidth", kScreencastMaxWidth);
  screencast_constraints.AddMandatory("maxHeight", kScreencastMaxHeight);
  const int video_count = Bounded(entry.video_track_count, PublishStreamEntry::kMaxTracks);
  for (int j = 0; j < video_count; ++j) {
    const PublishVideoTrack& record = entry.video_tracks[j];
    ProviderSinkWants wants;
    wants.width = record.width;
    wants.height = record.height;
    wants.max_framerate = record.fps;
    wants.max_bitrate_bps = record.max_bitrate_bps;
    wants.scale_mode = record.capture_mode;
    // A track without a video source counts as ordinary video and gets no size limits.
    const bool screencast = record.video_source && record.video_source->IsScreencast();
    // Ownership passes to the video source below and the plain pointer is kept only for later
    // wants. That is why the slot is cleared when no source results: the capturer cannot be relied
    // on to exist then.
    auto* capturer = new VideoSinkCapturer(record.video_source, wants);
    rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> source =
        media_factory->CreateVideoSource(
            std::unique_ptr<cricket::VideoCapturer>(capturer),
            screencast ? &screencast_constraints : nullptr);
    // Only four capturers are kept for later wants; a track beyond them is
    // still published, its capturer is not reachable afterwards.
    if (j < kVideoCapturerSlots)
      video_capturers_[j] = source ? capturer : nullptr;
    else
      RTC_LOG(LS_WARNING) << "video track " << record.track_label
                          << " at position " << j << " has no capturer slot";
    // A track whose source or track object cannot be made is left out, and the stream goes on with
    // the others.
    if (!source)
      continue;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
        media_factory->CreateVideoTrack(record.track_label, source.get());
    if (!track)
      continue;
    // The detail hint tells the encoder to favour sharpness over smooth motion, which suits text
    // on a shared screen.
    if (screencast)
      track->set_content_hint(webrtc::VideoTrackInterface::ContentHint::kDetailed);
    stream->AddTrack(track.get());
  }
  if (!peer_connection_->AddStream(stream.get()))
    RTC_LOG(LS_ERROR) << "Adding stream to PeerConnection failed";
  streams_->AddStream(stream.get());
  if (!event_listener_)
    return;
  event_listener_->OnAddStream(this, stream->label());
  // The reports follow the tracks really in the stream, not the request, so one that could not be
  // created is not announced.
  for (const auto& track : stream->GetAudioTracks())
    event_listener_->OnAudioTrackAdded(this, track->id(), stream->label());
  for (const auto& track : stream->GetVideoTracks())
    event_listener_->OnVideoTrackAdded(this, track->id(), stream->label());
}

// Compares by label only. With a1 and a2 in the stream and a2 and a3 requested, a1 is removed, a2
// is left alone and a3 is created.
void PCClient::UpdateAudioTracks(webrtc::MediaStreamInterface* stream,
                                 const PublishStreamEntry& entry) {
  const int count = Bounded(entry.audio_track_count, PublishStreamEntry::kMaxTracks);
  auto named = [&](const std::string& id) { return NamesTrack(entry.audio_tracks, count, id); };
  // The loop runs over a copy of the track list, so removing from the stream does not disturb it,
  // and the copy's reference keeps the removed track's id readable for the report.
  for (const auto& track : stream->GetAudioTracks()) {
    if (named(track->id()))
      continue;
    stream->RemoveTrack(track.get());
    if (event_listener_)
      event_listener_->OnAudioTrackRemoved(this, track->id(), stream->label());
  }
  webrtc::PeerConnectionFactoryInterface* media_factory = factory_->media_factory();
  for (int a = 0; a < count; ++a) {
    const std::string& label = entry.audio_tracks[a].track_label;
    if (stream->FindAudioTrack(label))
      continue;
    rtc::scoped_refptr<webrtc::AudioSourceInterface> source =
        media_factory->CreateAudioSource(
            static_cast<const webrtc::MediaConstraintsInterface*>(nullptr));
    rtc::scoped_refptr<webrtc::AudioTrackInterface> track =
        media_factory->CreateAudioTrack(label, source.get());
    if (!track)
      continue;
    stream->AddTrack(track.get());
    if (event_listener_)
      event_listener_->OnAudioTrackAdded(this, label, stream->label());
  }
}

// Follows the same steps as the audio update. A track whose label is kept is not touched, even if
// its record now asks for another size; RecreateLocalVideoSource is what passes new sizes on.
void PCClient::UpdateVideoTracks(webrtc::MediaStreamInterface* stream,
                                 const PublishStreamEntry& entry) {
  const int count = Bounded(entry.video_track_count, PublishStreamEntry::kMaxTracks);
  auto named = [&](const std::string& id) { return NamesTrack(entry.video_tracks, count, id); };
  for (const auto& track : stream->GetVideoTracks()) {
    if (named(track->id()))
      continue;
    stream->RemoveTrack(track.get());
    if (event_listener_)
      event_listener_->OnVideoTrackRemoved(this, track->id(), stream->label());
  }
  webrtc::PeerConnectionFactoryInterface* media_factory = factory_->media_factory();
  for (int j = 0; j < count; ++j) {
    const PublishVideoTrack& record = entry.video_tracks[j];
    if (stream->FindVideoTrack(record.track_label))
      continue;
    // Fewer wants than in CreateLocalStream: size and a fixed scale mode, while the record's frame
    // rate, bitrate and capture mode are not used.
    ProviderSinkWants wants;
    wants.width = record.width;
    wants.height = record.height;
    wants.scale_mode = kAddedTrackScaleMode;
    rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> source =
        media_factory->CreateVideoSource(
            std::unique_ptr<cricket::VideoCapturer>(new VideoSinkCapturer(record.video_source, wants)),
            static_cast<const webrtc::MediaConstraintsInterface*>(nullptr));
    if (!source)
      continue;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
        media_factory->CreateVideoTrack(record.track_label, source.get());
    if (!track)
      continue;
    // The screencast hint is set here as well, but the source above is made without size
    // constraints.
    if (record.video_source && record.video_source->IsScreencast())
      track->set_content_hint(webrtc::VideoTrackInterface::ContentHint::kDetailed);
    stream->AddTrack(track.get());
    if (event_listener_)
      event_listener_->OnVideoTrackAdded(this, record.track_label, stream->label());
  }
}

// Takes the first stream again and again until the collection is empty, so no index has to survive
// a removal. It copes with a missing connection and a missing collection. For each stream the
// tracks are reported before the stream itself.
void PCClient::RemoveAllStreams() {
  while (streams_ && streams_->count() > 0) {
    // This reference keeps the stream alive while the connection lets go of it and its labels are
    // still being reported.
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream = streams_->at(0);
    if (peer_connection_)
      peer_connection_->RemoveStream(stream.get());
    if (event_listener_) {
      for (const auto& track : stream->GetAudioTracks())
        event_listener_->OnAudioTrackRemoved(this, track->id(), stream->label());
      for (const auto& track : stream->GetVideoTracks())
        event_listener_->OnVideoTrackRemoved(this, track->id(), stream->label());
      event_listener_->OnRemoveStream(this, stream->label());
    }
    streams_->RemoveStream(stream.get());
  }
}

// Drops this client's reference without closing the connection first. The streams stay in the
// collection, and afterwards Initialize can create a new connection.
void PCClient::ReleasePeerConnection() {
  peer_connection_ = nullptr;
}

// Ends the connection but keeps the object, so Initialize still answers kAlreadyInitialized until
// ReleasePeerConnection has been called.
void PCClient::ClosePeerConnection() {
  if (peer_connection_)
    peer_connection_->Close();
}
