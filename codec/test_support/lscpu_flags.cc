/*
 * Computes vendor, family and model from CPUID, runs lscpu, and returns its flags only if the
 * three values it prints agree. A failed or silent lscpu leaves them empty, so the comparison
 * fails and the result is empty.
 */
#include "codec/test_support/lscpu_flags.h"

#include <stdio.h>
#include <string.h>

#include "codec/common/cpu_features.h"

namespace wels_test {

std::string LscpuFlagsOfThisProcessor() {
  using wels::CpuIdRegisters;
  using wels::HardwareCpuProbe;
  const CpuIdRegisters leaf0 = HardwareCpuProbe().CpuId(0, 0);
  char vendor[13] = {};
  // CPUID leaf 0 spreads the vendor name over EBX, EDX and ECX, in that order.
  memcpy(vendor, &leaf0.ebx, 4);
  memcpy(vendor + 4, &leaf0.edx, 4);
  memcpy(vendor + 8, &leaf0.ecx, 4);
  const uint32_t eax = HardwareCpuProbe().CpuId(1, 0).eax;
  uint32_t family = (eax >> 8) & 0xf;
  uint32_t model = (eax >> 4) & 0xf;
  // The extended model supplies the high digit: eax 0x906ea gives family 6 and model 14 + (9 << 4)
  // = 158.
  if (family >= 6)
    model += ((eax >> 16) & 0xf) << 4;
  if (family == 0xf)
    family += (eax >> 20) & 0xff;
  const std::string expected = std::string(vendor) + "/" + std::to_string(family) + "/" + std::to_string(model);
  FILE* f = popen("lscpu 2>/dev/null", "r");
  if (f == nullptr)
    return "";
  std::string flags, seen_vendor, seen_family, seen_model;
  char line[8192];
  while (fgets(line, sizeof line, f)) {
    std::string text(line);
    text.erase(text.find_last_not_of("\n ") + 1);
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
      continue;
    const std::string key = text.substr(0, colon);
    const size_t start = text.find_first_not_of(' ', colon + 1);
    const std::string value = start == std::string::npos ? "" : text.substr(start);
    // The framing spaces let a search for " avx " miss "avx2".
    if (key == "Flags")
      flags = " " + value + " ";
    else if (key == "Vendor ID")
      seen_vendor = value;
    else if (key == "CPU family")
      seen_family = value;
    else if (key == "Model")
      seen_model = value;
  }
  pclose(f);
  return seen_vendor + "/" + seen_family + "/" + seen_model == expected ? flags : "";
}

}  // namespace wels_test
