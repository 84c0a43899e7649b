#ifndef UA_PROVIDER_MODULES_REMOTE_VIDEO_SOURCE_H_
#define UA_PROVIDER_MODULES_REMOTE_VIDEO_SOURCE_H_

#include <memory>
#include <string>

#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/source_sink_adapters.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// The received video track of one subscribed stream: its sinks get the
// track's frames, decoded or as access units, labelled with the stream's
// ids. Sink changes run on the worker.
class RemoteVideoSource : public ProviderVideoSource {
 public:
  RemoteVideoSource(const std::string& call_id, const std::string& stream_label,
                    const std::string& track_label,
                    rtc::scoped_refptr<webrtc::VideoTrackInterface> track, bool screencast,
                    rtc::Thread* worker);
  RemoteVideoSource(const RemoteVideoSource&) = delete;
  RemoteVideoSource& operator=(const RemoteVideoSource&) = delete;
  // Unregisters the adapters still registered from the track.
  ~RemoteVideoSource() override;

  // "call_id:stream_label:track_label".
  std::string GetSourceId() const override;
  int AddOrUpdateSink(ProviderVideoSink* sink, const ProviderSinkWants& wants) override;
  int RemoveSink(ProviderVideoSink* sink) override;
  bool IsScreencast() const override { return screencast_; }
  void SetBypassTrackFilter() override { bypass_.store(true); }
  int SetDeviceMonitor(std::shared_ptr<DeviceMonitor>) override { return 0; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  // A received track takes no application frames: -1.
  int DeliverFrame(const uint8_t* data, uint64_t length, int32_t width, int32_t height,
                   const int32_t* strides, int32_t video_type, int64_t capture_time_ms,
                   int32_t rotation) override;

  size_t sink_count() const { return sinks_.size(); }

 private:
  const StreamTrackTuple tuple_;
  const rtc::scoped_refptr<webrtc::VideoTrackInterface> track_;
  const bool screencast_;
  std::atomic<bool> bypass_{false};
  SourceSinkAdapters sinks_;
};

#endif  // UA_PROVIDER_MODULES_REMOTE_VIDEO_SOURCE_H_
