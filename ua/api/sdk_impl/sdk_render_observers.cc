// The SDK core's render data observers: one proxy per video source type of a
// stream, kept in the stream's sinks under one name, that hands the
// application raw frames rotated and mirrored as asked.

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_render_ctl.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/device_manager.h"

namespace {

constexpr char kRenderDataObserverSink[] = "video_render_data_observer";

void MakeRenderDataObserverConfig(VideoRenderConfig* config, int type,
                                  const RenderWindowConfig& window) {
  config->window = window;
  config->name = GetRenderName(static_cast<uint32_t>(type));
}

// The stream's render data observer proxy of `type`, or null.
std::shared_ptr<VideoRenderDataObserverProxy> FindRenderProxy(SdkMediaStream* stream, int type) {
  std::shared_ptr<SdkVideoSink> sink;
  if (stream->FindVideoSink(static_cast<uint32_t>(type), kRenderDataObserverSink, &sink) != 0)
    return nullptr;
  return std::dynamic_pointer_cast<VideoRenderDataObserverProxy>(sink);
}

}  // namespace

std::shared_ptr<SdkMediaStream> KivSDKInterfaceImpl::FindMediaStream(const std::string& call_id) {
  if (!stream_manager_) return nullptr;
  std::shared_ptr<SdkPublishStream> publish = stream_manager_->GetPublishStream();
  if (call_id.empty() || (publish && publish->GetLocalCallID() == call_id)) return publish;
  return stream_manager_->FindSubscribeStream(call_id);
}

// No lock of the SDK core is held across a proxy or stream call: attaching or
// detaching a proxy waits for the source's frame in progress, and that frame
// may be on its way into the application's observer, which may call back in
// here. The stream's sink table is the one place that decides which proxy a
// (call id, source type) has: AddVideoSink keeps the first entry under the
// name, so a registration that lost a race re-finds the kept proxy and
// retargets that one, and at most one proxy is ever attached per key. Racing
// calls for one key take effect in the order their table changes were made;
// an unregistration whose removal comes after a registration's attach
// detaches it, one whose removal comes first leaves the later attach in
// place.
int KivSDKInterfaceImpl::RegistVideoRenderDataObserver(const std::string& call_id,
                                                       int source_type,
                                                       VideoRenderDataObserver* observer,
                                                       RenderWindowConfig window) {
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  int result = 0;
  if (std::shared_ptr<SdkMediaStream> stream = FindMediaStream(call_id)) {
    std::shared_ptr<VideoRenderDataObserverProxy> proxy =
        FindRenderProxy(stream.get(), source_type);
    if (proxy) {
      SDK_LOG(LS_INFO) << "RegistVideoRenderDataObserver --- find VideoRenderDataObserverProxy, "
                       << "type: " << call_id << ", " << source_type << ", " << observer;
    } else {
      SDK_LOG(LS_INFO) << "RegistVideoRenderDataObserver --- create "
                       << "VideoRenderDataObserverProxy, type: " << call_id << ", "
                       << source_type << ", " << observer;
      std::shared_ptr<VideoRenderDataObserverProxy> created =
          DeviceManager::GetInstance()->GetSinkManager()->CreateRenderDataObserverEntry();
      if (!created) {
        // Nothing would ever deliver a frame: say so instead of answering 0.
        result = -1;
      } else {
        created->SetSinkParameters(0, 0, 0, 1);
        created->SetObserver(call_id.c_str(), observer);
        VideoRenderConfig config;
        MakeRenderDataObserverConfig(&config, source_type, window);
        created->Init(config);
        created->Flip(window.mirror);
        stream->AddVideoSink(static_cast<uint32_t>(source_type), kRenderDataObserverSink,
                             created);
        // Another registration may have attached its proxy first: that one
        // is kept and takes this observer; ours is dropped unattached.
        proxy = FindRenderProxy(stream.get(), source_type);
        if (proxy == created) proxy = nullptr;
      }
    }
    if (proxy) {
      proxy->SetObserver(call_id.c_str(), observer);
      proxy->Flip(window.mirror);
    }
  }
  SDK_LOG(LS_INFO) << "RegistVideoRenderDataObserver---ret=" << result << ", type=" << source_type;
  return result;
}

int KivSDKInterfaceImpl::UnRegistVideoRenderDataObserver(const std::string& call_id,
                                                         int source_type) {
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  int removed = -1;
  if (std::shared_ptr<SdkMediaStream> stream = FindMediaStream(call_id)) {
    if (std::shared_ptr<VideoRenderDataObserverProxy> proxy =
            FindRenderProxy(stream.get(), source_type)) {
      proxy->ClearObserver(call_id.c_str());
    }
    removed = stream->RemoveVideoSink(static_cast<uint32_t>(source_type), kRenderDataObserverSink);
  }
  SDK_LOG(LS_INFO) << "UnRegistVideoRenderDataObserver---ret=" << removed
                   << ", type=" << source_type;
  return 0;
}

int KivSDKInterfaceImpl::UpdateVideoRenderDataObserver(const std::string& call_id,
                                                       int source_type,
                                                       const RenderWindowConfig& window) {
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  std::shared_ptr<SdkMediaStream> stream = FindMediaStream(call_id);
  std::shared_ptr<VideoRenderDataObserverProxy> proxy =
      stream ? FindRenderProxy(stream.get(), source_type) : nullptr;
  if (!proxy) return 0;
  int result = -1;
  if (window.rotation >= 0) {
    SDK_LOG_CLASS(LS_INFO, "UpdateVideoRenderDataObserver")
        << "Source type:" << source_type << ",rotation:" << window.rotation;
    result = proxy->SetRotation(window.rotation);
  }
  SDK_LOG_CLASS(LS_INFO, "UpdateVideoRenderDataObserver")
      << "Source type:" << source_type << ", flip:" << window.mirror << ",ret:" << result;
  proxy->Flip(window.mirror);
  SDK_LOG(LS_INFO) << "UpdateVideoRenderDataObserver---ret=" << result << ", type=" << source_type;
  return 0;
}
