#ifndef UA_PROVIDER_MODULES_VIDEO_SOURCE_FACTORY_H_
#define UA_PROVIDER_MODULES_VIDEO_SOURCE_FACTORY_H_

#include <stdint.h>

#include <string>

#include "ua/provider/modules/capture_device_list.h"
#include "ua/provider/modules/local_video_source.h"
#include "ua/provider/modules/remote_video_source.h"
#include "ua/provider/modules/video_capturer_proxy.h"

class MediaProviderImpl;

// One entry of the capture device list.
struct VideoDeviceInfo {
  char name[256];
  char unique_id[256];
};

// A capture request: height, width (in this order) and frame rate.
struct LocalVideoCaptureConfig {
  int32_t height = 0;
  int32_t width = 0;
  int32_t fps = 0;
};

// Makes and destroys the video sources through which the local media meets
// the peer connections: local ones over a capturer that the application's
// frames or a device feed, remote ones over a received track. Stateless;
// one process-wide instance. Capturers are opened and started on the
// worker thread, the caller waiting.
class VideoSourceFactory {
 public:
  static constexpr int kMaxDeviceEntries = 64;

  static VideoSourceFactory* GetInstance();

  // `devices` and `worker` replace the system's for tests; a null worker
  // is the provider's (the caller's thread before the provider runs).
  explicit VideoSourceFactory(CaptureDeviceListCreator devices = CreateSystemCaptureDeviceList,
                              rtc::Thread* worker = nullptr);
  virtual ~VideoSourceFactory() = default;

  // Fills up to `length` (at most 64) entries, entry i for device i, and
  // counts the devices read; -1 without device information.
  virtual int GetDeviceInfoList(VideoDeviceInfo* entries, int length);
  // Over the device with that id, opened with `config` (none: 640x480 at
  // 30 fps); null without an id.
  virtual LocalVideoSource* CreateLocalVideoSource(const char* device_id,
                                                   const LocalVideoCaptureConfig* config);
  // Over pushed frames with these modes.
  virtual LocalVideoSource* CreateLocalVideoSource(const CaptureCapabilityItem* formats, int count,
                                                   bool is_screencast);
  virtual LocalVideoSource* CreateLocalVideoSource(bool is_screencast);
  // Null when the provider has no such track.
  virtual RemoteVideoSource* CreateRemoteVideoSource(MediaProviderImpl* provider,
                                                     const std::string& call_id,
                                                     const std::string& stream_label,
                                                     const std::string& track_label,
                                                     bool is_screencast);
  // Null is ignored.
  virtual void DestroyVideoSource(ProviderVideoSource* source);

  // Picks the capturer's format for the request and starts it: 0, or -1
  // without a capturer.
  int OpenLocalVideoSource(VideoCapturerProxy* capturer, const LocalVideoCaptureConfig* config);

 private:
  rtc::Thread* Worker() const;

  const CaptureDeviceListCreator devices_;
  rtc::Thread* const worker_;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_SOURCE_FACTORY_H_
