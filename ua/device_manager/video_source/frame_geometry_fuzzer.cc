// Hands DeliverFrame a frame of any type, size, strides, rotation and
// length over a buffer of exactly `length` bytes, to a source of any kind,
// target and adaptation mode, with a sink that reads every byte of the
// planes the frame record describes: a geometry that the check lets through
// but that does not fit, or a conversion or adaptation that writes or
// hands on more than its buffers hold, reads past a buffer (ASan).

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "ua/device_manager/video_source/sdk_video_source_dispense.h"

namespace {

// Reads every byte its planes' strides and rows cover.
class ReadingSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override {
    const int32_t rows = frame.height;
    const int32_t chroma_rows = (rows + 1) / 2;
    // Every converted frame is I420 by now.
    switch (frame.type) {
      case RawVideoType::kI420:
        Read(frame.planes[0], frame.strides[0], rows);
        Read(frame.planes[1], frame.strides[1], chroma_rows);
        Read(frame.planes[2], frame.strides[2], chroma_rows);
        break;
      case RawVideoType::kABGR:
      case RawVideoType::kBGRA:
        Read(frame.data, frame.source_strides[0], rows);
        break;
      case RawVideoType::kHandle:
      case RawVideoType::kHandleWithTuple:
        Read(frame.data, 8, 1);
        break;
      default:
        break;
    }
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  volatile uint8_t sum = 0;

 private:
  void Read(const uint8_t* plane, int32_t stride, int32_t rows) {
    for (int64_t i = 0; i < static_cast<int64_t>(stride) * rows; ++i) sum += plane[i];
  }
};

template <typename T>
T Take(const uint8_t** data, size_t* size) {
  T value = 0;
  const size_t n = *size < sizeof(T) ? *size : sizeof(T);
  memcpy(&value, *data, n);
  *data += n;
  *size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProducedFrame frame;
  frame.type = Take<uint8_t>(&data, &size) % 20;
  frame.width = Take<int16_t>(&data, &size);
  frame.height = Take<int16_t>(&data, &size);
  for (int32_t& stride : frame.strides) stride = Take<int16_t>(&data, &size);
  frame.rotation = Take<int16_t>(&data, &size);
  const int kind = Take<uint8_t>(&data, &size) % 3;  // camera, screen, external input
  const int32_t target_width = Take<int16_t>(&data, &size);
  const int32_t target_height = Take<int16_t>(&data, &size);
  const int32_t mode = Take<uint8_t>(&data, &size) % 7;
  // The buffer is what is left, its length exactly its size, so any read
  // past it is caught.
  std::vector<uint8_t> buffer(data, data + size);
  frame.data = buffer.empty() ? nullptr : buffer.data();
  frame.length = buffer.size();

  SDKVideoSourceDispense source(kind == 2 ? SDKVideoSourceDispense::kNoKind : kind);
  if (kind == 2) source.SetExternalInputSource(true, mode);
  source.SetTargetResolution(target_width, target_height);
  auto sink = std::make_shared<ReadingSink>();
  SinkWants wants;
  wants.frame_type = frame.type;  // a frame of that type is handed on as it is
  sink->SetWants(wants);
  source.AddVideoSink(sink);
  source.DeliverFrame(frame);
  return 0;
}
