#ifndef UA_DEVICE_MANAGER_VIDEO_SOURCE_VIDEO_DATA_INPUT_PROXY_H_
#define UA_DEVICE_MANAGER_VIDEO_SOURCE_VIDEO_DATA_INPUT_PROXY_H_

#include <stdint.h>

#include <deque>
#include <memory>
#include <vector>

#include "ua/base/looper.h"
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"

// One frame the application pushes into an external video input.
struct ExternalVideoFrame {
  int32_t video_type = 0;  // a RawVideoType
  const uint8_t* data = nullptr;
  int64_t length = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rotation = 0;
  int32_t stride_y = 0;
  int32_t stride_u = 0;
  int32_t stride_v = 0;
  int64_t timestamp = 0;
  bool hand_over = false;  // the input takes ownership of `data` (new[])
};

// The external video input: DeliverFrame copies a pushed frame (or adopts
// a handed-over buffer) into a queue of three, and the task
// "InputVideoFrame" on the looper "VideoDataInputProxy" hands the oldest to
// the frame path of its source part, then frees it. The looper starts with
// the first accepted frame; destruction stops it first and frees what
// still waits, undelivered. Copies reuse the buffers of earlier frames.
class VideoDataInputProxy : public SDKVideoSourceDispense {
 public:
  static constexpr size_t kMaxQueued = 3;

  VideoDataInputProxy();
  ~VideoDataInputProxy() override;

  using SDKVideoSourceDispense::DeliverFrame;
  // 0 queued; -2 when three frames already wait (a handed-over buffer stays
  // the caller's then); -1 without data.
  int DeliverFrame(const ExternalVideoFrame& frame, int reserved);
  // Size of the last accepted frame, 0 before the first.
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  // Frames queued and not yet delivered (tests and statistics).
  size_t queued();

 private:
  struct QueuedFrame {
    ExternalVideoFrame head;
    std::vector<uint8_t> copy;                 // the frame's bytes when copied
    std::unique_ptr<const uint8_t[]> adopted;  // or the handed-over buffer
  };

  void InputVideoFrame();

  rtc::Mutex queue_mutex_;
  std::deque<QueuedFrame> queue_ RTC_GUARDED_BY(queue_mutex_);
  // Copy buffers of delivered frames, reused by the next ones.
  std::vector<std::vector<uint8_t>> spare_ RTC_GUARDED_BY(queue_mutex_);
  int32_t width_ RTC_GUARDED_BY(queue_mutex_) = 0;
  int32_t height_ RTC_GUARDED_BY(queue_mutex_) = 0;
  std::unique_ptr<Looper> looper_ RTC_GUARDED_BY(queue_mutex_);
  LooperHandle handle_;
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SOURCE_VIDEO_DATA_INPUT_PROXY_H_
