#ifndef CODEC_COMMON_CPU_FEATURES_H_
#define CODEC_COMMON_CPU_FEATURES_H_

#include <stdint.h>

namespace wels {

// The CPU feature word: one bit per instruction set, plus one cache-line bit.
// Every kernel table of the codec is filled from it; nothing else asks the CPU.
constexpr uint32_t CPU_FEATURE_MMX = 0x00000001;
constexpr uint32_t CPU_FEATURE_MMXEX = 0x00000002;
constexpr uint32_t CPU_FEATURE_SSE = 0x00000004;
constexpr uint32_t CPU_FEATURE_SSE2 = 0x00000008;
constexpr uint32_t CPU_FEATURE_SSE3 = 0x00000010;
constexpr uint32_t CPU_FEATURE_SSE41 = 0x00000020;
constexpr uint32_t CPU_FEATURE_3DNOW = 0x00000040;
constexpr uint32_t CPU_FEATURE_3DNOWEX = 0x00000080;  // never detected
constexpr uint32_t CPU_FEATURE_ALTIVEC = 0x00000100;  // never detected
constexpr uint32_t CPU_FEATURE_SSSE3 = 0x00000200;
constexpr uint32_t CPU_FEATURE_SSE42 = 0x00000400;
constexpr uint32_t CPU_FEATURE_AVX = 0x00000800;
constexpr uint32_t CPU_FEATURE_X87FPU = 0x00001000;
constexpr uint32_t CPU_FEATURE_HTT = 0x00002000;
constexpr uint32_t CPU_FEATURE_CMOV = 0x00004000;
constexpr uint32_t CPU_FEATURE_MOVBE = 0x00008000;
constexpr uint32_t CPU_FEATURE_AES = 0x00010000;
constexpr uint32_t CPU_FEATURE_FMA = 0x00020000;
constexpr uint32_t CPU_FEATURE_AVX2 = 0x00040000;
constexpr uint32_t CPU_FEATURE_CACHE_LINE_16 = 0x10000000;
constexpr uint32_t CPU_FEATURE_CACHE_LINE_32 = 0x20000000;
constexpr uint32_t CPU_FEATURE_CACHE_LINE_64 = 0x40000000;
constexpr uint32_t CPU_FEATURE_CACHE_LINE_128 = 0x80000000;

// The four registers one CPUID execution returns.
struct CpuIdRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

// The processor-access layer under detection: the real instructions in
// production, a scripted processor in tests.
class CpuProbe {
 public:
  // CPUID with EAX = leaf and ECX = subleaf.
  virtual CpuIdRegisters CpuId(uint32_t leaf, uint32_t subleaf) const = 0;
  // XCR0, read with XGETBV; called only once OSXSAVE was seen.
  virtual uint64_t ExtendedControlRegister0() const = 0;

 protected:
  ~CpuProbe() = default;
};

// The probe that executes CPUID and XGETBV on this processor.
const CpuProbe& HardwareCpuProbe();

// Non-zero when CPUID exists: always on x86-64 (the flags register's ID bit).
uint32_t WelsCpuIdSupported();
// Executes CPUID with EAX = leaf and ECX = *ecx; stores the four registers.
void WelsCpuId(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx);
// 1 when leaf 1 ECX reports OSXSAVE and AVX and XCR0 enables SSE and AVX state.
int32_t WelsCpuSupportsAvx(uint32_t leaf1_eax, uint32_t leaf1_ecx);
// 1 when, in addition to the AVX conditions, leaf 1 ECX reports FMA.
int32_t WelsCpuSupportsFma(uint32_t leaf1_eax, uint32_t leaf1_ecx);
// Executes EMMS so that x87 code after MMX kernels finds a clean state.
void WelsClearMmxState();

// The feature word of this processor (or the test override, below). Writes
// the logical-processor count through `count` when it is non-null and the
// processor has MMX; otherwise *count keeps its value.
uint32_t WelsCpuFeatureDetect(int32_t* count);
// The same detection over any probe.
uint32_t WelsCpuFeatureDetectWith(const CpuProbe& probe, int32_t* count);

// For end-to-end tests: while an instance lives, WelsCpuFeatureDetect returns
// `word` (0 selects the portable form everywhere) and leaves the count alone.
// Instances do not nest.
class ScopedCpuFeatureOverrideForTesting {
 public:
  explicit ScopedCpuFeatureOverrideForTesting(uint32_t word);
  ~ScopedCpuFeatureOverrideForTesting();
  ScopedCpuFeatureOverrideForTesting(const ScopedCpuFeatureOverrideForTesting&) = delete;
  ScopedCpuFeatureOverrideForTesting& operator=(const ScopedCpuFeatureOverrideForTesting&) = delete;
};

}  // namespace wels

#endif  // CODEC_COMMON_CPU_FEATURES_H_
