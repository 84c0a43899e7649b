// Random RBSPs through the encapsulation: the unit fits the worst-case room
// the caller reserves, holds no start code inside, and unescaped gives the
// RBSP back (save zeros that end it, which a byte stream cannot tell from
// the next start code).

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "codec/encoder/nal_encap.h"

namespace {

using namespace wels;

std::vector<uint8_t> Unescape(const uint8_t* p, const uint8_t* end) {
  std::vector<uint8_t> rbsp;
  int zeros = 0;
  for (; p < end; ++p) {
    if (zeros >= 2 && *p == 3) {
      zeros = 0;
      continue;
    }
    zeros = *p == 0 ? zeros + 1 : 0;
    rbsp.push_back(*p);
  }
  return rbsp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const int32_t type = provider.PickValueInArray({1, 5, 7, 8, 14, 20});
  const uint8_t nri = provider.ConsumeIntegralInRange<uint8_t>(0, 3);
  const SLayerNalHeader layer{provider.ConsumeBool(), provider.ConsumeIntegralInRange<uint8_t>(0, 7),
                              provider.ConsumeIntegralInRange<uint8_t>(0, 7), provider.ConsumeBool()};
  std::vector<uint8_t> rbsp = provider.ConsumeRemainingBytes<uint8_t>();
  const SNalListEntry nal{rbsp.data(), static_cast<int32_t>(rbsp.size()), 0, nri, type, 0};
  const int32_t header = type == 14 || type == 20 ? 8 : 5;
  const int32_t s = header + static_cast<int32_t>(rbsp.size());
  std::vector<uint8_t> out(s + s / 2);
  int32_t written = 0;
  if (WelsEncodeNal(&nal, &layer, static_cast<int32_t>(out.size()), out.data(), &written) != 0) abort();
  if (written < s || written > static_cast<int32_t>(out.size())) abort();
  for (int32_t i = 4; i + 2 < written; ++i) {
    if (out[i] == 0 && out[i + 1] == 0 && out[i + 2] <= 2) abort();
  }
  std::vector<uint8_t> back = Unescape(out.data() + header, out.data() + written);
  while (!rbsp.empty() && rbsp.back() == 0) rbsp.pop_back();
  while (!back.empty() && back.back() == 0) back.pop_back();
  if (back != rbsp) abort();
  return 0;
}
