#include "ua/device_manager/video_source/sdk_video_source_factory.h"

#include "webrtc/rtc_base/logging.h"

#define SOURCE_FACTORY_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "KivSDKVideoSourceFactory")

SDKVideoSourceBase* KivSDKVideoSourceFactory::CreatSubSource(
    const RemoteSourceDescriptor& descriptor) {
  SOURCE_FACTORY_LOG(LS_WARNING) << "CreatSubSource source: not available yet for "
                                 << descriptor.remote_call_id << ":" << descriptor.track_label;
  return nullptr;
}

void KivSDKVideoSourceFactory::DestroySource(SDKVideoSourceBase* source) {
  if (!source) return;
  SOURCE_FACTORY_LOG(LS_INFO) << "DestroySource source:" << source
                              << ",sink_count:" << source->GetSinkCount();
  delete source;
}
