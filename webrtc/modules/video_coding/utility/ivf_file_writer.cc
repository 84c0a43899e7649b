/*
 * Turns encoded frames into an IVF file on an rtc::File handed in by the caller. The first frame
 * that WriteFrame can start with fixes codec, picture size and time base through
 * InitFromFirstFrame; later frames are appended as records behind the header. A running byte count
 * is checked against the limit before each record, and the frame count, known only at the end,
 * reaches the header when Close seeks back to the start.
 */
#include "webrtc/modules/video_coding/utility/ivf_file_writer.h"

#include <string.h>

#include <algorithm>
#include <optional>

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr size_t kIvfHeaderSize = 32;
constexpr size_t kFrameHeaderSize = 12;
constexpr uint32_t kCaptureTimeBase = 1000;  // Milliseconds.
constexpr uint32_t kRtpTimeBase = 90000;

// Lowest byte first whatever the host's byte order: 640 (0x280) in two bytes gives 0x80, 0x02.
// Higher bits that do not fit in `bytes` are cut off.
void PutLittleEndian(uint8_t* out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::unique_ptr<IvfFileWriter> IvfFileWriter::Wrap(rtc::File file, size_t byte_limit) {
  return std::unique_ptr<IvfFileWriter>(new IvfFileWriter(std::move(file), byte_limit));
}

IvfFileWriter::IvfFileWriter(rtc::File file, size_t byte_limit)
    : byte_limit_(byte_limit), file_(std::move(file)) {}

IvfFileWriter::~IvfFileWriter() { Close(); }

// Leaves the write position just behind the header, so it may run only before the first record or
// right before closing; in between, the next frame would overwrite earlier ones.
bool IvfFileWriter::WriteHeader() {
  if (!file_.Seek(0)) {
    RTC_LOG(LS_WARNING) << "Unable to rewind ivf output file.";
    return false;
  }
  uint8_t header[kIvfHeaderSize] = {'D', 'K', 'I', 'F'};
  PutLittleEndian(&header[4], 0, 2);  // Version.
  PutLittleEndian(&header[6], kIvfHeaderSize, 2);
  switch (codec_type_) {
    case kVideoCodecVP8:
      memcpy(&header[8], "VP80", 4);
      break;
    case kVideoCodecVP9:
      memcpy(&header[8], "VP90", 4);
      break;
    case kVideoCodecH264:
      memcpy(&header[8], "H264", 4);
      break;
    default:
      RTC_LOG(LS_ERROR) << "Unknown CODEC type: " << codec_type_;
      return false;
  }
  PutLittleEndian(&header[12], width_, 2);
  PutLittleEndian(&header[14], height_, 2);
  PutLittleEndian(&header[16], using_capture_timestamps_ ? kCaptureTimeBase : kRtpTimeBase, 4);
  PutLittleEndian(&header[20], 1, 4);  // Time base numerator.
  PutLittleEndian(&header[24], num_frames_, 4);
  PutLittleEndian(&header[28], 0, 4);  // Reserved.
  if (file_.Write(header, kIvfHeaderSize) < kIvfHeaderSize) {
    RTC_LOG(LS_ERROR) << "Unable to write IVF header for ivf output file.";
    return false;
  }
  // The rewrite on closing must not lower the total back to 32.
  bytes_written_ = std::max(bytes_written_, kIvfHeaderSize);
  return true;
}

bool IvfFileWriter::InitFromFirstFrame(const EncodedVideoImage& encoded_image,
                                       VideoCodecType codec_type) {
  // The header needs a picture size; the file waits for a frame that has one.
  if (encoded_image.encoded_width == 0 || encoded_image.encoded_height == 0) {
    RTC_LOG(LS_WARNING) << "Unable to start IVF file with a frame of size "
                        << encoded_image.encoded_width << " x " << encoded_image.encoded_height;
    return false;
  }
  width_ = static_cast<uint16_t>(encoded_image.encoded_width);
  height_ = static_cast<uint16_t>(encoded_image.encoded_height);
  // Decided by the first frame for the whole file, since the header holds a single time base: an
  // RTP timestamp of 0 selects capture times.
  using_capture_timestamps_ = encoded_image.timestamp == 0;
  codec_type_ = codec_type;
  if (!WriteHeader()) return false;
  const std::optional<const char*> name = VideoCodecTypeName(codec_type_);
  RTC_LOG(LS_WARNING) << "Created IVF file for codec data of type " << name.value_or("Unknown")
                      << " at resolution " << width_ << " x " << height_ << ", using "
                      << (using_capture_timestamps_ ? "1" : "90") << "kHz clock resolution.";
  return true;
}

bool IvfFileWriter::WriteFrame(const EncodedVideoImage& encoded_image, VideoCodecType codec_type) {
  if (!file_.IsOpen()) return false;
  // Runs before the limit check, which needs the header's 32 bytes already counted. A failed start
  // leaves num_frames_ at 0, so the next frame tries again.
  if (num_frames_ == 0 && !InitFromFirstFrame(encoded_image, codec_type)) return false;

  // A frame with both sizes 0 is not compared. A mismatch only warns: the header keeps the first
  // frame's size.
  if ((encoded_image.encoded_width > 0 || encoded_image.encoded_height > 0) &&
      (encoded_image.encoded_width != width_ || encoded_image.encoded_height != height_)) {
    RTC_LOG(LS_WARNING) << "Incomig frame has diffferent resolution then previous: (" << width_
                        << "x" << height_ << ") -> (" << encoded_image.encoded_width << "x"
                        << encoded_image.encoded_height << ")";
  }

  const int64_t timestamp = using_capture_timestamps_ ? encoded_image.capture_time_ms
                                                      : wrap_handler_.Unwrap(encoded_image.timestamp);
  if (last_timestamp_ != -1 && timestamp <= last_timestamp_) {
    RTC_LOG(LS_WARNING) << "Timestamp no increasing: " << last_timestamp_ << " -> " << timestamp;
  }
  last_timestamp_ = timestamp;

  const size_t length = encoded_image.length;
  // A record that ends exactly on the limit still fits: with a limit of 100, 32 + 12 + 56 passes
  // and one byte more closes the file.
  if (byte_limit_ != 0 && bytes_written_ + kFrameHeaderSize + length > byte_limit_) {
    RTC_LOG(LS_WARNING) << "Closing IVF file due to reaching size limit: " << byte_limit_
                        << " bytes.";
    Close();
    return false;
  }
  uint8_t frame_header[kFrameHeaderSize];
  PutLittleEndian(&frame_header[0], static_cast<uint32_t>(length), 4);
  PutLittleEndian(&frame_header[4], static_cast<uint64_t>(timestamp), 8);
  if (file_.Write(frame_header, kFrameHeaderSize) < kFrameHeaderSize ||
      file_.Write(encoded_image.buffer.get(), length) < length) {
    RTC_LOG(LS_ERROR) << "Unable to write frame to file.";
    return false;
  }
  // Counted only after both writes succeed, so a failed record does not enter the header's frame
  // count.
  bytes_written_ += kFrameHeaderSize + length;
  ++num_frames_;
  return true;
}

// A second call returns false without touching the file, so the destructor can follow an explicit
// Close or one at the byte limit.
bool IvfFileWriter::Close() {
  if (!file_.IsOpen()) return false;
  // Without frames the header is either absent or already says 0.
  if (num_frames_ > 0) WriteHeader();
  file_.Close();
  return true;
}

}  // namespace webrtc
