/*
 * Exposes the five filter classes as plain functions over pointers that callers only pass around.
 * A create function allocates a filter, config changes the settings of that same object, the
 * process functions forward pixels to it, and free destroys it. No state is kept here: everything
 * that persists between calls lives in the handle. The functions taking a handle and returning a
 * code test it for null first and otherwise return the filter's own result unchanged.
 */
#include "pxf/pxf_api.h"

#include "pxf/ans.h"
#include "pxf/bide.h"
#include "pxf/cas.h"
#include "pxf/eq.h"
#include "pxf/nrsharp.h"
#include "pxf/pxf_picture.h"

namespace pxf {

// The caller owns the returned object and must hand it to pxf_nrsharp_free once, after its last
// use.
NrSharp* pxf_nrsharp_create(int threads, float sharp_str, float nr_strength) {
  return new NrSharp(threads, sharp_str, nr_strength);
}

// The delete needs the complete class, which is why the filter's own header is included above.
// pxf_api.h only forward-declares it, and deleting an incomplete type could skip the destructor.
void pxf_nrsharp_free(NrSharp* handle) { delete handle; }

int pxf_nrsharp_config(NrSharp* handle, int threads, float sharp_str, float nr_strength) {
  // Calling a member function through a null pointer is undefined behaviour, so the test has to
  // happen here and cannot be left to the method.
  return handle != nullptr ? handle->config(threads, sharp_str, nr_strength) : kPxfNullHandle;
}

// Picture functions take a format for each side and no strides, while the luma functions take
// strides and no format.
int pxf_nrsharp_process(NrSharp* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                        int height) {
  return handle != nullptr ? handle->nrsharp_process(src, src_format, dst, dst_format, width, height)
                           : kPxfNullHandle;
}

int pxf_nrsharp_process_luma(NrSharp* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
                             int width, int height) {
  return handle != nullptr ? handle->nrsharp_process_luma(src, src_stride, dst, dst_stride, width, height)
                           : kPxfNullHandle;
}

// The strength comes before the thread count here, the reverse of pxf_nrsharp_create. Three of the
// parameters are ints, so swapped arguments would compile without complaint.
Ans* pxf_ans_create(int nr_str, int threads, int box, float sharp_str) {
  return new Ans(nr_str, threads, box, sharp_str);
}

void pxf_ans_free(Ans* handle) { delete handle; }

int pxf_ans_config(Ans* handle, int nr_str, int threads, int box, float sharp_str) {
  return handle != nullptr ? handle->config(nr_str, threads, box, sharp_str) : kPxfNullHandle;
}

int pxf_ans_process(Ans* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                    int height) {
  return handle != nullptr ? handle->process(src, src_format, dst, dst_format, width, height) : kPxfNullHandle;
}

int pxf_ans_process_luma(Ans* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                         int height) {
  return handle != nullptr ? handle->process_luma(src, src_stride, dst, dst_stride, width, height) : kPxfNullHandle;
}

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
  // The null test must precede the next statement, which reads the strength from the handle while
  // building its arguments.
  if (handle == nullptr) return kPxfNullHandle;
  // Cas takes the strength as an argument of its luma method, so the value in force at this call
  // is fetched from the handle and passed back in.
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

// Bide is the one filter here with separate luma and chroma plane functions. Both share a
// signature, so a call to the wrong one compiles.
int pxf_bide_process_luma(Bide* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                          int height) {
  return handle != nullptr ? handle->process_luma(src, src_stride, dst, dst_stride, width, height) : kPxfNullHandle;
}

int pxf_bide_process_chroma(Bide* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                            int height) {
  return handle != nullptr ? handle->process_chroma(src, src_stride, dst, dst_stride, width, height) : kPxfNullHandle;
}

// Gain and offset are doubles, unlike the float strengths of the other filters.
Eq* pxf_eq_create(int threads, double gain, double offset) { return new Eq(threads, gain, offset); }

void pxf_eq_free(Eq* handle) { delete handle; }

int pxf_eq_config(Eq* handle, int threads, double gain, double offset) {
  return handle != nullptr ? handle->config(threads, gain, offset) : kPxfNullHandle;
}

int pxf_eq_process(Eq* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                   int height) {
  return handle != nullptr ? handle->process(src, src_format, dst, dst_format, width, height) : kPxfNullHandle;
}

int pxf_eq_process_luma(Eq* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                        int height) {
  return handle != nullptr ? handle->process_luma(src, src_stride, dst, dst_stride, width, height) : kPxfNullHandle;
}

}  // namespace pxf
