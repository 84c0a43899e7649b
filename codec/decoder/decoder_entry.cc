/*
 * Creates and destroys decoder objects behind the ISVCDecoder interface and reports a fixed
 * capability record.
 */
#include <new>

#include "codec/api/codec_api.h"
#include "codec/decoder/wels_decoder.h"

namespace wels {

long WelsCreateDecoder(ISVCDecoder** out) {
  if (out == nullptr) return 1;
  *out = new (std::nothrow) CWelsDecoder();
  // The nothrow new yields null when memory runs out, so the caller gets 2 and a null *out.
  return *out != nullptr ? 0 : 2;
}

// Deleting null does nothing, so a failed create needs no special case.
void WelsDestroyDecoder(ISVCDecoder* decoder) { delete decoder; }

int WelsGetDecoderCapability(SDecoderCapability* out) {
  *out = SDecoderCapability{};
  out->iProfileIdc = 66;
  out->iProfileIop = 224;
  out->iLevelIdc = 32;
  out->iMaxMbps = 216000;
  out->iMaxFs = 5120;
  out->iMaxCpb = 20000;
  out->iMaxDpb = 20480;
  out->iMaxBr = 20000;
  out->bRedPicCap = false;
  return 0;
}

}  // namespace wels
