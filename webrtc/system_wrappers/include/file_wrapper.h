#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_FILE_WRAPPER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_FILE_WRAPPER_H_

#include <stdint.h>
#include <stdio.h>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/stream.h"

namespace webrtc {

// A file for the media file player and recorders. Every operation takes the
// wrapper's lock, so one wrapper may be used from several threads.
class FileWrapper : public InStream, public OutStream {
 public:
  static constexpr size_t kMaxFileNameSize = 1024;

  // A new wrapper with no file open, owned by the caller.
  static FileWrapper* Create();

  FileWrapper(const FileWrapper&) = delete;
  FileWrapper& operator=(const FileWrapper&) = delete;
  ~FileWrapper() override;

  // Opens the file for reading ("rb") or for writing, created or truncated
  // ("wb"). False for a name of kMaxFileNameSize characters or more, when a
  // file is already open, or when the file cannot be opened.
  bool OpenFile(const char* file_name, bool read_only);
  void CloseFile();

  // Bytes read, -1 with no file open.
  int Read(void* buffer, size_t length) override;
  // False for a null buffer, with no file open, or when the write would pass
  // the size limit (nothing is written then).
  bool Write(const void* buffer, size_t length) override;
  // Back to the start with the write position at 0: the seek result, -1 with
  // no file open.
  int Rewind() override;
  // The flush result, -1 with no file open.
  int Flush();
  // Limits the bytes written since opening or the last rewind; 0 = no limit.
  void SetMaxFileSize(size_t bytes);

 private:
  FileWrapper() = default;
  void CloseFileLocked();

  rtc::CriticalSection lock_;
  FILE* file_ = nullptr;
  uint64_t position_ = 0;
  uint64_t max_size_in_bytes_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_FILE_WRAPPER_H_
