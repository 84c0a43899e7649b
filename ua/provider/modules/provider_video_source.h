#ifndef UA_PROVIDER_MODULES_PROVIDER_VIDEO_SOURCE_H_
#define UA_PROVIDER_MODULES_PROVIDER_VIDEO_SOURCE_H_

#include <stdint.h>

#include <memory>
#include <string>

class DeviceMonitor;
class ProviderVideoSink;

// What a sink asks of a source's frames: the size, two words the source
// carries without reading them (a published track's frame rate and
// bitrate) and the scale mode.
struct ProviderSinkWants {
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_framerate = 0;
  int32_t max_bitrate_bps = 0;
  int32_t scale_mode = 0;
};

// A video source of the provider as the local media sees it: a local one
// takes the application's frames (DeliverFrame) and a published track
// reads it; a remote one stands for a received track. Each sink, known by
// its address, gets frames through an adapter of its own.
class ProviderVideoSource {
 public:
  virtual ~ProviderVideoSource() = default;

  virtual std::string GetSourceId() const = 0;
  // A known sink gets the new wants only; 0.
  virtual int AddOrUpdateSink(ProviderVideoSink* sink, const ProviderSinkWants& wants) = 0;
  // 0, also for a sink never added.
  virtual int RemoveSink(ProviderVideoSink* sink) = 0;
  // Screen content: published with the detailed content hint.
  virtual bool IsScreencast() const = 0;
  // Marks the frames of sinks added from now on to pass the sinks'
  // track-label check.
  virtual void SetBypassTrackFilter() = 0;
  virtual int SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) = 0;
  // May be null.
  virtual std::shared_ptr<DeviceMonitor> GetDeviceMonitor() = 0;
  // One application frame: `strides` points at four words (the first the
  // source width). 0 delivered, -1 refused.
  virtual int DeliverFrame(const uint8_t* data, uint64_t length, int32_t width, int32_t height,
                           const int32_t* strides, int32_t video_type, int64_t capture_time_ms,
                           int32_t rotation) = 0;
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_VIDEO_SOURCE_H_
