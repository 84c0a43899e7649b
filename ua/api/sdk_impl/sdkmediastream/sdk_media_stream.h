#ifndef UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_MEDIA_STREAM_H_
#define UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_MEDIA_STREAM_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/device_manager/sdk_video_sink.h"
#include "ua/device_manager/sdk_video_source_base.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class DeviceMonitor;

// The sinks and sources wired to one video track type of a stream, by name.
struct SdkStreamTypeSlot {
  std::map<std::string, std::shared_ptr<SDKVideoSinkBase>> sinks;
  std::map<std::string, std::shared_ptr<SDKVideoSourceBase>> sources;
};

// One stream of the SDK (the local publish stream or one subscribed remote
// stream): its call ids and, per video track type, the sinks and sources of
// that track. Every sink of a type is attached to every source of that type,
// whichever arrives first; device monitors are stamped with the track's SSRC
// and the call ids. The tables and call ids are guarded by the stream's
// mutex. Sources are wired to sinks under it, so that a table and the
// attachments it describes change together; the provider's SSRC look-ups,
// the derived classes' label getters and the monitors' stamps run with no
// lock held, since the provider answers on its signalling thread, which may
// itself be reading this stream.
class SdkMediaStream {
 public:
  SdkMediaStream();
  SdkMediaStream(const SdkMediaStream&) = delete;
  SdkMediaStream& operator=(const SdkMediaStream&) = delete;
  virtual ~SdkMediaStream();

  virtual int SetLocalCallID(const std::string& call_id);
  virtual int SetRemoteCallID(const std::string& call_id);
  virtual std::string GetStreamLabel() = 0;
  // Empty when the stream has no such track.
  virtual std::string GetVideoTrackLabel(uint32_t type) = 0;
  virtual std::string GetAudioTrackLabel() = 0;
  // The track's SSRC, 0 when the provider has none.
  virtual uint32_t GetSsrc(const std::string& stream_label, const std::string& track_label) = 0;

  // Each returns 0, or -1 for an empty name or a type outside 0..4.
  int AddVideoSink(uint32_t type, const std::string& name,
                   const std::shared_ptr<SDKVideoSinkBase>& sink);
  // Detaches the sink from the sources of all five types.
  int RemoveVideoSink(uint32_t type, const std::string& name);
  int FindVideoSink(uint32_t type, const std::string& name,
                    std::shared_ptr<SDKVideoSinkBase>* sink);
  int AddVideoSource(uint32_t type, const std::string& name,
                     const std::shared_ptr<SDKVideoSourceBase>& source);
  // Does not detach the sinks.
  int RemoveVideoSource(uint32_t type, const std::string& name);
  // Searches every type; a match in a later type wins.
  int FindVideSource(const std::string& name, std::shared_ptr<SDKVideoSourceBase>* source);

  std::string GetLocalCallID() RTC_LOCKS_EXCLUDED(mutex_);
  std::string GetRemoteCallID() RTC_LOCKS_EXCLUDED(mutex_);
  // Gives the monitors of the camera large, camera small and screen tracks
  // the local call id and their SSRC. 0.
  int UpdateDeviceMonitor();

 protected:
  // Detaches every sink from every source of the stream, for the derived
  // destructors.
  void DetachAllSinks();

 private:
  static bool IsValidType(uint32_t type) { return type < kSdkVideoSourceTypeCount; }
  // Gives a newly wired sink's or source's monitor the track's SSRC and the
  // call ids. Asks the provider, so no lock may be held.
  void StampDeviceMonitor(uint32_t type, const std::shared_ptr<DeviceMonitor>& monitor)
      RTC_LOCKS_EXCLUDED(mutex_);
  // The monitors of the sinks and sources of one type.
  std::vector<std::shared_ptr<DeviceMonitor>> MonitorsOf(uint32_t type)
      RTC_LOCKS_EXCLUDED(mutex_);

  rtc::Mutex mutex_;
  SdkStreamTypeSlot slots_[kSdkVideoSourceTypeCount] RTC_GUARDED_BY(mutex_);
  std::string local_call_id_ RTC_GUARDED_BY(mutex_);
  std::string remote_call_id_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_MEDIA_STREAM_H_
