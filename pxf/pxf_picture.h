#ifndef PXF_PXF_PICTURE_H_
#define PXF_PXF_PICTURE_H_

#include <stddef.h>
#include <stdint.h>

// The whole-picture layout the filters share: one 4:2:0 buffer, the luma
// plane (stride = width) followed by the chroma in the picture's format.

namespace pxf {

constexpr int kPxfFormatI420 = 0;
constexpr int kPxfFormatNv12 = 1;
constexpr int kPxfFormatNv21 = 2;

// Results of every filter operation.
constexpr int kPxfOk = 0;
constexpr int kPxfInvalidPlanes = 1;
constexpr int kPxfNullHandle = 2;
constexpr int kPxfNoMemory = 3;

// Bytes of the luma plane, where the chroma starts.
inline int64_t pxf_luma_size(int width, int height) { return static_cast<int64_t>(width) * height; }

// Checks one plane pair: 1 for a null plane, a negative size or a stride
// below the width; 0 otherwise (zero sizes are valid and write nothing).
int pxf_check_planes(const uint8_t* src, int src_stride, const uint8_t* dst, int dst_stride, int width, int height);

// Moves or converts the chroma from src_format to dst_format; a pair of
// formats it does not know leaves the destination as it was.
void pxf_copy_chroma(const uint8_t* src_chroma, int width, int height, int src_format, uint8_t* dst_chroma, int dst_format);

// Copies height rows of width bytes unless source and destination are the
// same plane.
void pxf_copy_plane(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);

}  // namespace pxf

#endif  // PXF_PXF_PICTURE_H_
