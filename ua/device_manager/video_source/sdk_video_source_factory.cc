/*
 * Turns a descriptor into a SubscribeProxy, which it keys by the remote call id but looks up under
 * the local one, and deletes sources that the caller hands back.
 */
#include "ua/device_manager/video_source/sdk_video_source_factory.h"

#include "ua/device_manager/video_source/sub_source/sub_source_proxy.h"
#include "webrtc/rtc_base/logging.h"

#define SOURCE_FACTORY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "KivSDKVideoSourceFactory")

SDKVideoSourceBase* KivSDKVideoSourceFactory::CreatSubSource(
    const RemoteSourceDescriptor& descriptor) {
  auto* proxy = new SubscribeProxy(remote_sources_);
  VideoStreamKey key;
  key.call_id = descriptor.remote_call_id;
  key.track_label = descriptor.track_label;
  key.is_screen = descriptor.flag ? 1 : 0;
  // The key goes in before the remote source is made, because frames may arrive as soon as
  // CreateSubSource attaches the proxy, and observers are told the key's call id and track.
  proxy->SetStreamInfo(key);
  SubscribeSourceRequest request;
  request.provider = descriptor.provider;
  request.call_id = descriptor.local_call_id;
  request.remote_call_id = descriptor.remote_call_id;
  request.stream_label = descriptor.stream_label;
  request.track_label = descriptor.track_label;
  request.is_screen = key.is_screen;
  proxy->CreateSubSource(request);
  SDKVideoSourceBase* source = proxy;
  SOURCE_FACTORY_LOG(LS_INFO) << "CreatSubSource source:" << source;
  return source;
}

void KivSDKVideoSourceFactory::DestroySource(SDKVideoSourceBase* source) {
  if (!source) return;
  SOURCE_FACTORY_LOG(LS_INFO) << "DestroySource source:" << source
                              << ",sink_count:" << source->GetSinkCount();
  delete source;
}
