// Drives the flat interface with any filter, size, stride, format, mask,
// strength and aliasing, on planes that end at a guard page.

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "pxf/ans.h"
#include "pxf/bide.h"
#include "pxf/cas.h"
#include "pxf/eq.h"
#include "pxf/nrsharp.h"
#include "pxf/pxf_api.h"
#include "pxf/pxf_cpu.h"

namespace {

// Hands out the fuzz data one byte at a time. Once the data runs out it keeps answering 0, so even
// an empty input yields a full set of parameters.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  // Reinterprets the byte as signed, giving -128 to 127: 0xff becomes -1. This is how zero and
  // negative sizes and strides are reached.
  int Small() { return static_cast<int8_t>(Byte()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// `size` bytes whose last one sits right before an inaccessible page.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the size up to whole pages and adds one for the guard. With 4096-byte pages, 1 and
    // 4096 bytes both map 8192, and 4097 bytes map 12288.
    mapped_ = (size + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // With all access removed from the last page, touching the byte at data() + size faults at
    // once.
    mprotect(base_ + mapped_ - page, page, PROT_NONE);
    // Pushes the data against the guard page, so its alignment follows from the size: 1 byte on
    // 4096-byte pages starts at offset 4095.
    data_ = base_ + mapped_ - page - size;
  }
  ~GuardedBuffer() { munmap(base_, mapped_); }
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  size_t mapped_;
  uint8_t* base_;
  uint8_t* data_;
};

// The processor with SSE4.1 or AVX2 hidden on request, so that every kernel
// form is reached on a host that has them.
class MaskedCpu : public pxf::PxfCpuLayer {
 public:
  MaskedCpu(bool hide_sse41, bool hide_avx2) : hide_sse41_(hide_sse41), hide_avx2_(hide_avx2) {}
  void CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const override {
    pxf::pxf_hardware_cpu().CpuId(leaf, subleaf, regs);
    // Bit 19 of ECX in leaf 1 announces SSE4.1. Bits are only cleared, never set, so a kernel the
    // host cannot run is not selected by this mask.
    if (leaf == 1 && hide_sse41_) regs[2] &= ~(1u << 19);
    // Bit 5 of EBX in leaf 7 announces AVX2. Clearing it also hides AVX-512, because pxf_probe_cpu
    // looks for that only after finding AVX2.
    if (leaf == 7 && hide_avx2_) regs[1] &= ~(1u << 5);
  }
  uint64_t Xcr0() const override { return pxf::pxf_hardware_cpu().Xcr0(); }

 private:
  bool hide_sse41_;
  bool hide_avx2_;
};

// The exact extent of a plane: the last row ends at its width.
size_t PlaneBytes(int stride, int width, int height) {
  // Sizes that describe no real plane still get one byte, so the filter receives a valid pointer
  // along with the bad dimensions.
  if (width <= 0 || height <= 0 || stride < width) return 1;
  // Stride 10, width 8 and height 3 give 2 * 10 + 8 = 28 bytes, not 30, so touching the padding
  // after the last row hits the guard.
  return static_cast<size_t>(height - 1) * stride + width;
}

size_t PictureBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  // Multiplies before dividing, so odd sizes round down once at the end: 4x4 gives 24 bytes and
  // 3x3 gives 27 / 2 = 13.
  return static_cast<size_t>(width) * height * 3 / 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // The low four bits pick the entry, 0x10 and 0x20 hide SSE4.1 and AVX2, 0x40 filters in place,
  // and 0x80 asks for a config call in the filters other than Bide.
  const uint8_t choice = in.Byte();
  const MaskedCpu cpu((choice & 0x10) != 0, (choice & 0x20) != 0);
  // Declared after cpu, so it is destroyed first and the global layer pointer never outlives the
  // object it points to.
  pxf::ScopedPxfCpuForTesting masked(&cpu, -1);
  const bool in_place = (choice & 0x40) != 0;
  const int entry = choice & 0x0f;
  const int width = in.Small();
  const int height = in.Small();
  const int src_stride = width + in.Small();
  // In place both sides are the same buffer, so they must share the stride that buffer is sized
  // for.
  const int dst_stride = in_place ? src_stride : width + in.Small();
  // Yields -1 to 3: the three valid formats plus one invalid value on either side.
  const int src_format = in.Byte() % 5 - 1;
  const int dst_format = in.Byte() % 5 - 1;
  const int planes = in.Small();
  const int threads = in.Byte() % 5;
  float strength = 0;
  // Braced initializers are evaluated left to right, so the byte order is fixed and an input
  // replays identically.
  const uint8_t raw[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  // Copies the raw bit pattern, so NaN, infinities and negative values are all possible strengths.
  memcpy(&strength, raw, sizeof(strength));

  // Bide's three entries, then each other filter's picture and luma entries.
  const bool picture = entry < 6 ? entry % 3 == 0 : entry % 2 == 0;
  // Entries 6 and 7 give filter 1, 8 and 9 give 2, 10 and 11 give 3, 12 and 13 give 4. Entries 14
  // and 15 wrap round to filter 1.
  const int filter = entry < 6 ? 0 : 1 + (entry - 6) / 2 % 4;
  GuardedBuffer src(picture ? PictureBytes(width, height) : PlaneBytes(src_stride, width, height));
  GuardedBuffer dst(picture ? PictureBytes(width, height) : PlaneBytes(dst_stride, width, height));
  // Values read further down come after the pixels in the input, so they are 0 when the data ends
  // within the picture.
  for (size_t i = 0; i < src.size(); ++i) src.data()[i] = in.Byte();
  uint8_t* target = in_place ? src.data() : dst.data();

  if (entry < 6) {
    pxf::Bide* bide = pxf::pxf_bide_create(planes, threads);
    pxf::pxf_bide_config(bide, in.Small(), threads);
    if (picture)
      pxf::pxf_bide_process(bide, src.data(), src_format, target, dst_format, width, height);
    else if (entry % 3 == 1)
      pxf::pxf_bide_process_luma(bide, src.data(), src_stride, target, dst_stride, width, height);
    else
      pxf::pxf_bide_process_chroma(bide, src.data(), src_stride, target, dst_stride, width, height);
    pxf::pxf_bide_free(bide);
  } else if (filter == 1) {
    pxf::Cas* cas = pxf::pxf_cas_create(planes, threads, strength);
    // Negating the strength lets one handle see both signs.
    if (choice & 0x80) pxf::pxf_cas_config(cas, planes, threads, -strength);
    // The second run reuses the handle with whatever state the first left in it. In place, it also
    // filters the first run's output.
    for (int run = 0; run < 2; ++run) {
      if (picture)
        pxf::pxf_cas_process(cas, src.data(), src_format, target, dst_format, width, height);
      else
        pxf::pxf_cas_process_luma(cas, src.data(), src_stride, target, dst_stride, width, height);
    }
    pxf::pxf_cas_free(cas);
  } else if (filter == 2) {
    pxf::Ans* ans = pxf::pxf_ans_create(planes, threads, in.Byte() % 9, strength);
    if (choice & 0x80) pxf::pxf_ans_config(ans, in.Small(), in.Byte() % 5, in.Byte() % 9, -strength);
    for (int run = 0; run < 2; ++run) {
      if (picture)
        pxf::pxf_ans_process(ans, src.data(), src_format, target, dst_format, width, height);
      else
        pxf::pxf_ans_process_luma(ans, src.data(), src_stride, target, dst_stride, width, height);
    }
    pxf::pxf_ans_free(ans);
  } else if (filter == 3) {
    // The offset ranges from -1.28 to 1.27.
    pxf::Eq* eq = pxf::pxf_eq_create(threads, strength, in.Small() / 100.0);
    if (choice & 0x80) pxf::pxf_eq_config(eq, threads, -strength, in.Small() / 100.0);
    if (picture)
      pxf::pxf_eq_process(eq, src.data(), src_format, target, dst_format, width, height);
    else
      pxf::pxf_eq_process_luma(eq, src.data(), src_stride, target, dst_stride, width, height);
    pxf::pxf_eq_free(eq);
  } else {
    pxf::NrSharp* nrsharp = pxf::pxf_nrsharp_create(threads, strength, in.Small() / 20.0f);
    if (choice & 0x80) pxf::pxf_nrsharp_config(nrsharp, in.Byte() % 5, -strength, in.Small() / 20.0f);
    for (int run = 0; run < 2; ++run) {
      if (picture)
        pxf::pxf_nrsharp_process(nrsharp, src.data(), src_format, target, dst_format, width, height);
      else
        pxf::pxf_nrsharp_process_luma(nrsharp, src.data(), src_stride, target, dst_stride, width, height);
    }
    pxf::pxf_nrsharp_free(nrsharp);
  }
  // Result codes are ignored on purpose of the setup: a run fails by crashing, and libFuzzer
  // expects 0 otherwise.
  return 0;
}
