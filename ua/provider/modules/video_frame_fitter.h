#ifndef UA_PROVIDER_MODULES_VIDEO_FRAME_FITTER_H_
#define UA_PROVIDER_MODULES_VIDEO_FRAME_FITTER_H_

#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/api/video/video_frame_buffer.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// How a sink wants frames fitted to its size.
enum class FitMode : int {
  kPad = 1,          // black bars to the target's aspect, at the source's scale
  kCrop = 2,         // centred crop to the target's aspect, scaled to the target
  kStretch = 3,      // scaled whole to the target
  kFitByCrop = 4,    // scaled whole at the same aspect, else cropped and scaled
  kPadAndScale = 5,  // black bars to the target's aspect, then scaled to it
  kFitByCrop2 = 6,   // as kFitByCrop
};

// Fits I420 buffers to a target size by mode. A buffer that needs no change
// comes back as it is; new buffers come from the fitter's pools, so that a
// steady stream of one geometry allocates nothing. One thread at a time.
class VideoFrameFitter {
 public:
  VideoFrameFitter() = default;
  VideoFrameFitter(const VideoFrameFitter&) = delete;
  VideoFrameFitter& operator=(const VideoFrameFitter&) = delete;

  // `source` fitted to width x height; `source` itself for a target with a
  // zero side, an unknown mode, a padded size beyond the largest frame side
  // or no free buffer (each but the first two logged).
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> Fit(
      const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height,
      int mode);

 private:
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> Pad(
      const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height,
      bool round_to_8);
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> Crop(
      const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height);
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> Scale(
      const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height);
  rtc::scoped_refptr<webrtc::I420Buffer> NewBuffer(webrtc::I420BufferPool* pool, int width,
                                                   int height);

  webrtc::I420BufferPool padded_pool_;
  webrtc::I420BufferPool output_pool_;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_FRAME_FITTER_H_
