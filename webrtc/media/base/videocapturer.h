#ifndef WEBRTC_MEDIA_BASE_VIDEOCAPTURER_H_
#define WEBRTC_MEDIA_BASE_VIDEOCAPTURER_H_

#include <stdint.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/media/base/videoadapter.h"
#include "webrtc/media/base/videobroadcaster.h"
#include "webrtc/media/base/videocommon.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/race_checker.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timestampaligner.h"

namespace cricket {

// The base of every capturer: it picks a capture format from what the
// device offers, adapts each frame to what the sinks want (drops, centred
// crop, scale), rotates it upright when a sink asks for that, broadcasts it
// and reports its capture state. A concrete capturer starts and stops the
// device and hands each frame to OnFrame; frames of one capturer come one
// at a time (its device's frame lock), sink changes from any thread.
class VideoCapturer : public rtc::VideoSourceInterface<webrtc::VideoFrame>,
                      public sigslot::has_slots<> {
 public:
  // `pxf_params_profile` (borrowed): not 0 adapts screencasts too and caps
  // the requested frame rate (VideoAdapter).
  explicit VideoCapturer(const std::atomic<int>* pxf_params_profile =
                             &webrtc::GetCallServerSwitches().pxf_params_profile);
  VideoCapturer(const VideoCapturer&) = delete;
  VideoCapturer& operator=(const VideoCapturer&) = delete;
  ~VideoCapturer() override;

  // The supported format nearest to `desired` (smallest format distance);
  // false when none is usable. `best` may be null.
  virtual bool GetBestCaptureFormat(const VideoFormat& desired, VideoFormat* best);
  // Starts the device; the state it is in afterwards.
  virtual CaptureState Start(const VideoFormat& format) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() = 0;
  // Whether frames are turned upright before they reach the sinks.
  virtual bool apply_rotation() { return apply_rotation_.load(std::memory_order_relaxed); }
  virtual bool IsScreencast() const = 0;
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;
  // The sinks' combined wants, after every sink change.
  virtual void OnSinkWantsChanged(const rtc::VideoSinkWants& wants);
  // The device's FourCCs in order of preference; false when it has none.
  virtual bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) = 0;

  // Start's success: starting or running. Running at once makes the state
  // running.
  bool BeginCapturing(const VideoFormat& format);
  CaptureState capture_state() const;
  std::optional<VideoFormat> GetCaptureFormat() const;
  // May be empty: the user then picks from defaults of its own.
  std::vector<VideoFormat> GetSupportedFormats() const;
  // With the camera list on, formats beyond `max_format` are not offered
  // (unless that leaves none).
  void ConstrainSupportedFormats(const VideoFormat& max_format);
  void set_enable_camera_list(bool enable);
  // Off: AdaptFrame passes every frame whole (screen content keeps its
  // size). On at construction.
  void set_enable_video_adapter(bool enable) {
    enable_video_adapter_.store(enable, std::memory_order_relaxed);
  }
  bool enable_video_adapter() const {
    return enable_video_adapter_.load(std::memory_order_relaxed);
  }
  // The size of the last frame handed to OnFrame; false before the first.
  bool GetInputSize(int* width, int* height) const;
  const std::string& id() const { return id_; }
  void set_id(const std::string& id) { id_ = id; }

  // (capturer, new state) on every change, on the thread that changed it.
  sigslot::signal2<VideoCapturer*, CaptureState> SignalStateChange;

 protected:
  // Stores the state and, when it changed, emits SignalStateChange.
  void SetCaptureState(CaptureState state);
  void SetCaptureFormat(const VideoFormat* format);
  void SetSupportedFormats(const std::vector<VideoFormat>& formats);

  // Whether a frame of this size captured at `camera_time_us` goes on, and
  // at which size from which centred region. `translated_camera_time_us`
  // (may be null) gets the capture time on the system clock.
  bool AdaptFrame(int width, int height, int64_t camera_time_us, int64_t system_time_us,
                  int* out_width, int* out_height, int* crop_width, int* crop_height,
                  int* crop_x, int* crop_y, int64_t* translated_camera_time_us);
  // A screencast frame that AdaptFrame passed whole (the adapter switch on,
  // the profile switch 0) still keeps to the frame rate the sinks ask for
  // (the encoder's configured maximum): the adapter's frame-rate gate alone
  // decides, at the same `camera_time_us`. True for every other frame.
  bool KeepScreencastFrameRate(int64_t camera_time_us);
  // Turns the frame upright when the sinks want that and broadcasts it;
  // sizing is AdaptFrame's, before. Not reentrant; frames come one at a
  // time.
  void OnFrame(const webrtc::VideoFrame& frame, int orig_width, int orig_height);

 private:
  // Smaller is nearer; kUnusableDistance when `supported` cannot serve.
  int64_t GetFormatDistance(const VideoFormat& desired, const VideoFormat& supported);
  void UpdateFilteredSupportedFormatsLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Constant after construction (the id is set before frames flow).
  const std::atomic<int>* const pxf_params_profile_;
  std::string id_;

  mutable rtc::Mutex mutex_;
  CaptureState capture_state_ RTC_GUARDED_BY(mutex_) = CS_STOPPED;
  std::optional<VideoFormat> capture_format_ RTC_GUARDED_BY(mutex_);
  std::vector<VideoFormat> supported_formats_ RTC_GUARDED_BY(mutex_);
  std::optional<VideoFormat> max_format_ RTC_GUARDED_BY(mutex_);
  std::vector<VideoFormat> filtered_supported_formats_ RTC_GUARDED_BY(mutex_);
  bool enable_camera_list_ RTC_GUARDED_BY(mutex_) = false;

  rtc::VideoBroadcaster broadcaster_;
  VideoAdapter video_adapter_;
  std::atomic<bool> apply_rotation_{false};
  std::atomic<bool> enable_video_adapter_{true};

  mutable rtc::Mutex frame_stats_mutex_;
  bool input_size_valid_ RTC_GUARDED_BY(frame_stats_mutex_) = false;
  int input_width_ RTC_GUARDED_BY(frame_stats_mutex_) = 0;
  int input_height_ RTC_GUARDED_BY(frame_stats_mutex_) = 0;

  // Only on the frame path (frames come one at a time).
  rtc::RaceChecker frame_race_checker_;
  rtc::TimestampAligner timestamp_aligner_;
  webrtc::I420BufferPool rotated_buffers_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_VIDEOCAPTURER_H_
