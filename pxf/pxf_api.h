#ifndef PXF_PXF_API_H_
#define PXF_PXF_API_H_

#include <stdint.h>

#include "pxf/pxf_runtime.h"

// The flat interface of the pxf filters: create, free, config and the picture
// and plane entries over opaque handles. Every entry returning a code answers
// 2 for a null handle and does nothing else; free ignores a null handle.
// Results: 0 success, 1 invalid planes, 2 null handle, 3 allocation failure.
// Picture formats: 0 I420, 1 NV12, 2 NV21.

namespace pxf {

class Ans;
class Bide;
class Cas;
class Eq;
class NrSharp;

NrSharp* pxf_nrsharp_create(int threads, float sharp_str, float nr_strength);
void pxf_nrsharp_free(NrSharp* handle);
int pxf_nrsharp_config(NrSharp* handle, int threads, float sharp_str, float nr_strength);
int pxf_nrsharp_process(NrSharp* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                        int height);
int pxf_nrsharp_process_luma(NrSharp* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
                             int width, int height);

Ans* pxf_ans_create(int nr_str, int threads, int box, float sharp_str);
void pxf_ans_free(Ans* handle);
int pxf_ans_config(Ans* handle, int nr_str, int threads, int box, float sharp_str);
int pxf_ans_process(Ans* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                    int height);
int pxf_ans_process_luma(Ans* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                         int height);

Cas* pxf_cas_create(int planes, int threads, float strength);
void pxf_cas_free(Cas* handle);
int pxf_cas_config(Cas* handle, int planes, int threads, float strength);
int pxf_cas_process(Cas* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                    int height);
// Filters with the handle's current strength.
int pxf_cas_process_luma(Cas* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                         int height);

Bide* pxf_bide_create(int planes, int threads);
void pxf_bide_free(Bide* handle);
int pxf_bide_config(Bide* handle, int planes, int threads);
int pxf_bide_process(Bide* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                     int height);
int pxf_bide_process_luma(Bide* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                          int height);
int pxf_bide_process_chroma(Bide* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                            int height);

Eq* pxf_eq_create(int threads, double gain, double offset);
void pxf_eq_free(Eq* handle);
int pxf_eq_config(Eq* handle, int threads, double gain, double offset);
int pxf_eq_process(Eq* handle, const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                   int height);
// Filters with the handle's current gain and offset.
int pxf_eq_process_luma(Eq* handle, const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                        int height);

}  // namespace pxf

#endif  // PXF_PXF_API_H_
