/*
 * Connects one remote track to the SDK's sinks. CreateSubSource obtains the remote source and
 * registers this object as its sink; each frame then goes through OnFrame to the inner source,
 * which serves observers and sinks. Sink and monitor calls go straight to the inner source, so
 * they work before a remote source exists.
 */
#include "ua/device_manager/video_source/sub_source/sub_source_proxy.h"

#include "ua/provider/modules/remote_video_source.h"
#include "ua/provider/modules/video_source_factory.h"
#include "webrtc/rtc_base/logging.h"

#define SUBSCRIBE_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "SubscribeProxy")

SubscribeProxy::SubscribeProxy(VideoSourceFactory* factory)
    : factory_(factory ? factory : VideoSourceFactory::GetInstance()),
      inner_source_(new SDKVideoSourceDispense(SDKVideoSourceDispense::kSubscriptionKind)) {}

SubscribeProxy::~SubscribeProxy() {
  // Still null when creation never succeeded, and then the factory is not called at all.
  if (remote_source_) {
    remote_source_->RemoveSink(this);
    factory_->DestroyVideoSource(remote_source_);
    remote_source_ = nullptr;
  }
  inner_source_.reset();
}

int SubscribeProxy::SetStreamInfo(const VideoStreamKey& key) {
  inner_source_->SetStreamInfo(key);
  return 0;
}

int SubscribeProxy::CreateSubSource(const SubscribeSourceRequest& request) {
  // A repeated call keeps the first track and ignores the new request, even if it names another
  // one.
  if (remote_source_) return 0;
  remote_source_ =
      factory_->CreateRemoteVideoSource(request.provider, request.call_id, request.stream_label,
                                        request.track_label, request.is_screen != 0);
  if (!remote_source_) {
    SUBSCRIBE_LOG(LS_ERROR) << "sub source create failed";
    return -1;
  }
  // Frames may come in from here on, so the inner source should already have its stream key.
  remote_source_->AddOrUpdateSink(this, request.wants);
  return 0;
}

int SubscribeProxy::AddVideoSink(const std::shared_ptr<SdkVideoSink>& sink) {
  return inner_source_->AddVideoSink(sink);
}

int SubscribeProxy::RemoveVideoSink(const std::shared_ptr<SdkVideoSink>& sink) {
  return inner_source_->RemoveVideoSink(sink);
}

int SubscribeProxy::RemoveAllVideoSink() { return inner_source_->RemoveAllVideoSink(); }

int32_t SubscribeProxy::GetSinkCount() { return inner_source_->GetSinkCount(); }

int SubscribeProxy::SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) {
  return inner_source_->SetDeviceMonitor(std::move(monitor));
}

std::shared_ptr<DeviceMonitor> SubscribeProxy::GetDeviceMonitor() {
  return inner_source_->GetDeviceMonitor();
}

int SubscribeProxy::OnFrame(const SdkVideoFrame* frame) {
  // A null frame is skipped, and the result of ForwardFrame is not passed back.
  if (frame) inner_source_->ForwardFrame(*frame);
  return 0;
}

int SubscribeProxy::OnRemoteFrame(const SdkVideoFrame* frame, const StreamTrackTuple*, bool) {
  return OnFrame(frame);
}
