/*
 * Tests feature detection against scripted processors and against the machine it runs on.
 * ModernIntel supplies a complete baseline; each table case alters one copy of it and states the
 * resulting word and count, and a further test pins the sequence of CPUID leaves. The host tests
 * compare the detected word with the compiler's builtins, with lscpu where it describes this
 * processor, and with the separate access routines. The override test changes process-wide state,
 * so it relies on scopes to put detection back before the final comparison.
 */
#include "codec/common/cpu_features.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "codec/test_support/lscpu_flags.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// A processor that answers CPUID from a table and records the leaves asked.
struct ScriptedCpu final : CpuProbe {
  // A leaf missing from the table reads as four zero registers, so a case can remove a feature
  // simply by not scripting its leaf.
  std::map<uint32_t, CpuIdRegisters> leaves;
  // Bits 0 to 2 set: x87, SSE and AVX state all enabled, which lets the AVX checks pass by
  // default.
  uint64_t xcr0 = 0x7;
  // Mutable because CpuId is const in the interface yet has to log each request.
  mutable std::vector<uint32_t> asked;

  CpuIdRegisters CpuId(uint32_t leaf, uint32_t subleaf) const override {
    EXPECT_EQ(subleaf, 0u);
    asked.push_back(leaf);
    auto it = leaves.find(leaf);
    return it == leaves.end() ? CpuIdRegisters{} : it->second;
  }
  uint64_t ExtendedControlRegister0() const override { return xcr0; }

  // Reads exactly 12 characters and spreads them over EBX, EDX and ECX, in that order, the order
  // in which detection joins them again. The other leaves stay as they were.
  void SetVendor(const char* vendor, uint32_t max_leaf) {
    CpuIdRegisters& r = leaves[0];
    r.eax = max_leaf;
    memcpy(&r.ebx, vendor, 4);
    memcpy(&r.edx, vendor + 4, 4);
    memcpy(&r.ecx, vendor + 8, 4);
  }
  bool Asked(uint32_t leaf) const {
    for (uint32_t l : asked)
      if (l == leaf)
        return true;
    return false;
  }
};

constexpr uint32_t Bit(int n) { return 1u << n; }

// A Haswell-like Intel processor: family 6 model 60, 64-byte lines, 16
// logical processors per package, leaf 4 reporting 8 cores.
ScriptedCpu ModernIntel() {
  ScriptedCpu cpu;
  cpu.SetVendor("GenuineIntel", 13);
  CpuIdRegisters& l1 = cpu.leaves[1];
  // Base family 6, base model 0xc and extended model 3 decode to 6 and 0xc + (3 << 4) = 60,
  // outside the models that lose SSE2 and SSE3.
  l1.eax = (6 << 8) | (0xc << 4) | (0x3 << 16);
  // Bits 16-23 give 16 logical processors; bits 8-15 give 8 units of 8 bytes, a 64-byte line.
  l1.ebx = (16u << 16) | (8u << 8);
  l1.edx = Bit(0) | Bit(15) | Bit(23) | Bit(25) | Bit(26) | Bit(28);
  l1.ecx = Bit(0) | Bit(9) | Bit(12) | Bit(19) | Bit(20) | Bit(22) | Bit(25) | Bit(27) | Bit(28);
  cpu.leaves[7].ebx = Bit(5);
  // The top six bits hold 7, which detection reads as 8. The low bits only make the register look
  // populated, since detection shifts them away.
  cpu.leaves[4].eax = 7u << 26 | 0x121;
  // Above 0x80000000, so the AMD case can reach leaf 0x80000001 after changing only the vendor and
  // that leaf's data.
  cpu.leaves[0x80000000].eax = 0x80000008;
  return cpu;
}

// Every bit the baseline should yield. 3DNOW is absent because detection takes it from the
// extended leaf on AMD alone.
constexpr uint32_t kModernWord = CPU_FEATURE_MMX | CPU_FEATURE_MMXEX | CPU_FEATURE_SSE | CPU_FEATURE_SSE2 |
                                 CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41 | CPU_FEATURE_SSE42 |
                                 CPU_FEATURE_AVX | CPU_FEATURE_FMA | CPU_FEATURE_AVX2 | CPU_FEATURE_X87FPU |
                                 CPU_FEATURE_HTT | CPU_FEATURE_CMOV | CPU_FEATURE_MOVBE | CPU_FEATURE_AES |
                                 CPU_FEATURE_CACHE_LINE_64;
// These three fall together, since detection grants FMA and AVX2 only where AVX was granted.
constexpr uint32_t kAvxBits = CPU_FEATURE_AVX | CPU_FEATURE_FMA | CPU_FEATURE_AVX2;

// One row of the table: an edit applied to a fresh baseline, and what detection must then report.
struct Case {
  const char* name;
  std::function<void(ScriptedCpu&)> change;
  uint32_t word;
  int32_t count;          // expected count; -5 means "left as it was"
  bool pass_count = true;  // false: a null count pointer
};

TEST(CpuFeatureDetectTest, BuildsTheWordFromTheProcessorsAnswers) {
  // Expected words are written as differences from kModernWord, so a row shows just what its edit
  // costs or adds. In the 48-byte row, 6 units of 8 bytes match no case of the line-size switch;
  // in the XCR0 row, 0x3 keeps the SSE state but lacks the AVX state.
  const Case cases[] = {
      {"modern Intel", [](ScriptedCpu&) {}, kModernWord, 8},
      {"64-byte lines become 128", [](ScriptedCpu& c) { c.leaves[1].ebx = (16u << 16) | (16u << 8); },
       (kModernWord & ~CPU_FEATURE_CACHE_LINE_64) | CPU_FEATURE_CACHE_LINE_128, 8},
      {"a 48-byte line sets no line bit", [](ScriptedCpu& c) { c.leaves[1].ebx = (16u << 16) | (6u << 8); },
       kModernWord & ~CPU_FEATURE_CACHE_LINE_64, 8},
      {"XCR0 without AVX state", [](ScriptedCpu& c) { c.xcr0 = 0x3; }, kModernWord & ~kAvxBits, 8},
      {"no OSXSAVE", [](ScriptedCpu& c) { c.leaves[1].ecx &= ~Bit(27); }, kModernWord & ~kAvxBits, 8},
      {"highest leaf 6", [](ScriptedCpu& c) { c.leaves[0].eax = 6; }, kModernWord & ~CPU_FEATURE_AVX2, 8},
      {"family 6 model 13 drops SSE2 and SSE3",
       [](ScriptedCpu& c) { c.leaves[1].eax = (6 << 8) | (13 << 4); },
       kModernWord & ~(CPU_FEATURE_SSE2 | CPU_FEATURE_SSE3), 8},
      {"family 6 model 0x1d is not model 13",
       [](ScriptedCpu& c) { c.leaves[1].eax = (6 << 8) | (13 << 4) | (1 << 16); }, kModernWord, 8},
      {"HTT clear: leaf 4 still counts on Intel", [](ScriptedCpu& c) { c.leaves[1].edx &= ~Bit(28); },
       kModernWord & ~CPU_FEATURE_HTT, 8},
      {"HTT set, leaf 4 empty: the leaf 1 count", [](ScriptedCpu& c) { c.leaves[4].eax = 0; }, kModernWord, 16},
      {"HTT clear and no leaf 4: 0",
       [](ScriptedCpu& c) {
         // Both sources of the count are removed: with HTT clear the leaf 1 figure of 16 is
         // ignored, and an empty leaf 4 replaces nothing, leaving 0.
         c.leaves[1].edx &= ~Bit(28);
         c.leaves[4].eax = 0;
       },
       kModernWord & ~CPU_FEATURE_HTT, 0},
      {"null count pointer", [](ScriptedCpu&) {}, kModernWord, -5, false},
      {"vendor differing in case",
       [](ScriptedCpu& c) {
         // One letter in the wrong case makes the vendor unknown. Model 13 therefore keeps SSE2
         // and SSE3, and HTT, leaf 4 and the line size are passed over, so the count is 0.
         c.SetVendor("genuineIntel", 13);
         c.leaves[1].eax = (6 << 8) | (13 << 4);
       },
       kModernWord & ~(CPU_FEATURE_HTT | CPU_FEATURE_CACHE_LINE_64), 0},
      {"AuthenticAMD: no line bit, extended MMXEX and 3DNOW",
       [](ScriptedCpu& c) {
         c.SetVendor("AuthenticAMD", 13);
         // Leaf 1 bit 25 would set both MMXEX and SSE. With it clear, MMXEX can come back only
         // through extended bit 22, which is why SSE alone is missing from the expected word.
         c.leaves[1].edx &= ~Bit(25);
         c.leaves[0x80000001].edx = Bit(22) | Bit(31);
       },
       (kModernWord & ~(CPU_FEATURE_CACHE_LINE_64 | CPU_FEATURE_SSE)) | CPU_FEATURE_3DNOW, 16},
      {"AuthenticAMD without extended leaves",
       [](ScriptedCpu& c) {
         c.SetVendor("AuthenticAMD", 13);
         // The maximum equals 0x80000000 and is not above it, so leaf 0x80000001 is not read and
         // its scripted 3DNOW bit must not show. MMXEX still comes from leaf 1, and the count of
         // 16 too, as leaf 4 is for Intel.
         c.leaves[0x80000000].eax = 0x80000000;
         c.leaves[0x80000001].edx = Bit(22) | Bit(31);
       },
       kModernWord & ~CPU_FEATURE_CACHE_LINE_64, 16},
      {"CyrixInstead: line bit, no HTT", [](ScriptedCpu& c) { c.SetVendor("CyrixInstead", 13); },
       kModernWord & ~CPU_FEATURE_HTT, 0},
      {"no MMX", [](ScriptedCpu& c) { c.leaves[1].edx &= ~Bit(23); }, 0, -5},
      {"highest leaf 0", [](ScriptedCpu& c) { c.leaves[0].eax = 0; }, 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each row, so neither an edit nor the list of asked leaves carries over.
    ScriptedCpu cpu = ModernIntel();
    c.change(cpu);
    // A value detection cannot produce, so finding it afterwards proves that the count was not
    // written.
    int32_t count = -5;
    const uint32_t word = WelsCpuFeatureDetectWith(cpu, c.pass_count ? &count : nullptr);
    EXPECT_EQ(word, c.word) << std::hex << "differs in " << (word ^ c.word);
    EXPECT_EQ(count, c.count);
    // Bits 7, 8 and 19-27 are never produced.
    EXPECT_EQ(word & 0x0ff80180u, 0u);
    // Leaf 4 serves the count alone, so a null pointer must suppress that request.
    if (!c.pass_count)
      EXPECT_FALSE(cpu.Asked(4));
  }
}

TEST(CpuFeatureDetectTest, AsksTheLeavesInTheDocumentedOrder) {
  ScriptedCpu cpu = ModernIntel();
  int32_t count = 0;
  WelsCpuFeatureDetectWith(cpu, &count);
  // The extended maximum is asked for on Intel as well, though only AMD uses it. The two closing
  // requests for leaf 1 are the family and model check and the line size.
  EXPECT_EQ(cpu.asked, (std::vector<uint32_t>{0, 1, 7, 4, 0x80000000, 1, 1}));
}

// /proc/cpuinfo's flag names, which lscpu prints, beside our bits.
struct HostFlag {
  const char* cpuinfo;
  const char* builtin;  // null: __builtin_cpu_supports has no name for it
  uint32_t bit;
};


// Needs no particular processor: expectations come from the machine itself. It does assume that no
// override is in force, since it goes through WelsCpuFeatureDetect.
TEST(CpuFeatureDetectTest, HostWordAgreesWithTheCompilerAndLscpu) {
  int32_t count = -1;
  const uint32_t word = WelsCpuFeatureDetect(&count);
  printf("host feature word 0x%08x, %d logical processors per package\n", word, count);
  struct Flag {
    const char* lscpu;  // lscpu's (and /proc/cpuinfo's) name
    bool builtin;       // __builtin_cpu_supports of the same feature
    uint32_t bit;
  };
  __builtin_cpu_init();
  const bool intel = __builtin_cpu_is("intel");
  const bool amd = __builtin_cpu_is("amd");
  const Flag table[] = {
      {"mmx", __builtin_cpu_supports("mmx") != 0, CPU_FEATURE_MMX},
      {"sse", __builtin_cpu_supports("sse") != 0, CPU_FEATURE_SSE},
      {"sse2", __builtin_cpu_supports("sse2") != 0, CPU_FEATURE_SSE2},
      {"pni", __builtin_cpu_supports("sse3") != 0, CPU_FEATURE_SSE3},
      {"ssse3", __builtin_cpu_supports("ssse3") != 0, CPU_FEATURE_SSSE3},
      {"sse4_1", __builtin_cpu_supports("sse4.1") != 0, CPU_FEATURE_SSE41},
      {"sse4_2", __builtin_cpu_supports("sse4.2") != 0, CPU_FEATURE_SSE42},
      {"avx", __builtin_cpu_supports("avx") != 0, CPU_FEATURE_AVX},
      {"avx2", __builtin_cpu_supports("avx2") != 0, CPU_FEATURE_AVX2},
      {"fma", __builtin_cpu_supports("fma") != 0, CPU_FEATURE_FMA},
      {"aes", __builtin_cpu_supports("aes") != 0, CPU_FEATURE_AES},
      {"cmov", __builtin_cpu_supports("cmov") != 0, CPU_FEATURE_CMOV},
  };
  // An empty string means lscpu gives nothing comparable, and the checks based on it are skipped.
  const std::string flags = wels_test::LscpuFlagsOfThisProcessor();
  if (flags.empty())
    printf("lscpu describes another processor than CPUID (an emulator?): compared with the compiler only\n");
  for (const Flag& f : table) {
    SCOPED_TRACE(f.lscpu);
    // The family quirk drops SSE2 and SSE3 on a few old Intel models only.
    if (intel && (f.bit == CPU_FEATURE_SSE2 || f.bit == CPU_FEATURE_SSE3))
      continue;
    EXPECT_EQ((word & f.bit) != 0, f.builtin);
    // The name is searched with a space on each side, so that looking for sse does not succeed on
    // sse2 or ssse3.
    if (!flags.empty())
      EXPECT_EQ((word & f.bit) != 0, flags.find(std::string(" ") + f.lscpu + " ") != std::string::npos);
  }
  if (!flags.empty()) {
    // HTT needs the vendor condition too, because detection ignores the CPUID bit for other
    // vendors even when the flag is listed.
    EXPECT_EQ((word & CPU_FEATURE_HTT) != 0, (intel || amd) && flags.find(" ht ") != std::string::npos);
    EXPECT_EQ((word & CPU_FEATURE_MOVBE) != 0, flags.find(" movbe ") != std::string::npos);
    EXPECT_EQ((word & CPU_FEATURE_X87FPU) != 0, flags.find(" fpu ") != std::string::npos);
  }
  if (amd)
    EXPECT_EQ(word & 0xf0000000u, 0u) << "an AMD processor gets no cache-line bit";
}

TEST(CpuFeatureDetectTest, TestOverrideReplacesTheWordAndLeavesTheCount) {
  // Taken before any override exists, as the reference for the last check.
  const uint32_t host = WelsCpuFeatureDetect(nullptr);
  {
    // Zero is a real override, not the absence of one; the count's odd starting value shows that
    // detection returned before writing it.
    ScopedCpuFeatureOverrideForTesting portable(0);
    int32_t count = -7;
    EXPECT_EQ(WelsCpuFeatureDetect(&count), 0u);
    EXPECT_EQ(count, -7);
  }
  {
    ScopedCpuFeatureOverrideForTesting sse2(CPU_FEATURE_MMX | CPU_FEATURE_SSE2);
    EXPECT_EQ(WelsCpuFeatureDetect(nullptr), CPU_FEATURE_MMX | CPU_FEATURE_SSE2);
  }
  // Both scopes have closed, so their destructors must have brought hardware detection back.
  EXPECT_EQ(WelsCpuFeatureDetect(nullptr), host);
}

TEST(CpuFeatureDetectTest, AccessRoutinesAgreeWithTheProbe) {
  // ecx starts at 0 because WelsCpuId reads it as the subleaf; the others are pure outputs.
  uint32_t eax, ebx, ecx = 0, edx;
  WelsCpuId(1, &eax, &ebx, &ecx, &edx);
  const CpuIdRegisters r = HardwareCpuProbe().CpuId(1, 0);
  // The mask leaves out the reserved bits 14-15 and 28-31 of the signature. EBX is not compared:
  // it carries the APIC ID of the executing processor, which may change if the thread moves
  // between the two calls.
  EXPECT_EQ(eax & 0x0fff3fff, r.eax & 0x0fff3fff);
  EXPECT_EQ(ecx, r.ecx);
  EXPECT_EQ(edx, r.edx);
  EXPECT_NE(WelsCpuIdSupported(), 0u);
  const uint32_t word = WelsCpuFeatureDetect(nullptr);
  // The helpers receive the raw leaf 1 registers and must reach the same verdict as full
  // detection, including the XCR0 check.
  EXPECT_EQ(WelsCpuSupportsAvx(eax, ecx) != 0, (word & CPU_FEATURE_AVX) != 0);
  EXPECT_EQ(WelsCpuSupportsFma(eax, ecx) != 0, (word & CPU_FEATURE_FMA) != 0);
}

}  // namespace
}  // namespace wels
