/*
 * Recycles I420 buffers by reference count: a pooled buffer whose only reference is the pool's own
 * is free. A request first drops free buffers of another geometry, then looks for a free match,
 * and allocates only while the pool is below its limit.
 */
#include "webrtc/api/video/i420_buffer_pool.h"

#include <algorithm>

namespace webrtc {

I420BufferPool::I420BufferPool(size_t max_buffers) : max_buffers_(max_buffers) {
  buffers_.reserve(max_buffers_);
}

rtc::scoped_refptr<I420Buffer> I420BufferPool::CreateBuffer(int width, int height) {
  return CreateBuffer(width, height, width, (width + 1) / 2, (width + 1) / 2);
}

rtc::scoped_refptr<I420Buffer> I420BufferPool::CreateBuffer(int width, int height,
                                                            int stride_y, int stride_u,
                                                            int stride_v) {
  auto same_geometry = [&](const rtc::scoped_refptr<I420Buffer>& buffer) {
    return buffer->width() == width && buffer->height() == height &&
           buffer->StrideY() == stride_y && buffer->StrideU() == stride_u &&
           buffer->StrideV() == stride_v;
  };
  // A free buffer of another geometry will not be asked for again soon.
  buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(),
                                [&](const rtc::scoped_refptr<I420Buffer>& buffer) {
                                  return buffer->HasOneRef() && !same_geometry(buffer);
                                }),
                 buffers_.end());
  for (const rtc::scoped_refptr<I420Buffer>& buffer : buffers_) {
    // The returned copy raises the count to two, so the next call passes over this buffer until
    // the caller lets go.
    if (buffer->HasOneRef() && same_geometry(buffer)) return buffer;
  }
  // What is left at this point is held outside, whatever its geometry, and counts towards the
  // limit.
  if (buffers_.size() >= max_buffers_) return nullptr;
  rtc::scoped_refptr<I420Buffer> buffer =
      I420Buffer::Create(width, height, stride_y, stride_u, stride_v);
  // A failed allocation is not pooled, so it takes up no slot.
  if (!buffer->DataY()) return nullptr;
  buffers_.push_back(buffer);
  return buffer;
}

}  // namespace webrtc
