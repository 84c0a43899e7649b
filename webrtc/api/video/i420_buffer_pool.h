#ifndef WEBRTC_API_VIDEO_I420_BUFFER_POOL_H_
#define WEBRTC_API_VIDEO_I420_BUFFER_POOL_H_

#include <stddef.h>

#include <vector>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// Hands out I420 buffers for a frame path that must not allocate once it
// runs: a buffer comes back to the pool when its last outside reference is
// dropped, and is handed out again for the same geometry. Used by one
// thread at a time (its owner's frame path).
class I420BufferPool {
 public:
  // More than this many frames in flight means a sink holds frames far
  // longer than a frame interval; the frame path then drops frames.
  static constexpr size_t kDefaultMaxBuffers = 8;

  explicit I420BufferPool(size_t max_buffers = kDefaultMaxBuffers);
  I420BufferPool(const I420BufferPool&) = delete;
  I420BufferPool& operator=(const I420BufferPool&) = delete;

  // A buffer that nobody else holds; null when every pooled buffer is held
  // elsewhere or the block cannot be allocated. Free buffers of another
  // geometry are dropped.
  rtc::scoped_refptr<I420Buffer> CreateBuffer(int width, int height, int stride_y,
                                              int stride_u, int stride_v);
  rtc::scoped_refptr<I420Buffer> CreateBuffer(int width, int height);

 private:
  const size_t max_buffers_;
  std::vector<rtc::scoped_refptr<I420Buffer>> buffers_;
};

}  // namespace webrtc

#endif  // WEBRTC_API_VIDEO_I420_BUFFER_POOL_H_
