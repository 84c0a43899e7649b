#include "ua/provider/modules/video_source_factory.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/worker_invoke.h"
#include "webrtc/media/base/videocommon.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

void CopyName(const std::string& text, char (&field)[256]) {
  const size_t length = std::min(text.size(), sizeof(field) - 1);
  memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

VideoSourceFactory* VideoSourceFactory::GetInstance() {
  static VideoSourceFactory instance;
  return &instance;
}

VideoSourceFactory::VideoSourceFactory(CaptureDeviceListCreator devices, rtc::Thread* worker)
    : devices_(std::move(devices)), worker_(worker) {}

// Null in production: the sources then look the provider's worker up at
// each change (see InvokeOnWorker).
rtc::Thread* VideoSourceFactory::Worker() const {
  return worker_;
}

int VideoSourceFactory::GetDeviceInfoList(VideoDeviceInfo* entries, int length) {
  std::unique_ptr<CaptureDeviceList> list = devices_();
  if (!list) {
    RTC_LOG(LS_WARNING) << "GetDeviceInfoList failed, create device info error";
    return -1;
  }
  const int limit = std::min(length, kMaxDeviceEntries);
  const int devices = static_cast<int>(std::min<uint32_t>(list->NumberOfDevices(), 1 << 30));
  int filled = 0;
  for (int i = 0; entries && i < devices && i < limit; ++i) {
    std::string name, unique_id;
    if (list->GetDeviceName(static_cast<uint32_t>(i), &name, &unique_id) != 0) continue;
    CopyName(name, entries[i].name);
    CopyName(unique_id, entries[i].unique_id);
    ++filled;
  }
  return filled;
}

LocalVideoSource* VideoSourceFactory::CreateLocalVideoSource(const char* device_id,
                                                             const LocalVideoCaptureConfig* config) {
  if (!device_id) {
    RTC_LOG(LS_WARNING) << "GetDeviceInfoList failed, device id is null";
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "CreateLocalVideoSource, device_id:" << device_id;
  rtc::scoped_refptr<VideoCapturerProxy> capturer = new rtc::RefCountedObject<VideoCapturerProxy>();
  capturer->InitFromDevice(device_id, devices_);
  auto* source = new LocalVideoSource(device_id, capturer, false, Worker());
  OpenLocalVideoSource(capturer.get(), config);
  return source;
}

LocalVideoSource* VideoSourceFactory::CreateLocalVideoSource(const CaptureCapabilityItem* formats,
                                                             int count, bool is_screencast) {
  RTC_LOG(LS_INFO) << "CreateLocalVideoSource, size:" << count
                   << ", is_screencast:" << (is_screencast ? 1 : 0);
  rtc::scoped_refptr<VideoCapturerProxy> capturer = new rtc::RefCountedObject<VideoCapturerProxy>();
  capturer->InitFromCapabilities(formats, count);
  // Screen frames keep their size on the way to the published tracks.
  if (is_screencast) capturer->set_enable_video_adapter(false);
  auto* source = new LocalVideoSource(nullptr, capturer, is_screencast, Worker());
  OpenLocalVideoSource(capturer.get(), nullptr);
  return source;
}

LocalVideoSource* VideoSourceFactory::CreateLocalVideoSource(bool is_screencast) {
  RTC_LOG(LS_INFO) << "CreateLocalVideoSource, is_screencast:" << (is_screencast ? 1 : 0);
  rtc::scoped_refptr<VideoCapturerProxy> capturer = new rtc::RefCountedObject<VideoCapturerProxy>();
  capturer->InitFromCapabilities(nullptr, 0);
  auto* source = new LocalVideoSource(nullptr, capturer, is_screencast, Worker());
  OpenLocalVideoSource(capturer.get(), nullptr);
  return source;
}

int VideoSourceFactory::OpenLocalVideoSource(VideoCapturerProxy* capturer,
                                             const LocalVideoCaptureConfig* config) {
  if (!capturer) return -1;
  cricket::VideoFormat request(640, 480, 33333333, cricket::FOURCC_ANY);
  if (config) {
    request.width = config->width;
    request.height = config->height;
    request.interval = config->fps == 0 ? 100000 : 1000000000LL / config->fps;
  }
  cricket::VideoFormat best = request;
  InvokeOnWorker(Worker(), RTC_FROM_HERE_WITH_FUNCTION("OpenLocalVideoSource"),
                 [&] { capturer->GetBestCaptureFormat(request, &best); });
  InvokeOnWorker(Worker(), RTC_FROM_HERE_WITH_FUNCTION("OpenLocalVideoSource"),
                 [&] { capturer->Start(best); });
  return 0;
}

RemoteVideoSource* VideoSourceFactory::CreateRemoteVideoSource(MediaProviderImpl* provider,
                                                               const std::string& call_id,
                                                               const std::string& stream_label,
                                                               const std::string& track_label,
                                                               bool is_screencast) {
  RTC_LOG(LS_INFO) << "CreateRemoteVideoSource, video source id:" << call_id << ":"
                   << stream_label << ":" << track_label;
  if (!provider) return nullptr;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
      provider->GetVideoTrack({call_id, stream_label, track_label});
  if (!track) return nullptr;
  return new RemoteVideoSource(call_id, stream_label, track_label, track, is_screencast,
                               Worker());
}

void VideoSourceFactory::DestroyVideoSource(ProviderVideoSource* source) {
  if (!source) return;
  RTC_LOG(LS_INFO) << "DestroyVideoSource, video source id:" << source->GetSourceId();
  delete source;
}
