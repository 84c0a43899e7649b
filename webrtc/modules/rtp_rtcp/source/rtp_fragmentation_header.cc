/*
 * Grows the four parallel per-fragment arrays of an RTPFragmentationHeader together, so that one
 * count stays valid for all of them.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"

#include <algorithm>

namespace webrtc {
namespace {

template <typename T>
void Grow(std::unique_ptr<T[]>* array, uint16_t old_size, uint16_t new_size) {
  // The trailing parentheses zero the new elements, so entries past old_size start at 0 after the
  // copy.
  std::unique_ptr<T[]> grown(new T[new_size]());
  if (*array) std::copy(array->get(), array->get() + old_size, grown.get());
  *array = std::move(grown);
}

}  // namespace

void RTPFragmentationHeader::VerifyAndAllocateFragmentationHeader(size_t size) {
  const uint16_t new_size = static_cast<uint16_t>(size);
  if (fragmentation_count >= new_size) return;
  Grow(&fragmentation_offset, fragmentation_count, new_size);
  Grow(&fragmentation_length, fragmentation_count, new_size);
  Grow(&fragmentation_time_diff, fragmentation_count, new_size);
  Grow(&fragmentation_pl_type, fragmentation_count, new_size);
  fragmentation_count = new_size;
}

}  // namespace webrtc
