/*
 * Computes the gain control's fixed-point tables from formulas and hands out one shared, read-only
 * copy.
 */
#include "webrtc/modules/audio_processing/agc/agc_tables.h"

#include <math.h>

namespace webrtc {
namespace {

AgcTables BuildTables() {
  AgcTables t;
  for (int k = 0; k < kAgcGeneratorEntriesExtended; ++k) {
    // log1p(e^k) grows as k for large k; exp stays finite up to k = 709.
    t.generator[k] = static_cast<uint16_t>(lround(256.0 * log2(1.0 + exp(k))));
  }
  for (int i = 0; i < 32; ++i) {
    t.supplementary_gain[i] = static_cast<uint16_t>(lround(4096.0 * pow(10.0, i * 10.0 / 31.0 / 20.0)));
  }
  for (int i = 0; i < 128; ++i) {
    t.virtual_gain[i] = static_cast<uint16_t>(lround(1024.0 * (1.0 + 2.0 * i / 127.0)));
    t.virtual_suppression[i] = static_cast<uint16_t>(lround(1024.0 * pow(10.0, -i / 127.0)));
  }
  return t;
}

}  // namespace

const AgcTables& GetAgcTables() {
  // C++11 runs a function-local static's initialiser once, even with concurrent first callers;
  // later calls only return the reference.
  static const AgcTables tables = BuildTables();
  return tables;
}

int32_t AgcEnergyThreshold(int db_below_full_scale) {
  // 0 dB gives 10 * 134209536 = 1342095360, which fits int32_t; a larger argument gives a smaller
  // threshold.
  const double amplitude = 32767.0 * pow(10.0, -db_below_full_scale / 20.0);
  return static_cast<int32_t>(10 * lround(amplitude * amplitude * 16.0 / 128.0));
}

}  // namespace webrtc
