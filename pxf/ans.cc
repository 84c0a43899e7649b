/*
 * Runs the luma plane of a picture through a box high-pass and then an enhance kernel steered by a
 * noise and a sharpening strength, and copies the chroma unfiltered. The plane is cut into
 * overlapping horizontal slices, which are filtered in parallel, each with its own work buffer; a
 * picture too low to cut is filtered directly. Buffers are made on the first frame and kept until
 * the size, thread count or box changes. Nothing here locks this shared state, so configuring and
 * processing one object must not overlap.
 */
#include "pxf/ans.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_runtime.h"

namespace pxf {
namespace {

// NaN fails both comparisons and so counts as out of range.
bool SharpInRange(float sharp_str) { return sharp_str >= 0.0f && sharp_str <= 2.0f; }
// The cast turns a negative value into a very large one (-1 becomes 4294967295), so a single
// comparison checks both ends.
bool NoiseInRange(int nr_str) { return static_cast<unsigned>(nr_str) <= 10u; }

// The first and end rows slice d of n reads.
void SliceRows(int height, int d, int n, int* start, int* end) {
  // Inner edges reach kOverlap rows into the neighbour: 100 rows in 2 slices give 0 to 50 +
  // kOverlap and 50 - kOverlap to 100. The start cannot fall below 0, because SlicesFor keeps
  // slices at least kOverlap rows high. The products are 64-bit so that they cannot overflow.
  const int overlap = n >= 2 ? Ans::kOverlap : 0;
  *start = d == 0 ? 0 : static_cast<int>(static_cast<int64_t>(d) * height / n) - overlap;
  *end = d == n - 1 ? height : static_cast<int>(static_cast<int64_t>(d + 1) * height / n) + overlap;
}

}  // namespace

void Ans_Pal::operator()(const PalRange& range) {
  for (int d = 0; d < slices_; ++d) {
    // The range is in rows. A slice belongs to the part that holds its first row, not counting
    // overlap, so it runs once however the rows are divided. With 100 rows and 4 slices, rows 20
    // to 60 run the slices beginning at 25 and 50.
    const int begin = static_cast<int>(static_cast<int64_t>(d) * height_ / slices_);
    if (begin >= range.start && begin < range.end)
      filter_.filter_slice(src_, src_stride_, dst_, dst_stride_, width_, height_, d, slices_);
  }
}

// Strengths out of range become the defaults here, whereas config keeps the current ones. The
// portable kernels are set first and replaced as a set when the CPU has AVX2. No buffers are made
// yet, since the picture size is unknown.
Ans::Ans(int nr_str, int threads, int box, float sharp_str)
    : kernels_{ans_highpass_box7_c, ans_highpass_box5_c, ans_highpass_box3_c, ans_enhance_c},
      threads_(pxf_clamp_threads(threads)),
      sharp_str_(SharpInRange(sharp_str) ? sharp_str : kDefaultSharpStrength),
      nr_str_(NoiseInRange(nr_str) ? nr_str : kDefaultNoiseStrength),
      box_(box) {
  cpu_mask_ = get_cpumask_affinity(threads_);
  Derive();
  pxf_log(kPxfLogInfo, "Ans", 269, "init ans, ans_sharp_str = %f, ans_nr_str = %d, ans_threads = %d, ans_box = %d",
          static_cast<double>(sharp_str_), nr_str_, threads_, box_);
  if (pxf_cpu_has_avx2()) {
    kernels_ = Kernels{ans_highpass_box7_avx2, ans_highpass_box5_avx2, ans_highpass_box3_avx2, ans_enhance_avx2};
    pxf_log(kPxfLogInfo, "Ans", 282, "ans: CPU can support AVX2");
  }
}

Ans::~Ans() {
  free_buffers();
  free(src_copy_);
}

// Has to run after every change of a strength, as the kernels see only the derived values. The
// integer division gives 256 for strength 0, 51 for 4 and 23 for 10.
void Ans::Derive() {
  nr_factor_ = 256 / (nr_str_ + 1);
  ans_set_strength(&params_, sharp_str_);
}

// A picture lower than kOverlap would give 0, hence the floor of 1. The count is also bound by
// threads_, the number of work buffers, so each slice finds its own.
int Ans::SlicesFor(int height) const { return std::max(1, std::min(threads_, height / kOverlap)); }

int Ans::config(int nr_str, int threads, int box, float sharp_str) {
  if (SharpInRange(sharp_str)) sharp_str_ = sharp_str;
  if (NoiseInRange(nr_str)) nr_str_ = nr_str;
  const int clamped = pxf_clamp_threads(threads);
  // Existing buffers must be rebuilt, since the thread count sets both their number and the slice
  // height they are sized for. alloc_buffers reads threads_, so the new value is stored before
  // that call.
  if (work_bufs_ != nullptr && (clamped != threads_ || box != box_)) {
    free_buffers();
    threads_ = clamped;
    box_ = box;
    cpu_mask_ = get_cpumask_affinity(threads_);
    alloc_buffers();  // a failure leaves no buffers: the next frame allocates afresh
  } else {
    threads_ = clamped;
    box_ = box;
  }
  Derive();
  pxf_log(kPxfLogInfo, "config", 340,
          "config ans, ans_sharp_str = %f, ans_nr_str = %d, ans_threads = %d, ans_box = %d",
          static_cast<double>(sharp_str_), nr_str_, threads_, box_);
  return kPxfOk;
}

// Expects height_, pitch_ and threads_ to be set. On failure it leaves work_bufs_ null.
bool Ans::alloc_buffers() {
  const int count = threads_;
  work_bufs_ = static_cast<uint8_t**>(calloc(static_cast<size_t>(count), sizeof(uint8_t*)));
  if (work_bufs_ == nullptr) return false;
  // Set before the loop so that free_buffers can clean up after a partial failure; entries not yet
  // filled are null from calloc, which free ignores.
  buffer_count_ = count;
  const int n = SlicesFor(height_);
  int largest = 0;
  for (int d = 0; d < n; ++d) {
    int start, end;
    SliceRows(height_, d, n, &start, &end);
    largest = std::max(largest, end - start);
  }
  // Every buffer is sized for the tallest slice, overlap included. Of the 4 bytes per position, 2
  // hold the 16-bit residual; the rest, with the extra row, is left for the sums behind it.
  work_buffer_bytes_ = static_cast<int64_t>(pitch_) * (largest + 1) * 4;
  for (int d = 0; d < count; ++d) {
    work_bufs_[d] = static_cast<uint8_t*>(calloc(static_cast<size_t>(work_buffer_bytes_), 1));
    if (work_bufs_[d] == nullptr) {
      free_buffers();
      return false;
    }
  }
  return true;
}

// Counts by buffer_count_, not threads_, which may have changed since the allocation. The null
// pointer it leaves tells process_luma to set everything up again.
void Ans::free_buffers() {
  if (work_bufs_ == nullptr) return;
  for (int d = 0; d < buffer_count_; ++d) free(work_bufs_[d]);
  free(work_bufs_);
  work_bufs_ = nullptr;
  buffer_count_ = 0;
}

bool Ans::MakeCopy(int src_stride, int height, int line, const char* text) {
  free(src_copy_);
  copy_stride_ = 0;
  src_copy_ = static_cast<uint8_t*>(malloc(static_cast<size_t>(static_cast<int64_t>(src_stride) * height)));
  if (src_copy_ == nullptr) {
    // Dropping the work buffers too makes the next frame start from the allocation branch instead
    // of carrying on without a copy.
    free_buffers();
    pxf_log(kPxfLogError, "process_luma", line, "%s", text);
    return false;
  }
  copy_stride_ = src_stride;
  return true;
}

void Ans::filter_slice(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, int d,
                       int n) {
  int start, end;
  SliceRows(height, d, n, &start, &end);
  const int rows = end - start;
  const int overlap = n >= 2 ? kOverlap : 0;
  const int type = n == 1 ? kAnsSliceOnly : d == 0 ? kAnsSliceFirst : d == n - 1 ? kAnsSliceLast : kAnsSliceOnly;
  // One buffer serves both arrays: the residual comes first and the sums start right after its
  // last row. Being indexed by slice, it is shared with no other slice.
  int16_t* residual = reinterpret_cast<int16_t*>(work_bufs_[d]);
  uint16_t* hsum = reinterpret_cast<uint16_t*>(residual + static_cast<int64_t>(rows) * pitch_);
  const uint8_t* in = src + static_cast<int64_t>(start) * src_stride;
  uint8_t* out = dst + static_cast<int64_t>(start) * dst_stride;
  // Any box other than 3 or 5 selects the 7 kernel.
  const AnsHighpassKernel highpass = box_ == 3 ? kernels_.box3 : box_ == 5 ? kernels_.box5 : kernels_.box7;
  // Fills the residual that the enhance kernel then reads, so the order is fixed.
  highpass(residual, in, width, rows, hsum, pitch_, src_stride);
  kernels_.enhance(in, src_stride, out, dst_stride, residual, pitch_, width, rows, static_cast<uint16_t>(nr_factor_),
                   params_, type, overlap, box_);
}

int Ans::process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  if (pxf_check_planes(src, src_stride, dst, dst_stride, width, height) != kPxfOk) {
    pxf_log(kPxfLogError, "process_luma", 408,
            "Ans invalid input, src_y=%p, dst_y=%p, src_y_stride=%d, dst_y_stride=%d, pixel_width=%d",
            static_cast<const void*>(src), static_cast<const void*>(dst), src_stride, dst_stride, width);
    return kPxfInvalidPlanes;
  }
  if (width == 0 || height == 0) return kPxfOk;
  const int slices = SlicesFor(height);
  // In place, a single slice needs no copy because no neighbour writes rows it still has to read.
  const bool copy_needed = src == dst && slices > 1;
  if (work_bufs_ == nullptr) {
    width_ = width;
    height_ = height;
    pitch_ = PitchFor(width);
    if (!alloc_buffers()) {
      pxf_log(kPxfLogError, "process_luma", 421, "Ans alloc buffer array failed");
      return kPxfNoMemory;
    }
    if (copy_needed && !MakeCopy(src_stride, height, 428, "Ans alloc image buffer failed"))
      return kPxfNoMemory;
  } else if (width != width_ || height != height_ || (copy_needed && src_stride != copy_stride_)) {
    pxf_log(kPxfLogWarning, "process_luma", 436,
            "Ans pixel size changed, last[%dx%d, stride %d], curr[%dx%d, stride %d]", width_, height_, copy_stride_,
            width, height, src_stride);
    // The pitch follows from the width and the buffer size from pitch and height, so the old
    // buffers cannot be kept. The new values are stored before alloc_buffers reads them.
    free_buffers();
    width_ = width;
    height_ = height;
    pitch_ = PitchFor(width);
    if (!alloc_buffers()) {
      pxf_log(kPxfLogError, "process_luma", 445, "Ans alloc buffer array failed for resolution changing");
      return kPxfNoMemory;
    }
    if (copy_needed &&
        !MakeCopy(src_stride, height, 452, "Ans alloc image buffer failed for resolution changing"))
      return kPxfNoMemory;
  }
  const uint8_t* read = src;
  if (copy_needed) {
    // The slices' overlaps would read rows a neighbour already wrote. The
    // last row ends at its width: the bytes after it need not exist.
    memcpy(src_copy_, src, static_cast<size_t>(static_cast<int64_t>(height - 1) * src_stride + width));
    read = src_copy_;
  }
  if (slices == 1) {
    filter_slice(read, src_stride, dst, dst_stride, width, height, 0, 1);
    return kPxfOk;
  }
  Ans_Pal job(read, src_stride, dst, dst_stride, width, height, slices, *this);
  // The range is given in rows because Ans_Pal maps rows to slices.
  pal_parallel_run(PalRange{0, height}, job, static_cast<uint32_t>(slices), true, -1.0);
  return kPxfOk;
}

int Ans::process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height) {
  // The width is used as both strides, so the planes must be packed without padding; the chroma
  // then starts directly after the luma. If the luma fails, the chroma is not copied.
  const int result = process_luma(src, width, dst, width, width, height);
  if (result != kPxfOk) {
    pxf_log(kPxfLogError, "process", 474, "call process_luma failed, ret=[%d]", result);
    return result;
  }
  const int64_t luma = pxf_luma_size(width, height);
  pxf_copy_chroma(src + luma, width, height, src_format, dst + luma, dst_format);
  return kPxfOk;
}

}  // namespace pxf
