#include "codec/processing/video_processing.h"

namespace wels {

int32_t CreateVideoProcessInterface(IWelsVP** out, int32_t version) {
  if (out == nullptr) return -2;
  *out = nullptr;
  if (version == 0) return -2;
  return -1;  // the framework is not built yet
}

int32_t DestroyVideoProcessInterface(IWelsVP* vp, int32_t version) {
  if (version == 0) return -2;
  delete vp;
  return 0;
}

}  // namespace wels
