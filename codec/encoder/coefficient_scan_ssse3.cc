#include <assert.h>
#include <tmmintrin.h>

#include <type_traits>
#include <utility>

#include "codec/encoder/coefficient_scan.h"
#include "codec/encoder/scan_orders.h"

namespace wels {
namespace {

[[maybe_unused]] bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// PSHUFB masks that move the words of source vector s into the lanes of
// output vector o; 0x80 zeroes the lanes other sources fill.
template <int kVectors>
struct ShuffleMasks {
  alignas(16) uint8_t mask[kVectors][kVectors][16];
  bool used[kVectors][kVectors];  // source s fills a lane of output o
  constexpr explicit ShuffleMasks(const uint8_t* order) : mask(), used() {
    for (int o = 0; o < kVectors; ++o)
      for (int s = 0; s < kVectors; ++s)
        for (int lane = 0; lane < 8; ++lane) {
          const int index = order[8 * o + lane];
          const bool here = index / 8 == s;
          used[o][s] = used[o][s] || here;
          mask[o][s][2 * lane] = static_cast<uint8_t>(here ? 2 * (index % 8) : 0x80);
          mask[o][s][2 * lane + 1] = static_cast<uint8_t>(here ? 2 * (index % 8) + 1 : 0x80);
        }
  }
};

constexpr ShuffleMasks<2> kZigzag4x4Masks(kScanOrders.zigzag4x4);
constexpr ShuffleMasks<8> kZigzag8x8Masks(kScanOrders.zigzag8x8);

// Output vector kOut: the shuffled sources that fill its lanes, OR-ed;
// which sources those are is known when compiling.
template <const auto& kMasks, int kOut, int... kSource>
__m128i Output(const __m128i* in, std::integer_sequence<int, kSource...>) {
  __m128i out = _mm_setzero_si128();
  auto add = [&](auto source) {
    constexpr int s = decltype(source)::value;
    if constexpr (kMasks.used[kOut][s])
      out = _mm_or_si128(out, _mm_shuffle_epi8(in[s], _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.mask[kOut][s]))));
  };
  (add(std::integral_constant<int, kSource>()), ...);
  return out;
}

template <const auto& kMasks, int... kOut>
void Shuffle(int16_t* level, const int16_t* dct, std::integer_sequence<int, kOut...> outputs) {
  assert(Aligned16(level) && Aligned16(dct));
  __m128i in[sizeof...(kOut)];
  for (size_t v = 0; v < sizeof...(kOut); ++v)
    in[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(dct + 8 * v));
  ((_mm_store_si128(reinterpret_cast<__m128i*>(level + 8 * kOut), Output<kMasks, kOut>(in, outputs))), ...);
}

}  // namespace

void WelsScan4x4_ssse3(int16_t* level, const int16_t* dct) {
  Shuffle<kZigzag4x4Masks>(level, dct, std::make_integer_sequence<int, 2>());
}

void WelsScan8x8_ssse3(int16_t* level, const int16_t* dct) {
  Shuffle<kZigzag8x8Masks>(level, dct, std::make_integer_sequence<int, 8>());
}

}  // namespace wels
