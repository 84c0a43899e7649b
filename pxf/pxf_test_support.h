#ifndef PXF_PXF_TEST_SUPPORT_H_
#define PXF_PXF_TEST_SUPPORT_H_

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_runtime.h"
#include "webrtc/rtc_base/mutex.h"

namespace pxf {

// Smooth areas, edges and noise: a gradient with a random disturbance, rows
// of `width` bytes.
inline std::vector<uint8_t> PxfTestPicture(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 255);
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bytes[y * width + x] = static_cast<uint8_t>((x * 3 + y * 2 + (value(random) & 31)) & 255);
  return bytes;
}

// This processor without SSE4.1 and AVX2: filters made under it take their
// portable kernels.
class PxfPortableCpu : public PxfCpuLayer {
 public:
  void CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const override {
    pxf_hardware_cpu().CpuId(leaf, subleaf, regs);
    if (leaf == 1) regs[2] &= ~(1u << 19);
    if (leaf == 7) regs[1] &= ~(1u << 5);
  }
  uint64_t Xcr0() const override { return pxf_hardware_cpu().Xcr0(); }
};

// Records the library's log lines while it lives. One at a time.
class PxfLogRecorder {
 public:
  struct Line {
    int level;
    std::string text;
  };

  PxfLogRecorder() {
    Lines().clear();
    pxf_set_log_callback(&Record);
  }
  ~PxfLogRecorder() { pxf_set_log_callback(nullptr); }

  std::vector<Line> lines() {
    rtc::MutexLock held(&Mutex());
    return Lines();
  }
  // The lines holding `part`.
  std::vector<std::string> Matching(const std::string& part) {
    std::vector<std::string> found;
    for (const Line& line : lines())
      if (line.text.find(part) != std::string::npos) found.push_back(line.text);
    return found;
  }

 private:
  static rtc::Mutex& Mutex() {
    static rtc::Mutex mutex;
    return mutex;
  }
  static std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
  }
  static void Record(void* context, int level, const char* text) {
    (void)context;
    rtc::MutexLock held(&Mutex());
    Lines().push_back(Line{level, text});
  }
};

}  // namespace pxf

#endif  // PXF_PXF_TEST_SUPPORT_H_
