// An application encoder's output of any bytes: every fragment must lie in
// the buffer, follow a 00 00 01 start code, and end where the next unit's
// start code begins (or at the buffer's end), in order.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "ua/provider/modules/encoded_unit_fragments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's length, so that a read past it is seen.
  const std::vector<uint8_t> bytes(data, data + size);
  webrtc::RTPFragmentationHeader fragments;
  if (!EncodedUnitFragments(bytes.data(), bytes.size(), &fragments)) return 0;
  size_t previous_end = 0;
  for (int i = 0; i < fragments.fragmentation_count; ++i) {
    const size_t offset = fragments.fragmentation_offset[i];
    const size_t length = fragments.fragmentation_length[i];
    if (offset < 3 || offset > bytes.size() || length > bytes.size() - offset) abort();
    if (bytes[offset - 1] != 1 || bytes[offset - 2] != 0 || bytes[offset - 3] != 0) abort();
    if (offset < previous_end + 3) abort();
    previous_end = offset + length;
  }
  if (previous_end != bytes.size()) abort();
  return 0;
}
