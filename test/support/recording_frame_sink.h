#ifndef TEST_SUPPORT_RECORDING_FRAME_SINK_H_
#define TEST_SUPPORT_RECORDING_FRAME_SINK_H_

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "test/support/i420_bytes.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"

namespace kiv_test {

// A video sink that records what each frame it got looked like (not the
// frame itself, so it pins no buffer of the sender's pool), from any
// thread, with waits for a number of frames or a condition on them.
class RecordingFrameSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  struct Record {
    int width;
    int height;
    webrtc::VideoRotation rotation;
    int64_t timestamp_us;
    int64_t ntp_time_ms;
    bool has_buffer;
    void* encoded_data;
    int64_t encoded_size;
    std::string bytes;  // yuv420p, when the frame has a buffer.
  };

  RecordingFrameSink() = default;
  RecordingFrameSink(const RecordingFrameSink&) = delete;
  RecordingFrameSink& operator=(const RecordingFrameSink&) = delete;

  void OnFrame(const webrtc::VideoFrame& frame) override {
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer = frame.video_frame_buffer();
    Record record{frame.width(),       frame.height(),        frame.rotation(),
                  frame.timestamp_us(), frame.ntp_time_ms(),  buffer != nullptr,
                  frame.encoded_data(), frame.encoded_size(), buffer ? I420Bytes(*buffer) : ""};
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
    changed_.notify_all();
  }

  std::vector<Record> records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }
  // Waits in real time until `count` frames came; false on time-out.
  bool WaitForFrames(size_t count, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return records_.size() >= count; });
  }
  // Waits in real time until `done` holds for the frames so far; false on
  // time-out.
  bool WaitUntil(const std::function<bool(const std::vector<Record>&)>& done, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return done(records_); });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Record> records_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_RECORDING_FRAME_SINK_H_
