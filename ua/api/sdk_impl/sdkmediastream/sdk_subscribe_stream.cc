/*
 * Turns a subscription request into the provider's record and later builds the remote video
 * sources for it. ConvertSubscribeConfig has to succeed first: it stores the labels that
 * AddRemoteVideoSources walks, and with empty labels no source is made. Labels and record change
 * together under labels_mutex_, while calls into the provider and the device manager work on
 * copies. The destructor undoes the wiring in the order sinks, sources, render entry.
 */
#include "ua/api/sdk_impl/sdkmediastream/sdk_subscribe_stream.h"

#include "ua/provider/modules/provider_impl.h"
#include "webrtc/rtc_base/logging.h"

#define SUBSCRIBE_STREAM_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "SdkSubscribeStream")

namespace {

// Temporal layer asked per video track type (large, small, screen, super).
const int32_t kTemporalLayers[4] = {2, 0, 1, 0};
// ConvertSubscribeConfig appends tracks without a bounds check of its own and relies on this.
static_assert(4 <= SubscribeStreamEntry::kMaxTracks, "four video tracks must fit one entry");

}  // namespace

SdkSubscribeStream::SdkSubscribeStream(MediaProviderImpl* provider,
                                       const std::string& remote_call_id,
                                       DeviceManager* device_manager)
    : provider_(provider),
      device_manager_(device_manager),
      subscribe_record_(std::make_unique<SubscribeConfig>()) {
  SetRemoteCallID(remote_call_id);
}

SdkSubscribeStream::~SdkSubscribeStream() {
  const std::string remote_call_id = GetRemoteCallID();
  SUBSCRIBE_STREAM_LOG(LS_INFO) << "~SdkSubscribeStream---remote_call_id_=" << remote_call_id;
  DetachAllSinks();
  // The labels are copied out so that RemoveVideoSource runs without labels_mutex_ held.
  std::string labels[4];
  {
    rtc::MutexLock lock(&labels_mutex_);
    for (uint32_t type = 0; type < 4; ++type) labels[type] = video_track_labels_[type];
  }
  for (uint32_t type = 0; type < 4; ++type) {
    // An empty label means the last conversion did not ask for this type.
    if (!labels[type].empty()) RemoveVideoSource(type, labels[type]);
  }
  // A remote key without a render name: every window of the call.
  RenderEntry key;
  key.kind = RenderEntryKind::kRender;
  key.config.call_id = remote_call_id;
  device_manager_->GetSinkManager()->RemoveRenderProxy(key);
}

std::string SdkSubscribeStream::GetStreamLabel() {
  rtc::MutexLock lock(&labels_mutex_);
  return stream_label_;
}

std::string SdkSubscribeStream::GetVideoTrackLabel(uint32_t type) {
  SUBSCRIBE_STREAM_LOG(LS_VERBOSE) << "GetVideoTrackLabel: type=" << type;
  rtc::MutexLock lock(&labels_mutex_);
  return type < 4 ? video_track_labels_[type] : std::string();
}

std::string SdkSubscribeStream::GetAudioTrackLabel() {
  rtc::MutexLock lock(&labels_mutex_);
  return audio_track_label_;
}

uint32_t SdkSubscribeStream::GetSsrc(const std::string& stream_label,
                                     const std::string& track_label) {
  // The lookup goes by the local call id, whereas AddRemoteVideoSources registers the audio track
  // under the remote one.
  return ProviderGetSsrcByStreamTrackTuple(
      provider_, StreamTrackTuple{GetLocalCallID(), stream_label, track_label});
}

int SdkSubscribeStream::ConvertSubscribeConfig(const SdkSubscribeConfig& request,
                                               SubscribeConfig* config) {
  // Two of the three camera tracks may go together, and the screen track does not count: large,
  // small and screen pass, while large, small and super are refused.
  if (!request.camera_large_label.empty() && !request.camera_small_label.empty() &&
      !request.camera_super_label.empty()) {
    SUBSCRIBE_STREAM_LOG(LS_ERROR)
        << "ConvertSubscribeConfig---Super, Large and Small can't be sub togather.";
    return -1;
  }
  // Built aside, so a refusal further down leaves both `config` and the kept record as they were.
  auto record = std::make_unique<SubscribeConfig>();
  record->stream_count = 1;
  SubscribeStreamEntry& entry = record->streams[0];
  entry.stream_label = request.stream_label;
  if (!request.audio_label.empty()) {
    entry.audio_track_count = 1;
    entry.audio_tracks[0].track_label = request.audio_label;
  }
  // The index is the track type and must match the order of kTemporalLayers and
  // video_track_labels_.
  const std::string* labels[4] = {&request.camera_large_label, &request.camera_small_label,
                                  &request.screen_share_label, &request.camera_super_label};
  for (int type = 0; type < 4; ++type) {
    if (labels[type]->empty()) continue;
    // Tracks are packed, so the position is not the type. With only large and super requested,
    // large lands at 0 with layer 2 and super at 1 with layer 0.
    SubscribeVideoTrack& track = entry.video_tracks[entry.video_track_count++];
    track.track_label = *labels[type];
    track.temporal_layer = kTemporalLayers[type];
    track.sub_stream = 0;
  }
  if (entry.audio_track_count == 0 && entry.video_track_count == 0) {
    SUBSCRIBE_STREAM_LOG(LS_ERROR) << "ConvertSubscribeConfig Fail.";
    return -1;
  }

  // One lock spans labels and record, so a single getter call cannot see a half-written
  // conversion. Types missing from this request get an empty label, which replaces the one from an
  // earlier conversion.
  rtc::MutexLock lock(&labels_mutex_);
  stream_label_ = request.stream_label;
  for (int type = 0; type < 4; ++type) video_track_labels_[type] = *labels[type];
  audio_track_label_ = request.audio_label;
  *subscribe_record_ = *record;
  SUBSCRIBE_STREAM_LOG(LS_INFO) << "PrintSubscribeConfigInfo---SreamLabel=" << stream_label_
                                << ",AudioLabel=" << audio_track_label_
                                << ",LargeLabel=" << video_track_labels_[0]
                                << ",SmallLabel=" << video_track_labels_[1]
                                << ",ScreenLabel=" << video_track_labels_[2]
                                << ",SuperLabel=" << video_track_labels_[3];
  *config = *record;
  return 0;
}

int SdkSubscribeStream::AddRemoteVideoSources() {
  const std::string stream_label = GetStreamLabel();
  const std::string audio_label = GetAudioTrackLabel();
  if (!audio_label.empty()) {
    // Audio gets no source object here; the call is made for its registration and the result is
    // dropped.
    ProviderGetRemoteCallidAndSsrc(provider_,
                                   StreamTrackTuple{GetRemoteCallID(), stream_label, audio_label});
  }
  KivSDKVideoSourceFactory* factory = device_manager_->GetSourceFactory();
  for (uint32_t type = 0; type < 4; ++type) {
    const std::string track_label = GetVideoTrackLabel(type);
    std::shared_ptr<SDKVideoSourceBase> existing;
    // FindVideSource returns 0 when the label already has a source, so calling this method again
    // adds only what is lacking.
    if (track_label.empty() || FindVideSource(track_label, &existing) == 0) continue;
    RemoteSourceDescriptor descriptor;
    descriptor.provider = provider_;
    descriptor.local_call_id = GetLocalCallID();
    descriptor.remote_call_id = GetRemoteCallID();
    descriptor.stream_label = stream_label;
    descriptor.track_label = track_label;
    descriptor.ssrc = GetSsrc(stream_label, track_label);
    SDKVideoSourceBase* created = factory->CreatSubSource(descriptor);
    // A failed creation skips just this track and the method still returns 0. Nothing was
    // registered for the label, so a later call tries it again.
    if (!created) continue;
    // The factory that made the source also destroys it. The deleter holds a plain pointer, so the
    // factory must outlive the last reference to the source.
    std::shared_ptr<SDKVideoSourceBase> source(
        created, [factory](SDKVideoSourceBase* s) { factory->DestroySource(s); });
    AddVideoSource(type, track_label, source);
  }
  return 0;
}

void SdkSubscribeStream::ForgetRemoteCallId(const std::string& remote_call_id) {
  ProviderRemoveRemoteCallid(provider_, remote_call_id);
}

SubscribeConfig SdkSubscribeStream::GetSubscribeRecord() {
  rtc::MutexLock lock(&labels_mutex_);
  return *subscribe_record_;
}
