#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/provider/modules/provider_impl.h"
#include "webrtc/rtc_base/logging.h"

#define PUBLISH_STREAM_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "SdkPublishStream")

const char kLocalStreamLabel[] = "quorix_stream";
const char kLocalAudioTrackLabel[] = "quorix_audio";
const char kCameraLargeTrackLabel[] = "quorix_video_camera_large";
const char kCameraSmallTrackLabel[] = "quorix_video_camera_small";
const char kScreenShareTrackLabel[] = "quorix_video_screen_share";
const char kCameraSuperTrackLabel[] = "quorix_video_camera_super";
const char kCameraLargeSinkName[] = "CAMERA_LARGE_SINK";
const char kCameraSmallSinkName[] = "CAMERA_SMALL_SINK";
const char kCameraSuperSinkName[] = "CAMERA_SUPER_SINK";
const char kScreenSinkName[] = "SCREEN_SINK";
const char kScreenShareSourceName[] = "screen_share";
const char kCameraLargeSourceName[] = "Sdk_MediaStream_VideoSource_Type_CameraLarge";
const char kLocalPreviewSourceName[] = "Sdk_MediaStream_VideoSource_Type_LocalPreview";

namespace {

// Track positions of the local stream's record; all within the record's bounds.
constexpr int kLargeIndex = 0;
constexpr int kSmallIndex = 1;
constexpr int kScreenIndex = 2;
constexpr int kSuperIndex = 3;
constexpr int kLocalVideoTrackCount = 4;
static_assert(kLocalVideoTrackCount <= PublishStreamEntry::kMaxTracks,
              "the local stream's tracks must fit one record entry");

constexpr int32_t kExternalInputCaptureMode = 5;
constexpr int32_t kSmallTrackBitrate = 102400;
constexpr char kSmallTrackProfile[] = "UD_90_160P_15";
constexpr int32_t kExternalScreenFrameRate = 30;

// The camera profile: with the super track, profile 0 for a super profile
// of 0, 9 or 10, else profile 7; without it the large track's profile.
int32_t CameraProfileOf(const SdkPublishConfig& request) {
  if (!request.camera_super) return request.video_profiles[SdkPublishConfig::kLargeProfile];
  const int32_t super_profile = request.video_profiles[SdkPublishConfig::kSuperProfile];
  return (super_profile == 0 || super_profile == 9 || super_profile == 10) ? 0 : 7;
}

void FillFromInfo(const VideoProfileInfo& info, PublishVideoTrack* track) {
  track->max_bitrate_bps = info.max_bitrate_bps;
  track->width = info.width;
  track->height = info.height;
  track->fps = info.fps;
}

}  // namespace

SdkPublishStream::SdkPublishStream(MediaProviderImpl* provider, DeviceManager* device_manager)
    : provider_(provider),
      device_manager_(device_manager),
      publish_record_(std::make_unique<PublishConfig>()) {}

SdkPublishStream::~SdkPublishStream() { PUBLISH_STREAM_LOG(LS_INFO) << "~SdkPublishStream"; }

std::string SdkPublishStream::GetStreamLabel() { return kLocalStreamLabel; }

std::string SdkPublishStream::GetVideoTrackLabel(uint32_t type) {
  rtc::MutexLock lock(&request_mutex_);
  switch (type) {
    case kSdkVideoSourceCameraLarge:
      return publish_request_.camera_large ? kCameraLargeTrackLabel : "";
    case kSdkVideoSourceCameraSmall:
      return publish_request_.camera_small ? kCameraSmallTrackLabel : "";
    case kSdkVideoSourceScreenShare:
      return publish_request_.screen_share ? kScreenShareTrackLabel : "";
    case kSdkVideoSourceCameraSuper:
      return publish_request_.camera_super ? kCameraSuperTrackLabel : "";
    default:
      return "";
  }
}

std::string SdkPublishStream::GetAudioTrackLabel() {
  rtc::MutexLock lock(&request_mutex_);
  return publish_request_.audio ? kLocalAudioTrackLabel : "";
}

uint32_t SdkPublishStream::GetSsrc(const std::string& stream_label,
                                   const std::string& track_label) {
  return ProviderGetSsrcByStreamTrackTuple(provider_,
                                           StreamTrackTuple{GetLocalCallID(), stream_label,
                                                            track_label});
}

int SdkPublishStream::GetPublishSinkProxy(const std::string& sink_name,
                                          std::shared_ptr<SdkVideoSink>* proxy) {
  RenderEntry request;
  request.sink_name = sink_name;
  if (sink_name == kCameraLargeSinkName || sink_name == kCameraSmallSinkName ||
      sink_name == kCameraSuperSinkName) {
    request.kind = RenderEntryKind::kRender;
  } else if (sink_name == kScreenSinkName) {
    request.kind = RenderEntryKind::kScreenPublishRequest;
  } else {
    return -1;
  }
  *proxy = device_manager_->GetSinkManager()->GetOrCreatePublishProxy(&request);
  return *proxy ? 0 : -1;
}

ProviderVideoSource* SdkPublishStream::PublishVideoSource(
    const std::string& sink_name) {
  std::shared_ptr<SdkVideoSink> proxy;
  if (GetPublishSinkProxy(sink_name, &proxy) != 0) return nullptr;
  return proxy->GetPublishVideoSource();
}

void SdkPublishStream::FillCameraTracks(const SdkPublishConfig& request,
                                        PublishStreamEntry* entry) {
  const int32_t camera_profile = CameraProfileOf(request);
  const VideoProfileInfo camera_info =
      VideoProfileToVideoInfo(camera_profile, kSdkVideoSourceCameraLarge);

  PublishVideoTrack& large = entry->video_tracks[kLargeIndex];
  FillProfileTrack(kCameraLargeTrackLabel, kCameraLargeSinkName, camera_info, 3,
                   request.camera_large, &large);
  if (device_manager_->GetSourceManager()->GetDataInputProxy(
          LocalSourceType::kCamera)) {
    large.capture_mode = kExternalInputCaptureMode;
  }

  PublishVideoTrack& small = entry->video_tracks[kSmallIndex];
  SmallTrackSize(camera_info.width, camera_info.height, &small.width, &small.height);
  small.track_label = kCameraSmallTrackLabel;
  small.video_source = PublishVideoSource(kCameraSmallSinkName);
  small.max_bitrate_bps = kSmallTrackBitrate;
  small.temporal_layers = 1;
  small.sub_streams = 1;
  small.video_profile = kSmallTrackProfile;
  small.enabled = request.camera_small ? 1 : 0;

  const VideoProfileInfo super_info = VideoProfileToVideoInfo(
      request.video_profiles[SdkPublishConfig::kSuperProfile], kSdkVideoSourceCameraSuper);
  FillProfileTrack(kCameraSuperTrackLabel, kCameraSuperSinkName, super_info, 1,
                   request.camera_super, &entry->video_tracks[kSuperIndex]);
}

void SdkPublishStream::FillProfileTrack(const char* track_label, const char* sink_name,
                                        const VideoProfileInfo& info, int32_t temporal_layers,
                                        bool enabled, PublishVideoTrack* track) {
  track->track_label = track_label;
  track->video_source = PublishVideoSource(sink_name);
  FillFromInfo(info, track);
  track->temporal_layers = temporal_layers;
  track->sub_streams = 1;
  track->video_profile = GenerateVideoProfile(info.width, info.height, info.fps);
  track->enabled = enabled ? 1 : 0;
}

std::string SdkPublishStream::ScreenProfileOfOwnScreen(const ScreenShareSettings& settings) {
  std::shared_ptr<SDKVideoSourceBase> source;
  if (FindVideSource(kScreenShareSourceName, &source) != 0) return GenerateVideoProfile(0, 0, 0);
  const SourceSize screen = source->GetScreenSize(settings.source_id, settings.source_title);
  int32_t width = screen.width;
  int32_t height = screen.height;
  const bool region_inside =
      settings.region_x >= 0 && settings.region_y >= 0 && settings.region_width >= 0 &&
      settings.region_height >= 0 && settings.region_x <= screen.width &&
      settings.region_y <= screen.height &&
      settings.region_x + settings.region_width <= screen.width &&
      settings.region_y + settings.region_height <= screen.height;
  if (settings.use_region && region_inside) {
    width = static_cast<int32_t>(settings.region_width);
    height = static_cast<int32_t>(settings.region_height);
  }
  return GenerateVideoProfile(width, height, source->GetFrameRate());
}

void SdkPublishStream::FillScreenTrack(const SdkPublishConfig& request,
                                       PublishVideoTrack* track) {
  const int32_t screen_profile = request.video_profiles[SdkPublishConfig::kScreenProfile];
  const VideoProfileInfo info =
      VideoProfileToVideoInfo(screen_profile, kSdkVideoSourceScreenShare);
  FillProfileTrack(kScreenShareTrackLabel, kScreenSinkName, info, 2, request.screen_share,
                   track);
  track->capture_mode = kExternalInputCaptureMode;
  if (screen_profile != 0) return;
  std::shared_ptr<VideoDataInputProxy> input =
      device_manager_->GetSourceManager()->GetDataInputProxy(
          LocalSourceType::kScreen);
  if (input) {
    int32_t width = input->GetWidth();
    int32_t height = input->GetHeight();
    if (width <= 0 || height <= 0) {
      width = 640;
      height = 360;
    }
    track->video_profile = GenerateVideoProfile(width, height, kExternalScreenFrameRate);
    track->fps = kExternalScreenFrameRate;
    return;
  }
  track->video_profile = ScreenProfileOfOwnScreen(request.screen_settings);
}

int SdkPublishStream::ConvertPublishConfig(const SdkPublishConfig& request,
                                           PublishConfig* config) {
  if (!request.camera_large && !request.camera_small && !request.screen_share &&
      !request.camera_super && !request.audio) {
    PUBLISH_STREAM_LOG(LS_ERROR) << "ConvertPublishConfig---No avalible tracks.";
    return SDK_RESULT_NO_TRACK;
  }
  auto record = std::make_unique<PublishConfig>();
  record->stream_count = 1;
  PublishStreamEntry& entry = record->streams[0];
  entry.stream_label = kLocalStreamLabel;
  entry.audio_track_count = 1;
  entry.audio_tracks[0].track_label = kLocalAudioTrackLabel;
  entry.audio_tracks[0].enabled = request.audio ? 1 : 0;
  FillCameraTracks(request, &entry);
  FillScreenTrack(request, &entry.video_tracks[kScreenIndex]);
  entry.video_track_count = kLocalVideoTrackCount;

  rtc::MutexLock lock(&request_mutex_);
  publish_request_ = request;
  *publish_record_ = *record;
  *config = *record;
  return 0;
}

int SdkPublishStream::PublishResetExceptSink() {
  SetLocalCallID("");
  return 0;
}

bool SdkPublishStream::CheckStreamLabelAvalible(const std::string& stream_label,
                                                const std::string& track_label) {
  rtc::MutexLock lock(&request_mutex_);
  const SdkPublishConfig& request = publish_request_;
  if (request.audio) {
    if (stream_label != kLocalStreamLabel) return false;
    if (track_label == kLocalAudioTrackLabel) return true;
  }
  if ((track_label == kCameraLargeTrackLabel && request.camera_large) ||
      (track_label == kCameraSmallTrackLabel && request.camera_small) ||
      (track_label == kScreenShareTrackLabel && request.screen_share)) {
    return true;
  }
  if (request.camera_super) return track_label == kCameraSuperTrackLabel;
  return false;
}

int32_t SdkPublishStream::GetTrackVideoProfile(uint32_t type) {
  rtc::MutexLock lock(&request_mutex_);
  if (type > kSdkVideoSourceCameraSuper) return 0;
  return publish_request_.video_profiles[type];
}

SdkPublishConfig SdkPublishStream::GetPublishRequest() {
  rtc::MutexLock lock(&request_mutex_);
  return publish_request_;
}

PublishConfig SdkPublishStream::GetPublishRecord() {
  rtc::MutexLock lock(&request_mutex_);
  return *publish_record_;
}
