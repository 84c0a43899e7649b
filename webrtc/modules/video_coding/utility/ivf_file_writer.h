#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_IVF_FILE_WRITER_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_IVF_FILE_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/rtc_base/file.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

// Writes encoded VP8, VP9 or H.264 frames into an IVF file: a 32-byte file
// header written with the first frame (and rewritten with the frame count
// on closing), then a 12-byte record header and the bytes of each frame.
// Not thread-safe.
class IvfFileWriter {
 public:
  // Takes the file; a byte limit of 0 means none.
  static std::unique_ptr<IvfFileWriter> Wrap(rtc::File file, size_t byte_limit);
  // Closes the file.
  ~IvfFileWriter();
  IvfFileWriter(const IvfFileWriter&) = delete;
  IvfFileWriter& operator=(const IvfFileWriter&) = delete;

  // False (logged) when the file is closed, the frame cannot start the file,
  // a write fails, or the frame would pass the byte limit, which closes the
  // file.
  bool WriteFrame(const EncodedVideoImage& encoded_image, VideoCodecType codec_type);
  // Rewrites the header with the frame count when frames were written and
  // closes the file; false when it was not open.
  bool Close();

 private:
  IvfFileWriter(rtc::File file, size_t byte_limit);

  bool WriteHeader();
  bool InitFromFirstFrame(const EncodedVideoImage& encoded_image, VideoCodecType codec_type);

  VideoCodecType codec_type_ = kVideoCodecUnknown;
  size_t bytes_written_ = 0;
  const size_t byte_limit_;
  size_t num_frames_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  int64_t last_timestamp_ = -1;
  bool using_capture_timestamps_ = false;
  rtc::TimestampWrapAroundHandler wrap_handler_;
  rtc::File file_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_IVF_FILE_WRITER_H_
