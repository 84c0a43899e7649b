#include "ua/device_manager/video_source/frame_geometry.h"

namespace {

// Larger frames than this are refused: it keeps every size product in range.
constexpr int32_t kMaxSide = 16384;

bool Fits(uint64_t needed, uint64_t length) { return needed <= length; }

// The bytes the frame's planes need, or false with the reason.
bool NeededBytes(const ProducedFrame& f, uint64_t* needed, const char** problem) {
  const uint64_t height = static_cast<uint64_t>(f.height);
  const uint64_t chroma_height = (height + 1) / 2;
  const int32_t chroma_width = (f.width + 1) / 2;
  switch (f.type) {
    case RawVideoType::kI420:
      if (f.strides[0] < f.width || f.strides[1] < chroma_width || f.strides[2] < chroma_width) {
        *problem = "a stride is shorter than its row";
        return false;
      }
      *needed = static_cast<uint64_t>(f.strides[0]) * height +
                static_cast<uint64_t>(f.strides[1]) * chroma_height +
                static_cast<uint64_t>(f.strides[2]) * chroma_height;
      return true;
    case RawVideoType::kNV12:
    case RawVideoType::kNV21:
      // Y, then one interleaved chroma plane right after it, both of the Y
      // stride (as the conversion reads them).
      if (f.strides[0] < 2 * chroma_width) {
        *problem = "a stride is shorter than its row";
        return false;
      }
      *needed = static_cast<uint64_t>(f.strides[0]) * (height + chroma_height);
      return true;
    case RawVideoType::kABGR:
    case RawVideoType::kBGRA:
      if (f.strides[0] < 4 * f.width) {
        *problem = "a stride is shorter than its row";
        return false;
      }
      *needed = static_cast<uint64_t>(f.strides[0]) * height;
      return true;
    case RawVideoType::kHandle:
    case RawVideoType::kHandleWithTuple:
      *needed = 8;
      return true;
    default:
      *needed = 0;
      return true;
  }
}

}  // namespace

bool MakeRawVideoFrame(const ProducedFrame& produced, RawVideoFrame* frame, const char** problem) {
  *problem = nullptr;
  if (!produced.data) {
    *problem = "no data";
    return false;
  }
  const bool sized = produced.type != RawVideoType::kHandle &&
                     produced.type != RawVideoType::kHandleWithTuple;
  if (sized && (produced.width <= 0 || produced.height <= 0 || produced.width > kMaxSide ||
                produced.height > kMaxSide)) {
    *problem = "a size outside 1..16384";
    return false;
  }
  uint64_t needed = 0;
  if (!NeededBytes(produced, &needed, problem)) return false;
  if (!Fits(needed, produced.length)) {
    *problem = "its planes do not fit in its length";
    return false;
  }
  *frame = RawVideoFrame();
  frame->data = produced.data;
  frame->data_length = produced.length;
  for (int i = 0; i < 3; ++i) frame->source_strides[i] = produced.strides[i];
  frame->type = produced.type;
  frame->width = produced.width;
  frame->height = produced.height;
  frame->timestamp_ms = produced.timestamp;
  frame->rotation = produced.rotation;
  if (produced.type == RawVideoType::kI420) {
    const uint64_t y_bytes = static_cast<uint64_t>(produced.strides[0]) * produced.height;
    const uint64_t u_bytes =
        static_cast<uint64_t>(produced.strides[1]) * ((produced.height + 1) / 2);
    frame->planes[0] = produced.data;
    frame->planes[1] = produced.data + y_bytes;
    frame->planes[2] = produced.data + y_bytes + u_bytes;
    for (int i = 0; i < 3; ++i) frame->strides[i] = produced.strides[i];
  }
  return true;
}
