#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_STREAM_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_STREAM_H_

#include <stddef.h>

namespace webrtc {

// A source of bytes for the media file readers.
class InStream {
 public:
  virtual ~InStream() = default;
  // 0 on success, -1 when the stream cannot rewind.
  virtual int Rewind() { return -1; }
  // The number of bytes read, -1 on failure.
  virtual int Read(void* buffer, size_t length) = 0;
  // The channels of the headerless PCM this stream delivers, for a stream
  // that knows its layout; 0 leaves it to the reader's rule (two in engine
  // mode 17, which stored files rely on).
  virtual size_t PcmChannels() const { return 0; }
  // A live source's buffering: how long the bytes that the last Read
  // returned had waited in the source's queues, in ms (0 for a stored file).
  virtual int QueuedMs() const { return 0; }
};

// A sink of bytes for the media file writers.
class OutStream {
 public:
  virtual ~OutStream() = default;
  // 0 on success, -1 when the stream cannot rewind.
  virtual int Rewind() { return -1; }
  // Whether every byte was written.
  virtual bool Write(const void* buffer, size_t length) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_STREAM_H_
