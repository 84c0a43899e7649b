#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOCAPTURER_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOCAPTURER_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/modules/video_capture/video_capture.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace cricket {

// The capturer over a capture module: it turns a capture format into the
// module's capability, starts and stops the module, and receives the
// module's frames, which the capturer base adapts and broadcasts. Init,
// Start and Stop run on one thread; Init comes before the first sink.
// Frames arrive on the module's frame thread.
class WebRtcVideoCapturer : public VideoCapturer,
                            public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  // FourCCs this capturer can start with, each with its module layout, in
  // order of preference.
  struct FourccType {
    uint32_t fourcc;
    webrtc::VideoType type;
  };
  static const FourccType kSupportedFourCCs[9];

  WebRtcVideoCapturer();
  WebRtcVideoCapturer(const WebRtcVideoCapturer&) = delete;
  WebRtcVideoCapturer& operator=(const WebRtcVideoCapturer&) = delete;
  ~WebRtcVideoCapturer() override;

  // Binds the module once; false (with an error log) for a second call or
  // a null module.
  bool Init(const rtc::scoped_refptr<webrtc::VideoCaptureModule>& module);

  // With no supported format near `desired`, `desired` itself in I420.
  bool GetBestCaptureFormat(const VideoFormat& desired, VideoFormat* best) override;
  CaptureState Start(const VideoFormat& capture_format) override;
  void Stop() override;
  bool IsRunning() override;
  bool IsScreencast() const override { return false; }
  void OnSinkWantsChanged(const rtc::VideoSinkWants& wants) override;
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

  // A frame of the module.
  void OnFrame(const webrtc::VideoFrame& frame) override;

 private:
  // Forgets what a start set.
  void ClearStart();

  rtc::scoped_refptr<webrtc::VideoCaptureModule> module_;
  bool started_ = false;
  // Frames since the last Start; counted on the frame thread.
  std::atomic<int> captured_frames_{0};
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOCAPTURER_H_
