/*
 * Wraps the POSIX calls on one descriptor; kInvalidPlatformFileValue marks an object that holds
 * none, which keeps moved-from objects from closing it.
 */
#include "webrtc/rtc_base/file.h"

#include <errno.h>
#include <unistd.h>

#include <utility>

namespace rtc {

File::File(File&& other) : file_(other.file_) {
  other.file_ = kInvalidPlatformFileValue;
}

File& File::operator=(File&& other) {
  // Without this test, self-assignment would close the descriptor it means to keep.
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, kInvalidPlatformFileValue);
  }
  return *this;
}

File::~File() {
  Close();
}

size_t File::Write(const uint8_t* data, size_t length) {
  size_t total_written = 0;
  while (total_written < length) {
    ssize_t written = write(file_, data + total_written, length - total_written);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    // A write may take only part: if 60 of 100 bytes go, the next round offers the 40 from offset
    // 60.
    total_written += static_cast<size_t>(written);
  }
  return total_written;
}

bool File::Seek(size_t offset) {
  return lseek(file_, static_cast<off_t>(offset), SEEK_SET) != -1;
}

bool File::Close() {
  if (!IsOpen())
    return false;
  const bool closed = close(file_) == 0;
  // Cleared even when close fails, because the system may reuse the number for another file.
  file_ = kInvalidPlatformFileValue;
  return closed;
}

}  // namespace rtc
