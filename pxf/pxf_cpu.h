#ifndef PXF_PXF_CPU_H_
#define PXF_PXF_CPU_H_

#include <stdint.h>

// The processor features and processor count that steer the filters' kernel
// and thread choices.

namespace pxf {

constexpr uint32_t kPxfCpuSse2 = 0x08;
constexpr uint32_t kPxfCpuSsse3 = 0x20;
constexpr uint32_t kPxfCpuSse41 = 0x40;
constexpr uint32_t kPxfCpuSse42 = 0x80;
constexpr uint32_t kPxfCpuAvx = 0x100;
constexpr uint32_t kPxfCpuAvx2 = 0x200;
constexpr uint32_t kPxfCpuAvx512 = 0x400;

// The instructions under the probe: the processor's own in production, a
// scripted processor in tests.
class PxfCpuLayer {
 public:
  // CPUID with EAX = leaf, ECX = subleaf; regs receives EAX, EBX, ECX, EDX.
  virtual void CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const = 0;
  // XCR0 through XGETBV.
  virtual uint64_t Xcr0() const = 0;

 protected:
  ~PxfCpuLayer() = default;
};

// This processor's own instructions.
const PxfCpuLayer& pxf_hardware_cpu();

// The feature word this layer's processor reports.
uint32_t pxf_probe_cpu(const PxfCpuLayer& layer);

// The feature word of this processor, probed on first use and cached.
uint32_t pxf_cpu_flags();
int pxf_cpu_has_sse2();
int pxf_cpu_has_sse41();
int pxf_cpu_has_sse42();
int pxf_cpu_has_avx();
int pxf_cpu_has_avx2();
int pxf_cpu_has_avx512();

// Online processors, 1 when the system reports none.
int pxf_num_cpus();
// A filter's thread count: 1 below 2, at most pxf_num_cpus.
int pxf_clamp_threads(int threads);

// The processor mask for a thread count: always 0, no thread is pinned.
int64_t get_cpumask_affinity(int threads);

// While an instance lives the cached word is forgotten and probed through
// `layer` (the hardware when null), and pxf_num_cpus reads `reported` as the
// system's count (a negative value reads the system). Instances do not nest.
class ScopedPxfCpuForTesting {
 public:
  ScopedPxfCpuForTesting(const PxfCpuLayer* layer, long reported);
  ~ScopedPxfCpuForTesting();
  ScopedPxfCpuForTesting(const ScopedPxfCpuForTesting&) = delete;
  ScopedPxfCpuForTesting& operator=(const ScopedPxfCpuForTesting&) = delete;
};

}  // namespace pxf

#endif  // PXF_PXF_CPU_H_
