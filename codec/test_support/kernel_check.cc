/*
 * Supplies the parts of a kernel comparison: seeded input, planes that end at an inaccessible
 * page, byte-wise comparison and a check of the x87 state. A test fills one plane, copies it to a
 * second of the same shape, runs the portable form on one and the candidate on the other, then
 * compares whole buffers rather than just the blocks. Differences are found as buffer offsets and
 * turned into block coordinates for the message. The feature-word functions at the end decide
 * which forms can run on the host.
 */
#include "codec/test_support/kernel_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <set>

#include "codec/common/cpu_features.h"

namespace wels_test {
namespace {

uint32_t ChooseSeed() {
  // Base 0 lets the variable be decimal or, with a 0x prefix, hexadecimal.
  if (const char* text = getenv("KIV_KERNEL_SEED"))
    return static_cast<uint32_t>(strtoul(text, nullptr, 0));
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint32_t>(now.tv_nsec ^ (now.tv_sec * 2654435761u));
}

std::string SeedText(uint32_t seed) {
  return "kernel check seed " + std::to_string(seed) + " (repeat with KIV_KERNEL_SEED=" +
         std::to_string(seed) + ")";
}

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

// The trace text and the state both derive from seed_, so seed_ has to stay declared before them:
// members are initialised in declaration order.
KernelRandom::KernelRandom()
    : seed_(ChooseSeed()), state_(seed_ * 0x9E3779B97F4A7C15ull + 1), trace_(__FILE__, __LINE__, SeedText(seed_)) {
  printf("%s\n", SeedText(seed_).c_str());
}

uint32_t KernelRandom::Next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

int32_t KernelRandom::Uniform(int32_t low, int32_t high) {
  // The span is computed in 64 bits so that the full int32_t range gives 2^32 instead of wrapping
  // to 0. low must not exceed high. For [-5, 5] the span is 11, and a draw of 25 gives -5 + 3 =
  // -2.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
  return static_cast<int32_t>(low + static_cast<int64_t>(Next() % span));
}

void KernelRandom::FillSamples(uint8_t* data, size_t size) {
  // Chosen once per call, so a buffer is either all extremes or all ordinary samples.
  const bool extremes = Next() % 4 == 0;
  for (size_t i = 0; i < size; ++i)
    data[i] = extremes ? ((Next() & 1) ? 255 : 0) : static_cast<uint8_t>(Next());
}

// Zeros also come from the uniform draw, so small bounds give more than zero_percent: with bound 1
// and 40 percent, about 40 + 60 / 3 = 60 percent are 0. bound has to fit int16_t.
void KernelRandom::FillCoefficients(int16_t* data, size_t size, int32_t bound, int zero_percent) {
  for (size_t i = 0; i < size; ++i)
    data[i] = Uniform(0, 99) < zero_percent ? 0 : static_cast<int16_t>(Uniform(-bound, bound));
}

void CountNonZeroOf8x8(const int16_t* coefficients, uint8_t counts[8]) {
  static constexpr int kOffset[4] = {0, 1, 4, 5};
  // Entries 2, 3, 6 and 7 belong to no block of this area and stay 0.
  memset(counts, 0, 8);
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 16; ++i)
      counts[kOffset[k]] = static_cast<uint8_t>(counts[kOffset[k]] + (coefficients[16 * k + i] != 0));
}

// Reserves everything as inaccessible, then opens only the middle pages. With 4096-byte pages and
// size 100, the mapping is 12288 bytes and data_ starts at 4096 + 4096 - 100 = 8092. The slack
// below data_ is accessible, so an underrun faults only once it has passed that slack.
GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  const size_t page = PageSize();
  const size_t usable = (size + page - 1) / page * page;
  mapping_size_ = usable + 2 * page;
  void* mapping = mmap(nullptr, mapping_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    ADD_FAILURE() << "mmap of " << mapping_size_ << " bytes failed";
    // A constructor cannot return an error, and no member would be usable without the mapping.
    abort();
  }
  mapping_ = static_cast<uint8_t*>(mapping);
  mprotect(mapping_ + page, usable, PROT_READ | PROT_WRITE);
  data_ = mapping_ + page + usable - size;
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mapping_size_); }

namespace {

int StrideOf(const PlaneShape& s) {
  return s.stride != 0 ? s.stride : s.width + 2 * s.margin;
}

// Bytes from the first byte of the lowest row to the end of the highest,
// plus room to place the origin at the requested alignment. The highest
// row's margin ends the buffer, so the guard page follows it closely.
size_t BufferSize(const PlaneShape& s) {
  const size_t rows = static_cast<size_t>(s.height + 2 * s.margin);
  const size_t pitch = static_cast<size_t>(abs(StrideOf(s)));
  // The last row counts only its own samples, not a full pitch. Width 16, height 4, margin 8,
  // stride 48 and alignment 16 give 19 * 48 + 32 + 16 = 960 bytes.
  return (rows - 1) * pitch + static_cast<size_t>(s.width + 2 * s.margin) + s.alignment;
}

}  // namespace

GuardedPlane::GuardedPlane(const PlaneShape& shape)
    : shape_(shape), stride_(StrideOf(shape)), buffer_(BufferSize(shape)) {
  const size_t pitch = static_cast<size_t>(abs(stride_));
  const size_t rows = static_cast<size_t>(shape.height + 2 * shape.margin);
  // The byte at x = -margin of the row lowest in memory.
  uint8_t* lowest = buffer_.data() + buffer_.size() - ((rows - 1) * pitch + shape.width + 2 * shape.margin);
  // Move it down until the origin has the requested alignment.
  const size_t first_row = stride_ > 0 ? static_cast<size_t>(shape.margin) : rows - 1 - shape.margin;
  // With a negative stride the block's top row lies high in memory: for height 8 and margin 4, it
  // is memory row 11 of 16 instead of row 4.
  uint8_t* origin = lowest + first_row * pitch + shape.margin;
  // The shift is at most alignment - 1 bytes, which the extra alignment bytes in BufferSize cover.
  // With alignment 16 and misalignment 3, an address that is 10 modulo 16 moves down by 7.
  const size_t remainder = (reinterpret_cast<uintptr_t>(origin) - shape.misalignment) % shape.alignment;
  origin_ = origin - remainder;
}

void GuardedPlane::FillRandom(KernelRandom& random) { random.FillSamples(buffer_.data(), buffer_.size()); }

void GuardedPlane::Fill(uint8_t value) { memset(buffer_.data(), value, buffer_.size()); }

void GuardedPlane::CopyFrom(const GuardedPlane& other) {
  memcpy(buffer_.data(), other.buffer_.data(), buffer_.size());
}

std::vector<uint8_t> GuardedPlane::Snapshot() const {
  return std::vector<uint8_t>(buffer_.data(), buffer_.data() + buffer_.size());
}

void GuardedPlane::Locate(size_t offset, int* x, int* y) const {
  const ptrdiff_t from_origin = (buffer_.data() + offset) - origin_;
  const ptrdiff_t pitch = abs(stride_);
  // Memory row r spans [r * pitch - margin, (r + 1) * pitch - margin).
  const ptrdiff_t shifted = from_origin + shape_.margin;
  // Rounds towards minus infinity, as plain division would put the bytes just below a row's start
  // into the wrong row. With stride -40 and margin 4, the byte at -363 from the origin has shifted
  // = -359 and row = -9, hence y = 9 and x = -3.
  const ptrdiff_t row = shifted >= 0 ? shifted / pitch : -((-shifted + pitch - 1) / pitch);
  *y = static_cast<int>(stride_ > 0 ? row : -row);
  *x = static_cast<int>(from_origin - row * pitch);
}

namespace {

std::string Where(const GuardedPlane& plane, size_t offset) {
  int x, y;
  plane.Locate(offset, &x, &y);
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

// Both planes need the same shape, so that an offset means the same position in each. The scan
// follows memory, so with a negative stride the first difference named is the one in the lowest
// row of the picture.
testing::AssertionResult SameWrites(const GuardedPlane& reference, const GuardedPlane& candidate,
                                    const std::vector<Rect>& tolerated) {
  const std::vector<uint8_t> want = reference.Snapshot();
  const std::vector<uint8_t> got = candidate.Snapshot();
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i])
      continue;
    int x, y;
    candidate.Locate(i, &x, &y);
    bool allowed = false;
    for (const Rect& r : tolerated)
      allowed = allowed || r.Contains(x, y);
    if (!allowed) {
      return testing::AssertionFailure() << "sample " << Where(candidate, i) << " is " << int(got[i])
                                         << ", the portable form leaves " << int(want[i]);
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult UntouchedOutside(const GuardedPlane& plane, const std::vector<uint8_t>& before,
                                          const Rect& written) {
  const std::vector<uint8_t> after = plane.Snapshot();
  for (size_t i = 0; i < after.size(); ++i) {
    int x, y;
    plane.Locate(i, &x, &y);
    if (after[i] != before[i] && !written.Contains(x, y))
      return testing::AssertionFailure() << "byte at " << Where(plane, i) << " outside the block was written";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult SameValues(const int16_t* expected, const int16_t* actual, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (expected[i] != actual[i])
      return testing::AssertionFailure() << "value " << i << " is " << actual[i] << ", expected " << expected[i];
  }
  return testing::AssertionSuccess();
}

bool X87StateClean() {
  // FNSTENV stores the environment (tag word at byte 8) and masks the
  // exceptions; FLDENV puts it back.
  uint16_t environment[14];
  __asm__ volatile("fnstenv %0\n\tfldenv %0" : "+m"(environment));
  // Each of the eight registers has two tag bits, both set when it is empty.
  return environment[4] == 0xffff;
}

testing::AssertionResult LeftX87Clean(const char* form) {
  if (X87StateClean())
    return testing::AssertionSuccess();
  // Clearing here keeps one form's leftover state from failing the next check or upsetting later
  // x87 arithmetic.
  wels::WelsClearMmxState();
  return testing::AssertionFailure() << form << " left the MMX state in use (x87 tag word not empty)";
}

uint32_t HostFeatureWord() { return wels::WelsCpuFeatureDetectWith(wels::HardwareCpuProbe(), nullptr); }

std::vector<uint32_t> PortableAndHostWords() {
  std::vector<uint32_t> words = {0};
  // Without this test a host with no features would run the portable forms twice.
  if (HostFeatureWord() != 0) words.push_back(HostFeatureWord());
  return words;
}

// Flags of 0 pass on any host. The notice is printed once per form name, however often the form is
// asked for.
bool HostRuns(const char* form, uint32_t flags) {
  if ((HostFeatureWord() & flags) == flags)
    return true;
  static std::set<std::string> reported;
  if (reported.insert(form).second)
    printf("%s: not on this processor, checked under the emulated processors of CI\n", form);
  return false;
}

}  // namespace wels_test
