#include "pxf/pxf_api.h"

#include "pxf/bide.h"
#include "pxf/cas.h"
#include "pxf/pxf_picture.h"

namespace pxf {

Cas* pxf_cas_create(int planes, int threads, float strength) { return new Cas(planes, threads, strength); }

void pxf_cas_free(Cas* handle) { delete handle; }

int pxf_cas_config(Cas* handle, int planes, int threads, float strength) {
  return handle != nullptr ? handle->config(planes, threads, strength) : kPxfNullHandle;
}

int pxf_cas_process(Cas* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                    int height) {
  return handle != nullptr ? handle->process(src, src_format, dst, dst_format, width, height) : kPxfNullHandle;
}

int pxf_cas_process_luma(Cas* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                         int height) {
  if (handle == nullptr) return kPxfNullHandle;
  return handle->process_luma(src, src_stride, dst, dst_stride, width, height, handle->strength());
}

Bide* pxf_bide_create(int planes, int threads) { return new Bide(planes, threads); }

void pxf_bide_free(Bide* handle) { delete handle; }

int pxf_bide_config(Bide* handle, int planes, int threads) {
  return handle != nullptr ? handle->config(planes, threads) : kPxfNullHandle;
}

int pxf_bide_process(Bide* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                     int height) {
  return handle != nullptr ? handle->process(src, src_format, dst, dst_format, width, height) : kPxfNullHandle;
}

int pxf_bide_process_luma(Bide* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                          int height) {
  return handle != nullptr ? handle->process_luma(src, src_stride, dst, dst_stride, width, height) : kPxfNullHandle;
}

int pxf_bide_process_chroma(Bide* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                            int height) {
  return handle != nullptr ? handle->process_chroma(src, src_stride, dst, dst_stride, width, height) : kPxfNullHandle;
}

}  // namespace pxf
