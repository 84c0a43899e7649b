/*
 * Builds the CPU feature word from CPUID and XGETBV answers. WelsCpuFeatureDetect first looks at a
 * process-wide atomic override and, when none is set, runs WelsCpuFeatureDetectWith on the
 * hardware probe. That function takes the vendor and highest leaf from leaf 0, the common bits
 * from leaf 1, then applies the steps that depend on vendor or leaf. Order matters: AVX2 relies on
 * the AVX bit already decided, the processor count on HTT, and the old-model rule clears bits set
 * earlier.
 */
#include "codec/common/cpu_features.h"

#include <cpuid.h>
#include <string.h>

#include <atomic>

namespace wels {
namespace {

class Hardware final : public CpuProbe {
 public:
  CpuIdRegisters CpuId(uint32_t leaf, uint32_t subleaf) const override {
    CpuIdRegisters r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }
  uint64_t ExtendedControlRegister0() const override {
    uint32_t low, high;
    // XGETBV spelled as bytes: the instruction needs no -mxsave.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    // XGETBV returns the register in two halves, EDX above EAX.
    return (static_cast<uint64_t>(high) << 32) | low;
  }
};

// -1 when no override is set, else the overriding word.
std::atomic<int64_t> g_override{-1};

bool Bit(uint32_t value, int bit) { return (value >> bit) & 1u; }

// Leaf 1 ECX bits 27 (OSXSAVE) and 28 (AVX), then XCR0 bits 1 and 2 (SSE and
// AVX state enabled by the operating system); XGETBV only after OSXSAVE.
bool AvxStateEnabled(const CpuProbe& probe, uint32_t leaf1_ecx) {
  // This early return also protects the processor: XGETBV raises an invalid-opcode fault when the
  // operating system has not enabled it.
  if (!Bit(leaf1_ecx, 27) || !Bit(leaf1_ecx, 28))
    return false;
  return (probe.ExtendedControlRegister0() & 0x6) == 0x6;
}

// The vendor decides which later steps run: leaf 4 and the old-model rule for Intel, the extended
// leaves for AMD, the line size for Intel and Cyrix, HTT for Intel and AMD.
enum class Vendor { kOther, kIntel, kAmd, kCyrix };

// The 12 vendor characters (EBX, EDX, ECX) compared byte-exactly.
Vendor VendorOf(const CpuIdRegisters& leaf0) {
  // Zero-filled, so the 13-byte comparisons below cover the 12 characters and the terminating zero
  // of the literal.
  char text[16] = {};
  memcpy(text, &leaf0.ebx, 4);
  memcpy(text + 4, &leaf0.edx, 4);
  memcpy(text + 8, &leaf0.ecx, 4);
  if (memcmp(text, "GenuineIntel", 13) == 0)
    return Vendor::kIntel;
  if (memcmp(text, "AuthenticAMD", 13) == 0)
    return Vendor::kAmd;
  if (memcmp(text, "CyrixInstead", 13) == 0)
    return Vendor::kCyrix;
  return Vendor::kOther;
}

}  // namespace

const CpuProbe& HardwareCpuProbe() {
  static const Hardware hardware;
  return hardware;
}

// 0x200000 is bit 21, the ID flag; here it is a constant and no flags register is read.
uint32_t WelsCpuIdSupported() { return 0x200000; }

void WelsCpuId(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
  // *ecx is both input and output: it is read as the subleaf before being overwritten, so the
  // caller must set it.
  const CpuIdRegisters r = HardwareCpuProbe().CpuId(leaf, *ecx);
  *eax = r.eax;
  *ebx = r.ebx;
  *ecx = r.ecx;
  *edx = r.edx;
}

int32_t WelsCpuSupportsAvx(uint32_t /*leaf1_eax*/, uint32_t leaf1_ecx) {
  return AvxStateEnabled(HardwareCpuProbe(), leaf1_ecx) ? 1 : 0;
}

int32_t WelsCpuSupportsFma(uint32_t /*leaf1_eax*/, uint32_t leaf1_ecx) {
  return Bit(leaf1_ecx, 12) && AvxStateEnabled(HardwareCpuProbe(), leaf1_ecx) ? 1 : 0;
}

void WelsClearMmxState() { __asm__ volatile("emms"); }

uint32_t WelsCpuFeatureDetect(int32_t* count) {
  // The override is held in 64 bits so that every 32-bit word, 0 included, stays distinct from the
  // -1 that means none. A forced word returns before count is touched.
  const int64_t forced = g_override.load(std::memory_order_acquire);
  if (forced >= 0)
    return static_cast<uint32_t>(forced);
  return WelsCpuFeatureDetectWith(HardwareCpuProbe(), count);
}

uint32_t WelsCpuFeatureDetectWith(const CpuProbe& probe, int32_t* count) {
  if (WelsCpuIdSupported() == 0)
    return 0;
  const CpuIdRegisters leaf0 = probe.CpuId(0, 0);
  const uint32_t max_leaf = leaf0.eax;
  if (max_leaf == 0)
    return 0;
  const Vendor vendor = VendorOf(leaf0);
  const bool intel = vendor == Vendor::kIntel;
  const bool amd = vendor == Vendor::kAmd;

  const CpuIdRegisters leaf1 = probe.CpuId(1, 0);
  // Without MMX the word is 0 whatever else leaf 1 reports, and *count is not written.
  if (!Bit(leaf1.edx, 23))
    return 0;
  uint32_t word = CPU_FEATURE_MMX;
  if (Bit(leaf1.edx, 25))
    word |= CPU_FEATURE_MMXEX | CPU_FEATURE_SSE;
  if (Bit(leaf1.edx, 26))
    word |= CPU_FEATURE_SSE2;
  if (Bit(leaf1.edx, 0))
    word |= CPU_FEATURE_X87FPU;
  if (Bit(leaf1.edx, 15))
    word |= CPU_FEATURE_CMOV;
  if ((intel || amd) && Bit(leaf1.edx, 28))
    word |= CPU_FEATURE_HTT;

  if (Bit(leaf1.ecx, 0))
    word |= CPU_FEATURE_SSE3;
  if (Bit(leaf1.ecx, 9))
    word |= CPU_FEATURE_SSSE3;
  if (Bit(leaf1.ecx, 19))
    word |= CPU_FEATURE_SSE41;
  if (Bit(leaf1.ecx, 20))
    word |= CPU_FEATURE_SSE42;
  // The CPUID bit alone is not enough: without operating-system support for the YMM state, AVX
  // instructions fault. FMA and AVX2 hang on the same result.
  const bool avx_state = AvxStateEnabled(probe, leaf1.ecx);
  if (avx_state)
    word |= CPU_FEATURE_AVX;
  if (avx_state && Bit(leaf1.ecx, 12))
    word |= CPU_FEATURE_FMA;
  if (Bit(leaf1.ecx, 25))
    word |= CPU_FEATURE_AES;
  if (Bit(leaf1.ecx, 22))
    word |= CPU_FEATURE_MOVBE;

  // Intel processors answer a leaf above the maximum with data of another leaf, so bit 5 of EBX
  // could be set by accident without this check.
  if (max_leaf >= 7) {
    const CpuIdRegisters leaf7 = probe.CpuId(7, 0);
    if ((word & CPU_FEATURE_AVX) && Bit(leaf7.ebx, 5))
      word |= CPU_FEATURE_AVX2;
  }

  if (count != nullptr) {
    *count = (word & CPU_FEATURE_HTT) ? static_cast<int32_t>((leaf1.ebx >> 16) & 0xff) : 0;
    // Leaf 4 replaces the leaf 1 count even when HTT is clear. EAX bits 26-31 hold the count less
    // one, so 7 there gives 8; an all-zero EAX keeps the earlier value.
    if (intel && max_leaf >= 4) {
      const CpuIdRegisters leaf4 = probe.CpuId(4, 0);
      if (leaf4.eax != 0)
        *count = static_cast<int32_t>(leaf4.eax >> 26) + 1;
    }
  }

  // EAX of this leaf is the highest extended leaf; 0x80000001 is read only when it lies within
  // that range.
  const CpuIdRegisters extended = probe.CpuId(0x80000000, 0);
  if (amd && extended.eax > 0x80000000) {
    const CpuIdRegisters amd_leaf = probe.CpuId(0x80000001, 0);
    if (Bit(amd_leaf.edx, 22))
      word |= CPU_FEATURE_MMXEX;
    if (Bit(amd_leaf.edx, 31))
      word |= CPU_FEATURE_3DNOW;
  }

  if (intel) {
    // Family 6 models 9, 13 and 14 (Pentium M, Core Solo/Duo) run the other
    // forms of kernels whose SSE2 or SSE3 forms would be chosen.
    const uint32_t eax = probe.CpuId(1, 0).eax;
    // Displayed family and model are put together from base and extended fields: model 0xc with
    // extended model 3 is 0xc + 0x30 = 60, and so does not match the low numbers tested below.
    const uint32_t family = ((eax >> 8) & 0xf) + ((eax >> 20) & 0xff);
    const uint32_t model = ((eax >> 4) & 0xf) + (((eax >> 16) & 0xf) << 4);
    if (family == 6 && (model == 9 || model == 13 || model == 14))
      word &= ~(CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3);
  }

  if (intel || vendor == Vendor::kCyrix) {
    // CLFLUSH line size: EBX bits 8-15 in units of 8 bytes.
    const uint32_t line = (probe.CpuId(1, 0).ebx & 0xff00) >> 5;
    switch (line) {
      case 16: word |= CPU_FEATURE_CACHE_LINE_16; break;
      case 32: word |= CPU_FEATURE_CACHE_LINE_32; break;
      case 64: word |= CPU_FEATURE_CACHE_LINE_64; break;
      case 128: word |= CPU_FEATURE_CACHE_LINE_128; break;
      default: break;
    }
  }
  return word;
}

ScopedCpuFeatureOverrideForTesting::ScopedCpuFeatureOverrideForTesting(uint32_t word) {
  g_override.store(word, std::memory_order_release);
}

ScopedCpuFeatureOverrideForTesting::~ScopedCpuFeatureOverrideForTesting() {
  // Stores -1 rather than the word found at construction, so an inner instance would end an outer
  // one's override as well.
  g_override.store(-1, std::memory_order_release);
}

}  // namespace wels
