#ifndef UA_PROVIDER_MODULES_RING_BUFFER_IN_STREAM_H_
#define UA_PROVIDER_MODULES_RING_BUFFER_IN_STREAM_H_

#include <memory>
#include <utility>

#include "ua/provider/modules/ring_buffer.h"
#include "webrtc/system_wrappers/include/stream.h"

// Lets a voice-engine channel play a shared FIFO as a file: every read is a
// plain FIFO read, and the stream never ends.
class RingBufferInStream : public webrtc::InStream {
 public:
  explicit RingBufferInStream(std::shared_ptr<RingBuffer> fifo) : fifo_(std::move(fifo)) {}

  int Rewind() override { return 0; }
  int Read(void* buffer, size_t length) override {
    return fifo_->ReadBuffer(buffer, static_cast<int32_t>(length));
  }

 private:
  const std::shared_ptr<RingBuffer> fifo_;
};

#endif  // UA_PROVIDER_MODULES_RING_BUFFER_IN_STREAM_H_
