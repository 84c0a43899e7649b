#ifndef WEBRTC_API_VIDEO_VIDEO_FRAME_H_
#define WEBRTC_API_VIDEO_VIDEO_FRAME_H_

#include <stdint.h>

#include "webrtc/api/video/video_frame_buffer.h"
#include "webrtc/api/video/video_rotation.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// A picture on its way between capture, encoder, decoder and renderers:
// a buffer reference with its timestamps and rotation. A frame without
// buffer carries an encoded H.264 access unit instead: its storage (an
// EncodedDataHolder on the decoding path, the capture module's caller's
// handle on the capture path), its size and its picture size. Copies share
// the buffer; the frame neither takes nor drops a reference on the encoded
// storage.
class VideoFrame {
 public:
  VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer, VideoRotation rotation,
             int64_t timestamp_us);
  VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer, uint32_t timestamp_rtp,
             int64_t render_time_ms, VideoRotation rotation);
  // A frame carrying an access unit; the creator sets its encoded size.
  VideoFrame(void* encoded_data, uint32_t timestamp_rtp, int64_t render_time_ms,
             VideoRotation rotation, int width, int height);
  VideoFrame(const VideoFrame&);
  VideoFrame(VideoFrame&&);  // Leaves `other` without buffer.
  VideoFrame& operator=(const VideoFrame&);
  VideoFrame& operator=(VideoFrame&&);
  ~VideoFrame();

  // The buffer's size, or the stored one of a frame without buffer.
  int width() const;
  int height() const;
  uint32_t size() const;
  // Null for a frame without buffer.
  rtc::scoped_refptr<VideoFrameBuffer> video_frame_buffer() const { return buffer_; }
  void set_video_frame_buffer(const rtc::scoped_refptr<VideoFrameBuffer>& buffer) {
    buffer_ = buffer;
  }

  uint32_t timestamp() const { return timestamp_rtp_; }
  void set_timestamp(uint32_t timestamp_rtp) { timestamp_rtp_ = timestamp_rtp; }
  int64_t ntp_time_ms() const { return ntp_time_ms_; }
  void set_ntp_time_ms(int64_t ntp_time_ms) { ntp_time_ms_ = ntp_time_ms; }
  int64_t timestamp_us() const { return timestamp_us_; }
  void set_timestamp_us(int64_t timestamp_us) { timestamp_us_ = timestamp_us; }
  // timestamp_us / 1000, rounded toward zero.
  int64_t render_time_ms() const { return timestamp_us_ / 1000; }
  VideoRotation rotation() const { return rotation_; }
  void set_rotation(VideoRotation rotation) { rotation_ = rotation; }

  void* encoded_data() const { return encoded_data_; }
  int64_t encoded_size() const { return encoded_size_; }
  void set_encoded_size(int64_t size) { encoded_size_ = size; }
  // Copied unchanged from the encoded image by the pass-through decoder.
  int64_t encoded_tag() const { return encoded_tag_; }
  void set_encoded_tag(int64_t tag) { encoded_tag_ = tag; }
  // When the frame's last packet arrived (ms); the decoders set it.
  int64_t receive_finish_time_ms() const { return receive_finish_time_ms_; }
  void set_receive_finish_time_ms(int64_t ms) { receive_finish_time_ms_ = ms; }

 private:
  rtc::scoped_refptr<VideoFrameBuffer> buffer_;
  int64_t encoded_size_ = 0;
  uint32_t timestamp_rtp_ = 0;
  int64_t ntp_time_ms_ = 0;
  int64_t timestamp_us_ = 0;
  VideoRotation rotation_ = kVideoRotation_0;
  void* encoded_data_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int64_t encoded_tag_ = 0;
  int64_t receive_finish_time_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_VIDEO_FRAME_H_
