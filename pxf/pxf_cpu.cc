/*
 * Turns CPUID and XCR0 into one word of feature bits and answers feature and processor-count
 * queries from it and from sysconf. The first query probes through the current layer and caches
 * the word in an atomic, and later queries only load it. ScopedPxfCpuForTesting swaps the layer
 * and the reported count, and resets the cache so that the next query probes again.
 */
#include "pxf/pxf_cpu.h"

#include <cpuid.h>
#include <unistd.h>

#include <atomic>

#include "pxf/pxf_runtime.h"

namespace pxf {
namespace {

// Marks a word not probed yet.
constexpr uint32_t kNotProbed = 0x12345678;

class HardwareLayer : public PxfCpuLayer {
 public:
  void CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const override {
    __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
  }
  uint64_t Xcr0() const override {
    uint32_t eax = 0;
    uint32_t edx = 0;
    // ECX = 0 selects XCR0. The instruction raises an invalid-opcode fault unless the OS has
    // enabled XSAVE, so callers check OSXSAVE first.
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<uint64_t>(edx) << 32) | eax;
  }
};

const HardwareLayer g_hardware;
std::atomic<const PxfCpuLayer*> g_layer{&g_hardware};
std::atomic<uint32_t> g_word{kNotProbed};
// A negative value means the system is asked.
std::atomic<long> g_reported_cpus{-1};

bool AllSet(uint64_t value, uint64_t bits) { return (value & bits) == bits; }

int Has(uint32_t bit) { return (pxf_cpu_flags() & bit) != 0 ? 1 : 0; }

}  // namespace

const PxfCpuLayer& pxf_hardware_cpu() { return g_hardware; }

uint32_t pxf_probe_cpu(const PxfCpuLayer& layer) {
  uint32_t regs[4] = {};
  layer.CpuId(0, 0, regs);
  // Saved now because the next CPUID call overwrites regs.
  const uint32_t highest = regs[0];
  layer.CpuId(1, 0, regs);
  const uint32_t ecx = regs[2];
  const uint32_t edx = regs[3];
  uint32_t leaf7_ebx = 0;
  // A leaf above the highest supported one can return unrelated data, so the leaf 7 bits stay 0 on
  // such processors.
  if (highest >= 7) {
    layer.CpuId(7, 0, regs);
    leaf7_ebx = regs[1];
  }

  uint32_t word = 0;
  if (edx & (1u << 26)) word |= kPxfCpuSse2;
  if (ecx & (1u << 9)) word |= kPxfCpuSsse3;
  if (ecx & (1u << 19)) word |= kPxfCpuSse41;
  if (ecx & (1u << 20)) word |= kPxfCpuSse42;
  // XSAVE, OSXSAVE and AVX, with the OS saving SSE and AVX state.
  if (AllSet(ecx, (1u << 26) | (1u << 27) | (1u << 28))) {
    const uint64_t xcr0 = layer.Xcr0();
    // Both bits are required: 0x2 is SSE state and 0x4 is AVX state. Without them the OS would not
    // preserve the wide registers across context switches.
    if (AllSet(xcr0, 0x6)) {
      word |= kPxfCpuAvx;
      if (leaf7_ebx & (1u << 5)) {
        word |= kPxfCpuAvx2;
        // Opmask and both ZMM state parts; F, DQ, CD, BW, VL.
        const uint32_t avx512 = (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30) | (1u << 31);
        if (AllSet(xcr0, 0xe0) && AllSet(leaf7_ebx, avx512)) word |= kPxfCpuAvx512;
      }
    }
  }
  return word;
}

uint32_t pxf_cpu_flags() {
  // No real word can equal the kNotProbed marker: all feature bits together make 0x7e8, and the
  // marker has higher bits set.
  uint32_t word = g_word.load(std::memory_order_acquire);
  if (word != kNotProbed) return word;
  // Every thread computes the same word; whichever stores last is as good.
  word = pxf_probe_cpu(*g_layer.load(std::memory_order_acquire));
  g_word.store(word, std::memory_order_release);
  return word;
}

int pxf_cpu_has_sse2() { return Has(kPxfCpuSse2); }
int pxf_cpu_has_sse41() { return Has(kPxfCpuSse41); }
int pxf_cpu_has_sse42() { return Has(kPxfCpuSse42); }
int pxf_cpu_has_avx() { return Has(kPxfCpuAvx); }
int pxf_cpu_has_avx2() { return Has(kPxfCpuAvx2); }
int pxf_cpu_has_avx512() { return Has(kPxfCpuAvx512); }

int pxf_num_cpus() {
  long count = g_reported_cpus.load(std::memory_order_acquire);
  // sysconf returns -1 on failure, which the next line turns into 1.
  if (count < 0) count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

int pxf_clamp_threads(int threads) {
  if (threads < 2) return 1;
  // On 8 processors a request for 16 gives 8 and one for 3 stays 3.
  return threads >= pxf_num_cpus() ? pxf_num_cpus() : threads;
}

int64_t get_cpumask_affinity(int threads) {
  (void)threads;
  pxf_log(kPxfLogDebug, "get_cpumask_affinity", 437, "cpu_mask:%#x", 0);
  return 0;
}

ScopedPxfCpuForTesting::ScopedPxfCpuForTesting(const PxfCpuLayer* layer, long reported) {
  // The layer is stored before the word is reset, so a thread that sees this reset also sees the
  // new layer and does not cache a word from the old one.
  g_layer.store(layer != nullptr ? layer : &g_hardware, std::memory_order_release);
  g_word.store(kNotProbed, std::memory_order_release);
  g_reported_cpus.store(reported, std::memory_order_release);
}

ScopedPxfCpuForTesting::~ScopedPxfCpuForTesting() {
  g_layer.store(&g_hardware, std::memory_order_release);
  g_word.store(kNotProbed, std::memory_order_release);
  g_reported_cpus.store(-1, std::memory_order_release);
}

}  // namespace pxf
