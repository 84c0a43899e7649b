#ifndef UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_MEDIA_STREAM_H_
#define UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_MEDIA_STREAM_H_

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/device_manager/sdk_video_sink.h"
#include "ua/device_manager/video_source/sdk_video_source_base.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class DeviceMonitor;

// The sinks and sources wired to one video track type of a stream, by name.
struct SdkStreamTypeSlot {
  std::map<std::string, std::shared_ptr<SdkVideoSink>> sinks;
  std::map<std::string, std::shared_ptr<SDKVideoSourceBase>> sources;
};

// One stream of the SDK (the local publish stream or one subscribed remote
// stream): its call ids and, per video track type, the sinks and sources of
// that track. Every sink of a type is attached to every source of that type,
// whichever arrives first; device monitors are stamped with the track's SSRC
// and the call ids.
//
// The tables and call ids are guarded by the stream's mutex, which is never
// held across a call into a sink, a source, the provider or a derived class:
// a source delivers frames under its own lock, and the sink it delivers to
// may call back into this stream. Each table change is made under the mutex
// together with queuing the attach and detach calls it implies; the queued
// calls are then made in order, with no lock held, by the one thread that is
// applying wiring at that moment. So:
// - an operation returns with its wiring done, unless another thread was
//   applying wiring when it was made (a device callback during another
//   operation's attach, say); that thread then carries it out before it
//   returns, and the operation does not wait for it (waiting could deadlock);
// - the sources see the attach and detach calls in the order of the table
//   changes, so once concurrent operations have finished a table and the
//   attachments it describes agree (a racing Add and Remove of one sink
//   leave it attached exactly when it is in the table).
// The stream adds no wait to a device's: the mutex is held only for table
// work, and a thread applying wiring holds nothing while a device call
// waits. A sink or source dropped from a table is released with no lock
// held; DetachAllSinks and the destructor wait until no thread is wiring.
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
                   const std::shared_ptr<SdkVideoSink>& sink);
  // Detaches the sink from the sources of all five types.
  int RemoveVideoSink(uint32_t type, const std::string& name);
  int FindVideoSink(uint32_t type, const std::string& name,
                    std::shared_ptr<SdkVideoSink>* sink);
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
  // destructors; returns once that is done.
  void DetachAllSinks();

 private:
  // One call into a source that the wiring is made of.
  struct WiringStep {
    enum Action { kAttach, kDetach, kDetachAll };
    Action action;
    std::shared_ptr<SDKVideoSourceBase> source;
    std::shared_ptr<SdkVideoSink> sink;  // null for kDetachAll
  };

  static bool IsValidType(uint32_t type) { return type < kSdkVideoSourceTypeCount; }
  // Makes the queued wiring calls in order, unless another thread is already
  // making them (it then makes these too).
  void ApplyWiring() RTC_LOCKS_EXCLUDED(mutex_);
  // Blocks until no thread is making wiring calls and none is queued.
  void AwaitWiring() RTC_LOCKS_EXCLUDED(mutex_);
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
  std::deque<WiringStep> wiring_queue_ RTC_GUARDED_BY(mutex_);
  // Whether a thread is making the queued calls.
  bool wiring_ RTC_GUARDED_BY(mutex_) = false;
  // Signalled when the queue has been emptied and no thread is wiring.
  std::condition_variable_any wiring_done_;
};

#endif  // UA_API_SDK_IMPL_SDKMEDIASTREAM_SDK_MEDIA_STREAM_H_
