/*
 * Wraps one stdio file, with lock_ guarding the handle, the write position and the size limit.
 * Reading, writing, rewinding and flushing fail while no file is open. position_ counts the bytes
 * written since opening or rewinding, and the size limit is measured against it.
 */
#include "webrtc/system_wrappers/include/file_wrapper.h"

#include <string.h>

namespace webrtc {

FileWrapper* FileWrapper::Create() {
  return new FileWrapper();
}

FileWrapper::~FileWrapper() {
  rtc::CritScope lock(&lock_);
  CloseFileLocked();
}

bool FileWrapper::OpenFile(const char* file_name, bool read_only) {
  // The length must stay below kMaxFileNameSize; strnlen stops counting there even for a longer
  // name.
  if (!file_name || strnlen(file_name, kMaxFileNameSize) >= kMaxFileNameSize)
    return false;
  rtc::CritScope lock(&lock_);
  if (file_)
    return false;
  file_ = fopen(file_name, read_only ? "rb" : "wb");
  position_ = 0;
  return file_ != nullptr;
}

void FileWrapper::CloseFile() {
  rtc::CritScope lock(&lock_);
  CloseFileLocked();
}

int FileWrapper::Read(void* buffer, size_t length) {
  rtc::CritScope lock(&lock_);
  if (!file_)
    return -1;
  return static_cast<int>(fread(buffer, 1, length, file_));
}

bool FileWrapper::Write(const void* buffer, size_t length) {
  rtc::CritScope lock(&lock_);
  if (!buffer || !file_)
    return false;
  // A limit of 0 means none. A write that would pass the limit is refused whole: with 60 of 100
  // used, 50 more fails and 40 fits.
  if (max_size_in_bytes_ > 0 && position_ + length > max_size_in_bytes_)
    return false;
  size_t written = fwrite(buffer, 1, length, file_);
  position_ += written;
  return written == length;
}

int FileWrapper::Rewind() {
  rtc::CritScope lock(&lock_);
  if (!file_)
    return -1;
  position_ = 0;
  return fseek(file_, 0, SEEK_SET);
}

int FileWrapper::Flush() {
  rtc::CritScope lock(&lock_);
  return file_ ? fflush(file_) : -1;
}

void FileWrapper::SetMaxFileSize(size_t bytes) {
  rtc::CritScope lock(&lock_);
  max_size_in_bytes_ = bytes;
}

// The caller holds lock_. Clearing file_ makes a second close do nothing.
void FileWrapper::CloseFileLocked() {
  if (file_) {
    fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace webrtc
