#ifndef WEBRTC_MEDIA_BASE_FAKEVIDEOCAPTURER_H_
#define WEBRTC_MEDIA_BASE_FAKEVIDEOCAPTURER_H_

#include <atomic>
#include <vector>

#include "webrtc/media/base/videocapturer.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The scripted capturer of tests: the formats it lists, whether it is a
// screencast, its preferred FourCCs and what its start answers are the
// test's; it records the format it was started with and the threads of its
// start and stop. DeliverFrame hands a frame to the capturer base.
class FakeVideoCapturer : public VideoCapturer {
 public:
  explicit FakeVideoCapturer(bool is_screencast = false,
                             std::vector<VideoFormat> formats = {},
                             const std::atomic<int>* pxf_params_profile =
                                 &webrtc::GetCallServerSwitches().pxf_params_profile)
      : VideoCapturer(pxf_params_profile), is_screencast_(is_screencast) {
    SetSupportedFormats(formats);
  }

  CaptureState Start(const VideoFormat& format) override {
    started_format = format;
    start_thread = rtc::Thread::Current();
    running = start_result == CS_STARTING || start_result == CS_RUNNING;
    return start_result;
  }
  bool IsScreencast() const override { return is_screencast_; }
  void Stop() override {
    stop_thread = rtc::Thread::Current();
    ++stop_count;
    running = false;
    SetCaptureState(CS_STOPPED);
  }
  bool IsRunning() override { return running; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override {
    *fourccs = preferred_fourccs;
    return !preferred_fourccs.empty();
  }

  // As the device would, from any thread.
  void ReportState(CaptureState state) { SetCaptureState(state); }
  void DeliverFrame(const webrtc::VideoFrame& frame) {
    OnFrame(frame, frame.width(), frame.height());
  }
  using VideoCapturer::AdaptFrame;
  using VideoCapturer::KeepScreencastFrameRate;

  // What Start answers.
  CaptureState start_result = CS_RUNNING;
  std::vector<uint32_t> preferred_fourccs;
  VideoFormat started_format;
  std::atomic<bool> running{false};
  std::atomic<rtc::Thread*> start_thread{nullptr};
  std::atomic<rtc::Thread*> stop_thread{nullptr};
  std::atomic<int> stop_count{0};

 private:
  const bool is_screencast_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_FAKEVIDEOCAPTURER_H_
