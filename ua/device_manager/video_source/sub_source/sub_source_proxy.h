#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_SUB_SOURCE_SUB_SOURCE_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_SUB_SOURCE_SUB_SOURCE_PROXY_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/device_manager/video_source/sdk_video_source_dispense.h"
#include "ua/provider/modules/provider_video_sink.h"
#include "ua/provider/modules/provider_video_source.h"

class MediaProviderImpl;
class RemoteVideoSource;
class VideoSourceFactory;

// The remote track a subscription source is made for.
struct SubscribeSourceRequest {
  MediaProviderImpl* provider = nullptr;
  std::string call_id;         // the provider finds the track under it
  std::string remote_call_id;  // the publisher's: the stream key's call id
  std::string stream_label;
  std::string track_label;
  uint8_t is_screen = 0;
  int32_t value = 0;
  ProviderSinkWants wants;
};

// The decoded video of one remote track as an SDK video source: a sink of
// the track's remote source whose frames an inner source shows to the
// raw-frame observers and hands to the SDK's sinks. Sink operations through
// either face act on the inner source; the target resolution stays in the
// wrapper.
class SubscribeProxy : public SDKVideoSourceBase, public ProviderVideoSink {
 public:
  // `factory` (borrowed) makes and destroys the remote source; null: the
  // provider's one.
  explicit SubscribeProxy(VideoSourceFactory* factory = nullptr);
  // Removes its sink from the remote source (waiting for a frame in
  // progress) before the remote and the inner source go.
  ~SubscribeProxy() override;

  // The inner source's stream key; 0.
  int SetStreamInfo(const VideoStreamKey& key);
  // 0 (also when a remote source is already there); -1 when the track is
  // not found ("sub source create failed"), which may be retried.
  int CreateSubSource(const SubscribeSourceRequest& request);

  int AddVideoSink(const std::shared_ptr<SdkVideoSink>& sink) override;
  int RemoveVideoSink(const std::shared_ptr<SdkVideoSink>& sink) override;
  int RemoveAllVideoSink() override;
  int32_t GetSinkCount() override;
  int SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) override;
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override;

  // The remote source's frames, to the inner source's ForwardFrame; 0.
  int OnFrame(const SdkVideoFrame* frame) override;
  int OnRemoteFrame(const SdkVideoFrame* frame, const StreamTrackTuple* tuple,
                    bool bypass) override;

 private:
  VideoSourceFactory* const factory_;
  // Written by CreateSubSource and the destructor only.
  RemoteVideoSource* remote_source_ = nullptr;
  std::unique_ptr<SDKVideoSourceDispense> inner_source_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_SUB_SOURCE_SUB_SOURCE_PROXY_H_
