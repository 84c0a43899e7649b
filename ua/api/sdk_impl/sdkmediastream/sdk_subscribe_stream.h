#ifndef UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_SUBSCRIBE_STREAM_H_
#define UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_SUBSCRIBE_STREAM_H_

#include <memory>
#include <string>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_media_stream.h"
#include "ua/device_manager/device_manager.h"
#include "ua/provider/modules/subscribe_config.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class MediaProviderImpl;

// One subscribed remote stream, named by the remote publisher's call id.
class SdkSubscribeStream : public SdkMediaStream {
 public:
  // Neither pointer is owned; `provider` may be null.
  SdkSubscribeStream(MediaProviderImpl* provider, const std::string& remote_call_id,
                     DeviceManager* device_manager = DeviceManager::GetInstance());
  // Detaches every sink, drops the remote sources and the remote render entry.
  ~SdkSubscribeStream() override;

  std::string GetStreamLabel() override;
  std::string GetVideoTrackLabel(uint32_t type) override;
  std::string GetAudioTrackLabel() override;
  uint32_t GetSsrc(const std::string& stream_label, const std::string& track_label) override;

  // Fills `config` from `request` and keeps the labels: 0, or -1 (nothing
  // changed) for the three camera tracks together or no track at all.
  int ConvertSubscribeConfig(const SdkSubscribeConfig& request, SubscribeConfig* config);
  // Registers the audio track's SSRC with the provider and makes one remote
  // video source per subscribed video track that has none yet. 0.
  int AddRemoteVideoSources();
  // Tells the provider to forget the remote call id and its SSRC.
  void ForgetRemoteCallId(const std::string& remote_call_id);

  SubscribeConfig GetSubscribeRecord();

 private:
  MediaProviderImpl* const provider_;
  DeviceManager* const device_manager_;
  // Guards the labels and the record; nothing is called under it.
  rtc::Mutex labels_mutex_;
  std::string stream_label_ RTC_GUARDED_BY(labels_mutex_);
  // In type order large, small, screen, super.
  std::string video_track_labels_[4] RTC_GUARDED_BY(labels_mutex_);
  std::string audio_track_label_ RTC_GUARDED_BY(labels_mutex_);
  const std::unique_ptr<SubscribeConfig> subscribe_record_ RTC_PT_GUARDED_BY(labels_mutex_);
};

#endif  // UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_SUBSCRIBE_STREAM_H_
