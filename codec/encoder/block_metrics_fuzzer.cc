// Drives the block metrics, the intra costs and the texture measure at
// fuzzer blocks, strides, candidate line offsets and pitches, through the
// tables of every feature word the processor runs (with and without the
// 64-byte line bit). Nothing may read or write outside its buffers or hit
// undefined behaviour; every table must give the portable table's values.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/fuzz_input.h"
#include "codec/encoder/distortion_kernels.h"
#include "codec/encoder/texture_measure.h"

namespace {

using namespace wels;

// Rows of samples with `margin` bytes before the first and after the last,
// exactly allocated so that the address sanitizer sees any read beyond.
class Plane {
 public:
  // Reserves |pitch| bytes per row, the margin at both ends, and one extra alignment so the row
  // start can be shifted. For pitch -48, 18 rows, margin 16 and alignment 64 that is 864 + 32 + 64
  // = 960 bytes.
  Plane(FuzzInput& in, int pitch, int rows, int margin, size_t alignment, size_t offset)
      : pitch_(pitch), bytes_(static_cast<size_t>(abs(pitch)) * rows + 2 * margin + alignment) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 420 bytes at alignment 64
    // become 448.
    memory_ = static_cast<uint8_t*>(aligned_alloc(alignment, (bytes_ + alignment - 1) / alignment * alignment));
    for (size_t i = 0; i < bytes_; ++i)
      memory_[i] = in.Byte();
    // Row 0's first sample, `offset` past an aligned address.
    top_ = memory_ + margin + (pitch < 0 ? static_cast<size_t>(-pitch) * (rows - 1) : 0);
    // Moves row 0 forward by less than one alignment, which the extra bytes cover. The unsigned
    // subtraction may wrap, which is harmless because alignments here are powers of two: with
    // alignment 64, offset 5 and an address at 16 past a boundary, (5 - 16) mod 64 = 53, and 16 +
    // 53 = 69 lies 5 past the next one.
    top_ += (offset - reinterpret_cast<uintptr_t>(top_)) % alignment;
  }
  ~Plane() { free(memory_); }
  // The destructor frees memory_, so a copy would free it twice.
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;
  // With a negative pitch row 0 is the highest in memory and later rows step down, so the product
  // must be signed.
  uint8_t* Row(int y) const { return top_ + static_cast<intptr_t>(pitch_) * y; }

 private:
  int pitch_;
  size_t bytes_;
  uint8_t* memory_;
  uint8_t* top_;
};

// Aborts rather than asserts, so a mismatch stops the fuzzer in builds with NDEBUG too.
void Check(bool same) {
  if (!same)
    abort();
}

struct Size {
  int width, height;
};
// Indexed by the same block size constant as the kernel tables, so the order must match those
// constants.
const Size kSizes[BLOCK_SIZE_ALL] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {4, 4}, {8, 4}, {4, 8}};

constexpr uint32_t kMmx = CPU_FEATURE_MMX | CPU_FEATURE_MMXEX | CPU_FEATURE_SSE;
// Each level adds to the one before; the last sets every bit except the line bit, which the entry
// point adds separately.
constexpr uint32_t kLevels[] = {
    kMmx,
    kMmx | CPU_FEATURE_SSE2,
    kMmx | CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3,
    kMmx | CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3,
    kMmx | CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41,
    kMmx | CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41 | CPU_FEATURE_AVX,
    ~CPU_FEATURE_CACHE_LINE_64};

// Compares one tested table with the portable one on a single block pair of fuzzer-chosen size.
// pitch16 limits the second block's pitch to multiples of 16.
void FuzzPair(FuzzInput& in, const SDistortionKernels& portable, const SDistortionKernels& list, bool pitch16) {
  const int index = in.Byte() % BLOCK_SIZE_ALL;
  const Size size = kSizes[index];
  // The first block as the encoder keeps it: 16-byte rows; the second anywhere.
  const int stride_a = 16 * (1 + in.Byte() % 4) * (in.Byte() & 1 ? -1 : 1);
  // The two bytes beyond the width leave room for candidates one sample to either side. Rounding
  // comes before the sign: 21 becomes 32, then perhaps -32.
  int stride_b = size.width + 2 + in.Byte() % 200;
  if (pitch16)
    stride_b = (stride_b + 15) & ~15;
  if (in.Byte() & 1)
    stride_b = -stride_b;
  Plane a(in, stride_a, 16, 0, 16, 0);
  // The offset puts row 0 anywhere within a 64-byte line. The block starts at row 1, leaving a
  // spare row on both sides.
  Plane b(in, stride_b, size.height + 2, 16, 64, in.Byte() % 64);
  const uint8_t* pa = a.Row(0);
  const uint8_t* pb = b.Row(1);
  Check(list.pfBlockSad[index](pa, stride_a, pb, stride_b) == portable.pfBlockSad[index](pa, stride_a, pb, stride_b));
  Check(list.pfBlockSatd[index](pa, stride_a, pb, stride_b) == portable.pfBlockSatd[index](pa, stride_a, pb, stride_b));
  // Both start zeroed, so entries that a small block leaves unwritten still compare equal below.
  alignas(16) int32_t want[16] = {}, got[16] = {};
  portable.pfBlockSadCross[index](pa, stride_a, pb, stride_b, want);
  list.pfBlockSadCross[index](pa, stride_a, pb, stride_b, got);
  Check(memcmp(want, got, 4 * sizeof(int32_t)) == 0);
  // The portable table decides which sizes have this measure.
  if (portable.pfBlockSsdPer4x4[index] != nullptr) {
    portable.pfBlockSsdPer4x4[index](pa, stride_a, pb, stride_b, want);
    list.pfBlockSsdPer4x4[index](pa, stride_a, pb, stride_b, got);
    Check(memcmp(want, got, sizeof want) == 0);
  }
  if (index == BLOCK_16x16) {
    Check(list.pfSatd16x16Hadamard8x8(pa, stride_a, pb, stride_b) ==
          portable.pfSatd16x16Hadamard8x8(pa, stride_a, pb, stride_b));
    portable.pfSadQuarters16x16(pa, stride_a, pb, stride_b, want);
    list.pfSadQuarters16x16(pa, stride_a, pb, stride_b, got);
    Check(memcmp(want, got, 4 * sizeof(int32_t)) == 0);
  }
  // Four candidates at their own line offsets around the second block.
  Plane src(in, 16, size.height, 0, 16, 0);
  const uint8_t* c[4];
  for (const uint8_t*& candidate : c)
    candidate = pb + (in.Byte() % 3) - 1;
  portable.pfBlockSadQuad[index](src.Row(0), c[0], c[1], c[2], c[3], stride_b, want);
  list.pfBlockSadQuad[index](src.Row(0), c[0], c[1], c[2], c[3], stride_b, got);
  Check(memcmp(want, got, 4 * sizeof(int32_t)) == 0);
  // The triple form is held to the first three portable quad results, since it gets the same first
  // three candidates.
  list.pfBlockSadTriple[index](src.Row(0), c[0], c[1], c[2], stride_b, got);
  Check(memcmp(want, got, 3 * sizeof(int32_t)) == 0);
}

// Intra costs run mainly to expose bad memory accesses, and the 4x4 one must also return a
// nonnegative cost and a mode from 0 to 2. Texture variance must equal the portable value.
void FuzzIntraAndTexture(FuzzInput& in, const SDistortionKernels& list, const STextureKernels& portable_texture,
                         const STextureKernels& texture) {
  const int dec_stride = 32 + 16 * (in.Byte() % 3);
  const int enc_stride = 16 * (1 + in.Byte() % 3);
  // The extra first row and the 16-byte margin hold the neighbours above and to the left of the
  // block at row 1.
  Plane dec(in, dec_stride, 17, 16, 16, 0), enc(in, enc_stride, 16, 0, 16, 0);
  Plane dec_cr(in, dec_stride, 9, 16, 16, 0), enc_cr(in, enc_stride, 8, 0, 16, 0);
  const int32_t lambda = in.Byte(), cost = in.Byte() << 8;
  int32_t mode = 0;
  alignas(16) uint8_t buffer[256];
  if (list.pfIntraCost4x4Satd != nullptr)
    Check(list.pfIntraCost4x4Satd(dec.Row(1), dec_stride, enc.Row(0), enc_stride, buffer, &mode, cost, lambda, 0) >=
              0 &&
          mode >= 0 && mode <= 2);
  if (list.pfIntraCost16x16Satd != nullptr)
    list.pfIntraCost16x16Satd(dec.Row(1), dec_stride, enc.Row(0), enc_stride, &mode, lambda, buffer);
  if (list.pfIntraCost16x16Sad != nullptr)
    list.pfIntraCost16x16Sad(dec.Row(1), dec_stride, enc.Row(0), enc_stride, &mode, lambda, buffer);
  if (list.pfIntraCostChromaSatd != nullptr)
    list.pfIntraCostChromaSatd(dec.Row(1), dec_stride, enc.Row(0), enc_stride, &mode, lambda, buffer, dec_cr.Row(1),
                               enc_cr.Row(0));
  Check(texture.pfMbTextureVariance(enc.Row(0), enc_stride) ==
        portable_texture.pfMbTextureVariance(enc.Row(0), enc_stride));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t host = WelsCpuFeatureDetect(nullptr);
  static SDistortionKernels portable;
  static STextureKernels portable_texture;
  static std::vector<SDistortionKernels> lists;
  static std::vector<STextureKernels> textures;
  // The tables are built on the first input and reused by later ones.
  if (lists.empty()) {
    WelsInitDistortionFuncs(&portable, 0);
    WelsInitTextureFuncs(&portable_texture, 0);
    for (uint32_t level : kLevels)
      for (uint32_t line : {0u, static_cast<uint32_t>(CPU_FEATURE_CACHE_LINE_64)}) {
        SDistortionKernels list = {};
        STextureKernels texture = {};
        // Masking with the host's features keeps unsupported instructions from running; the line
        // bit is added afterwards, whatever the host reports.
        WelsInitDistortionFuncs(&list, (level & host) | line);
        WelsInitTextureFuncs(&texture, (level & host) | line);
        lists.push_back(list);
        textures.push_back(texture);
      }
  }
  FuzzInput in(data, size);
  // Odd entries have the line bit, because the inner loop above pushes the plain table first. All
  // tables draw from one input in turn, so each gets its own blocks.
  for (size_t i = 0; i < lists.size(); ++i) {
    // The line-aware SSSE3 forms take pitches that are multiples of 16.
    FuzzPair(in, portable, lists[i], (i & 1) != 0);
    FuzzIntraAndTexture(in, lists[i], portable_texture, textures[i]);
  }
  return 0;
}
