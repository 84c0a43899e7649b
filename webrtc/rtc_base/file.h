#ifndef WEBRTC_RTC_BASE_FILE_H_
#define WEBRTC_RTC_BASE_FILE_H_

#include <cstddef>
#include <cstdint>

#include "webrtc/rtc_base/platform_file.h"

namespace rtc {

// Owns one POSIX file descriptor and closes it on destruction. Move-only: the
// source of a move holds no file afterwards.
class File {
 public:
  File() = default;
  // Takes ownership of `file` (kInvalidPlatformFileValue: none).
  explicit File(PlatformFile file) : file_(file) {}
  File(File&& other);
  File& operator=(File&& other);
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool IsOpen() const { return file_ != kInvalidPlatformFileValue; }
  // Writes all of `data` (retrying interrupted writes); the count written is
  // short only when a write failed.
  size_t Write(const uint8_t* data, size_t length);
  // Absolute seek; true on success.
  bool Seek(size_t offset);
  // False when no file is open; else whether close succeeded. Closes anyway.
  bool Close();

 private:
  PlatformFile file_ = kInvalidPlatformFileValue;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_FILE_H_
