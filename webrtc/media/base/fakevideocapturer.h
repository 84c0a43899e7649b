#ifndef WEBRTC_MEDIA_BASE_FAKEVIDEOCAPTURER_H_
#define WEBRTC_MEDIA_BASE_FAKEVIDEOCAPTURER_H_

#include <atomic>
#include <vector>

#include "webrtc/media/base/videocapturer.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The scripted capturer of tests: the formats it lists, whether it is a
// screencast and what its start answers are the test's; it records the
// format it was started with and the threads of its start and stop.
class FakeVideoCapturer : public VideoCapturer {
 public:
  explicit FakeVideoCapturer(bool is_screencast = false,
                             std::vector<VideoFormat> formats = {})
      : is_screencast_(is_screencast) {
    SetSupportedFormats(formats);
  }

  bool IsScreencast() const override { return is_screencast_; }
  void Stop() override {
    stop_thread = rtc::Thread::Current();
    ++stop_count;
    SetCaptureState(CS_STOPPED);
  }

  // As the device would, from any thread.
  void ReportState(CaptureState state) { SetCaptureState(state); }

  // What Start answers.
  CaptureState start_result = CS_RUNNING;
  VideoFormat started_format;
  std::atomic<rtc::Thread*> start_thread{nullptr};
  std::atomic<rtc::Thread*> stop_thread{nullptr};
  std::atomic<int> stop_count{0};

 protected:
  CaptureState Start(const VideoFormat& format) override {
    started_format = format;
    start_thread = rtc::Thread::Current();
    return start_result;
  }

 private:
  const bool is_screencast_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_FAKEVIDEOCAPTURER_H_
