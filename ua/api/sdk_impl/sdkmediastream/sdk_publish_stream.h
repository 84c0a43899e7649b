#ifndef UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_PUBLISH_STREAM_H_
#define UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_PUBLISH_STREAM_H_

#include <memory>
#include <string>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_media_stream.h"
#include "ua/device_manager/device_manager.h"
#include "ua/provider/modules/publish_config.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class MediaProviderImpl;

// Labels of the local stream.
extern const char kLocalStreamLabel[];        // "quorix_stream"
extern const char kLocalAudioTrackLabel[];    // "quorix_audio"
extern const char kCameraLargeTrackLabel[];   // "quorix_video_camera_large"
extern const char kCameraSmallTrackLabel[];   // "quorix_video_camera_small"
extern const char kScreenShareTrackLabel[];   // "quorix_video_screen_share"
extern const char kCameraSuperTrackLabel[];   // "quorix_video_camera_super"
// Names of the publish sinks and of the camera, preview and screen sources.
extern const char kCameraLargeSinkName[];     // "CAMERA_LARGE_SINK"
extern const char kCameraSmallSinkName[];     // "CAMERA_SMALL_SINK"
extern const char kCameraSuperSinkName[];     // "CAMERA_SUPER_SINK"
extern const char kScreenSinkName[];          // "SCREEN_SINK"
extern const char kScreenShareSourceName[];   // "screen_share"
extern const char kCameraLargeSourceName[];   // "Sdk_MediaStream_VideoSource_Type_CameraLarge"
extern const char kLocalPreviewSourceName[];  // "Sdk_MediaStream_VideoSource_Type_LocalPreview"

// The SDK's own published stream: "quorix_stream" with one audio and four
// video tracks, whose switches follow the last converted request.
class SdkPublishStream : public SdkMediaStream {
 public:
  // Neither pointer is owned; `provider` may be null (no SSRCs then).
  explicit SdkPublishStream(MediaProviderImpl* provider,
                            DeviceManager* device_manager = DeviceManager::GetInstance());
  ~SdkPublishStream() override;

  std::string GetStreamLabel() override;
  std::string GetVideoTrackLabel(uint32_t type) override;
  std::string GetAudioTrackLabel() override;
  uint32_t GetSsrc(const std::string& stream_label, const std::string& track_label) override;

  // Fills `config` from `request` and keeps copies of both: 0, or 0x01030309
  // (nothing changed) when the request names no track.
  int ConvertPublishConfig(const SdkPublishConfig& request, PublishConfig* config);
  // The publish sink proxy of a sink name: 0, or -1 for an unknown name or no proxy.
  int GetPublishSinkProxy(const std::string& sink_name,
                          std::shared_ptr<SdkVideoSink>* proxy);
  // Empties the local call id; sinks and sources stay wired. 0.
  int PublishResetExceptSink();
  // Whether a stream and track label pair belongs to what is published.
  bool CheckStreamLabelAvalible(const std::string& stream_label, const std::string& track_label);
  // The request's video profile of a track type 0 to 3 (0 for other types).
  int32_t GetTrackVideoProfile(uint32_t type);

  SdkPublishConfig GetPublishRequest();
  PublishConfig GetPublishRecord();

 private:
  void FillCameraTracks(const SdkPublishConfig& request, PublishStreamEntry* entry);
  void FillScreenTrack(const SdkPublishConfig& request, PublishVideoTrack* track);
  // A track described by its profile information.
  void FillProfileTrack(const char* track_label, const char* sink_name,
                        const VideoProfileInfo& info, int32_t temporal_layers, bool enabled,
                        PublishVideoTrack* track);
  std::string ScreenProfileOfOwnScreen(const ScreenShareSettings& settings);
  ProviderVideoSource* PublishVideoSource(const std::string& sink_name);

  MediaProviderImpl* const provider_;
  DeviceManager* const device_manager_;
  // Guards the last request and record; nothing is called under it.
  rtc::Mutex request_mutex_;
  SdkPublishConfig publish_request_ RTC_GUARDED_BY(request_mutex_);
  // Heap-held: the record holds 16 x 32 track entries.
  const std::unique_ptr<PublishConfig> publish_record_ RTC_PT_GUARDED_BY(request_mutex_);
};

#endif  // UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_PUBLISH_STREAM_H_
