#ifndef UA_PROVIDER_MODULES_SOURCE_SINK_ADAPTERS_H_
#define UA_PROVIDER_MODULES_SOURCE_SINK_ADAPTERS_H_

#include <map>
#include <memory>

#include "ua/provider/modules/provider_video_sink.h"
#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "ua/provider/modules/video_sink_adapter.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The sinks of one provider source, each fed by an adapter of its own that
// is registered on the media engine's source (a capturer or a received
// track). Every change runs on the worker thread, which orders them; the
// frame path never takes this object's lock.
class SourceSinkAdapters {
 public:
  // `target` must outlive this object.
  SourceSinkAdapters(rtc::Thread* worker, rtc::VideoSourceInterface<webrtc::VideoFrame>* target);
  SourceSinkAdapters(const SourceSinkAdapters&) = delete;
  SourceSinkAdapters& operator=(const SourceSinkAdapters&) = delete;
  // Unregisters what is still registered.
  ~SourceSinkAdapters();

  // A new sink gets an adapter labelled with `tuple` (none when the call id
  // is empty) and `bypass`, registered on the target; a known one only its
  // new wants and `bypass`.
  void AddOrUpdate(ProviderVideoSink* sink, const ProviderSinkWants& wants,
                   const StreamTrackTuple& tuple, bool bypass);
  // False for a sink never added.
  bool Remove(ProviderVideoSink* sink);
  size_t size() const;

 private:
  rtc::Thread* const worker_;
  rtc::VideoSourceInterface<webrtc::VideoFrame>* const target_;
  mutable rtc::Mutex mutex_;
  std::map<ProviderVideoSink*, std::unique_ptr<VideoSinkAdapter>> adapters_
      RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PROVIDER_MODULES_SOURCE_SINK_ADAPTERS_H_
