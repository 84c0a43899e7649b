#ifndef UA_DEVICE_MANAGER_RECORDING_VIDEO_SINK_H_
#define UA_DEVICE_MANAGER_RECORDING_VIDEO_SINK_H_

// Tests only: a sink that records a checksum of every frame it is handed,
// for the tests that push frames through a source on another thread, and
// the frame they push (even sizes).

#include <stdint.h>

#include <memory>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/device_manager/sdk_video_sink.h"
#include "ua/device_manager/video_source/sdk_video_source_base.h"
#include "ua/device_manager/video_source/video_data_input_proxy.h"

namespace kiv_test {

class RecordingVideoSink : public SdkVideoSink {
 public:
  // A new recorder attached to `source` (kept attached by the source).
  static std::shared_ptr<RecordingVideoSink> On(SDKVideoSourceBase* source) {
    auto sink = std::make_shared<RecordingVideoSink>();
    if (source) source->AddVideoSink(sink);
    return sink;
  }

  // The checksum DeliverFrame's bytes get here.
  static uint64_t Checksum(const uint8_t* data, uint64_t length) {
    uint64_t sum = 0;
    for (uint64_t i = 0; i < length; ++i) sum = sum * 31 + data[i];
    return sum;
  }

  void OnFrame(const RawVideoFrame& frame) override {
    sums_.Add(Checksum(frame.data, frame.data_length));
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }

  // Waits until `count` frames arrived (or the wait ends) and takes all
  // that did; 0 takes what has arrived by now.
  std::vector<uint64_t> Take(size_t count) {
    sums_.WaitForSize(count);
    std::vector<uint64_t> taken = sums_.All();
    sums_.Clear();
    return taken;
  }

 private:
  Recorded<uint64_t> sums_;
};

// A pushed I420 frame over `bytes`, sized for it; its first byte `first`.
inline ExternalVideoFrame PushedI420(std::vector<uint8_t>* bytes, int width, int height,
                                     uint8_t first = 0) {
  bytes->assign(static_cast<size_t>(width) * height * 3 / 2, 7);
  (*bytes)[0] = first;
  ExternalVideoFrame frame;
  frame.video_type = RawVideoType::kI420;
  frame.data = bytes->data();
  frame.length = static_cast<int64_t>(bytes->size());
  frame.width = width;
  frame.height = height;
  frame.stride_y = width;
  frame.stride_u = frame.stride_v = width / 2;
  return frame;
}

}  // namespace kiv_test

#endif  // UA_DEVICE_MANAGER_RECORDING_VIDEO_SINK_H_
