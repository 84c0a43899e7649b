#ifndef WEBRTC_PC_VIDEOCAPTURERTRACKSOURCE_H_
#define WEBRTC_PC_VIDEOCAPTURERTRACKSOURCE_H_

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/media/base/videocommon.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// The source of a local video track over a capturer it owns. At creation
// it picks a capture format from the capturer's formats (or defaults) and
// the constraints, starts the capturer on the worker thread, and from then
// on follows the capturer's state: live while running, ended when stopped
// or failed. State changes reach the observers on the signalling thread
// (the thread that created the source), whichever thread the capturer
// reports from.
class VideoCapturerTrackSource : public VideoTrackSource,
                                 public sigslot::has_slots<> {
 public:
  // Never null; a failed start shows as the ended state.
  static rtc::scoped_refptr<VideoCapturerTrackSource> Create(
      rtc::Thread* worker_thread, std::unique_ptr<cricket::VideoCapturer> capturer,
      const MediaConstraintsInterface* constraints);
  static rtc::scoped_refptr<VideoCapturerTrackSource> Create(
      rtc::Thread* worker_thread,
      std::unique_ptr<cricket::VideoCapturer> capturer);

  bool is_screencast() const override;
  std::optional<bool> needs_denoising() const override {
    return needs_denoising_;
  }
  // The capturer's last frame size; false until it saw a frame.
  bool GetStats(Stats* stats) override;

  // The format the capturer was started with.
  const cricket::VideoFormat& capture_format() const { return format_; }

 protected:
  VideoCapturerTrackSource(rtc::Thread* worker_thread,
                           std::unique_ptr<cricket::VideoCapturer> capturer);
  // Stops the capturer on the worker thread; state changes still queued are
  // dropped and the observers are not told.
  ~VideoCapturerTrackSource() override;

 private:
  void Initialize(const MediaConstraintsInterface* constraints);
  void OnStateChange(cricket::VideoCapturer* capturer,
                     cricket::CaptureState state);

  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_thread_;
  std::unique_ptr<rtc::AsyncInvoker> invoker_;
  std::unique_ptr<cricket::VideoCapturer> capturer_;
  bool started_ = false;
  cricket::VideoFormat format_;
  std::optional<bool> needs_denoising_;
};

// The capture formats left after |constraints| (mandatory ones must hold,
// optional ones hold where they can) and the one chosen among them.
// Exposed for tests of the choice.
std::vector<cricket::VideoFormat> FilterFormatsByConstraints(
    const std::vector<cricket::VideoFormat>& formats,
    const MediaConstraintsInterface* constraints);
cricket::VideoFormat BestFormat(const std::vector<cricket::VideoFormat>& formats);

}  // namespace webrtc

#endif  // WEBRTC_PC_VIDEOCAPTURERTRACKSOURCE_H_
