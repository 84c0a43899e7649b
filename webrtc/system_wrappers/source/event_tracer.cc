/*
 * Reports each category as disabled through one static zero byte.
 */
#include "webrtc/system_wrappers/include/event_tracer.h"

namespace webrtc {

const unsigned char* EventTracer::GetCategoryEnabled(const char* /*name*/) {
  static const unsigned char kDisabled = 0;
  return &kDisabled;
}

}  // namespace webrtc
