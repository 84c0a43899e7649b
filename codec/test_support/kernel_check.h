#ifndef CODEC_TEST_SUPPORT_KERNEL_CHECK_H_
#define CODEC_TEST_SUPPORT_KERNEL_CHECK_H_

// The harness that checks every form of a kernel against its portable form:
// seeded inputs, planes inside guard pages with canary-filled margins, any
// stride, and the x87 state after each call.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace wels_test {

// Seeded generator. The seed comes from KIV_KERNEL_SEED or the clock, is
// printed when the generator is made, and is named in every failure message
// raised while it lives.
class KernelRandom {
 public:
  KernelRandom();
  KernelRandom(const KernelRandom&) = delete;
  KernelRandom& operator=(const KernelRandom&) = delete;

  uint32_t seed() const { return seed_; }
  uint32_t Next();
  // Uniform in [low, high].
  int32_t Uniform(int32_t low, int32_t high);
  // Random samples; one call in four gives only 0 and 255, the extremes
  // where 16-bit intermediates overflow first.
  void FillSamples(uint8_t* data, size_t size);
  // Coefficients in [-bound, bound]; about `zero_percent` of them 0.
  void FillCoefficients(int16_t* data, size_t size, int32_t bound, int zero_percent);

 private:
  uint32_t seed_;
  uint64_t state_;
  testing::ScopedTrace trace_;
};

// The non-zero counts of the four 4x4 blocks of an 8x8 area (64
// coefficients) at the offsets 0, 1, 4, 5 of a four-wide raster, as a
// decoder keeps them beside its coefficients.
void CountNonZeroOf8x8(const int16_t* coefficients, uint8_t counts[8]);

// Memory between two inaccessible pages; the last byte of the usable area
// abuts the upper guard page, so any read or write past it faults.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* mapping_ = nullptr;
  size_t mapping_size_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The layout of a block of samples under test.
struct PlaneShape {
  int width = 16;
  int height = 16;
  // Samples around the block on every side that the kernel may read (or, in
  // an output plane, that must keep their canaries).
  int margin = 0;
  // Signed row distance in bytes; 0 means width + 2 * margin. A negative
  // stride lays the rows out bottom-up.
  int stride = 0;
  // The top-left sample's address modulo `alignment` is `misalignment`.
  size_t alignment = 32;
  size_t misalignment = 0;
};

// A width x height block with its margin inside a guarded buffer. x and y
// count from the block's top-left sample; margins are negative and beyond.
class GuardedPlane {
 public:
  explicit GuardedPlane(const PlaneShape& shape);
  GuardedPlane(const GuardedPlane&) = delete;
  GuardedPlane& operator=(const GuardedPlane&) = delete;

  uint8_t* origin() const { return origin_; }
  int stride() const { return stride_; }
  const PlaneShape& shape() const { return shape_; }
  uint8_t* At(int x, int y) const { return origin_ + static_cast<ptrdiff_t>(y) * stride_ + x; }

  // Every byte of the buffer, including the margins and the padding.
  void FillRandom(KernelRandom& random);
  void Fill(uint8_t value);
  void CopyFrom(const GuardedPlane& other);  // same shape
  std::vector<uint8_t> Snapshot() const;

  // Position of buffer byte `offset` in block coordinates.
  void Locate(size_t offset, int* x, int* y) const;

 private:
  PlaneShape shape_;
  int stride_;
  GuardedBuffer buffer_;
  uint8_t* origin_;
};

// A rectangle in block coordinates.
struct Rect {
  int x, y, width, height;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// Success when `candidate` equals `reference` in every byte of the buffer but
// those inside `tolerated` (the extra writes a form's contract permits). The
// two planes start from the same contents; a difference outside the block is
// a form writing where the portable form does not.
testing::AssertionResult SameWrites(const GuardedPlane& reference, const GuardedPlane& candidate,
                                    const std::vector<Rect>& tolerated = {});

// Success when `plane` equals `before` (a Snapshot) outside `written`.
testing::AssertionResult UntouchedOutside(const GuardedPlane& plane, const std::vector<uint8_t>& before,
                                          const Rect& written);

// Success when a buffer of values equals another; names the first difference.
testing::AssertionResult SameValues(const int16_t* expected, const int16_t* actual, size_t count);

// True when the x87 tag word marks every register empty: no MMX state left in
// use, so x87 floating-point code after the call works.
bool X87StateClean();
// Failure naming `form` when the x87 state is not clean; clears it then.
testing::AssertionResult LeftX87Clean(const char* form);

// A form of a kernel and the feature bits its selecting flag needs.
template <typename Fn>
struct KernelForm {
  const char* name;
  uint32_t flags;  // 0: the portable form
  Fn fn;
};

// The feature word of this processor, whatever test override is set.
uint32_t HostFeatureWord();
// Word 0 (every portable form) and, when it has features, this processor's.
std::vector<uint32_t> PortableAndHostWords();
// True when the host has every bit of `flags`; otherwise prints that the form
// is left to the emulated processors of CI and returns false.
bool HostRuns(const char* form, uint32_t flags);

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_KERNEL_CHECK_H_
