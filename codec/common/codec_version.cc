/*
 * Hands out kCodecVersion, by value or through a pointer that may be null.
 */
#include "codec/api/codec_api.h"
#include "codec/api/codec_ver.h"

namespace wels {

SCodecVersion WelsGetCodecVersion() { return kCodecVersion; }

void WelsGetCodecVersionEx(SCodecVersion* out) {
  if (out != nullptr) *out = kCodecVersion;
}

}  // namespace wels
