/*
 * Computes the mobile echo controller's lookup tables from formulas and stores its two starting
 * echo paths as constants. The formulas run once, on the first request, and later calls return a
 * reference to the same read-only object.
 */
#include "webrtc/modules/audio_processing/aec/mobile_aec_tables.h"

#include <math.h>

#include <algorithm>

namespace webrtc {
namespace {

MobileAecTables BuildTables() {
  MobileAecTables t;
  for (int i = 0; i < 64; ++i) {
    t.window[i] = static_cast<int16_t>(lround(16384 * sin(M_PI * i / 129)));
  }
  // The sine rule would give 16383 here (16384·sin(64π/129) = 16382.8), so full scale in Q14 is
  // set by hand.
  t.window[64] = 16384;
  for (int k = 0; k < 360; ++k) {
    t.cos_q13[k] = static_cast<int16_t>(trunc(8192 * cos(k * M_PI / 180)));
    t.sin_q13[k] = static_cast<int16_t>(trunc(8192 * sin(k * M_PI / 180)));
  }
  // Where the tuned table differs from the rule.
  t.cos_q13[0] = 8192;
  // The rule gives -8192 at 180°; the table stops one short of it.
  t.cos_q13[180] = -8191;
  t.cos_q13[300] = 4095;
  t.sin_q13[90] = 8191;
  t.sin_q13[150] = 4096;
  t.sin_q13[210] = -4095;
  t.sin_q13[270] = -8191;
  for (int i = 0; i < kMobileAecBins; ++i) {
    // From bin 31 on the value stays at 34² · 256 = 295936, down from 65² · 256 = 1081600 in bin
    // 0.
    const int32_t v = 65 - std::min(i, 31);
    t.initial_noise[i] = v * v * 256;
  }
  return t;
}

}  // namespace

const MobileAecTables& GetMobileAecTables() {
  // C++ runs this initialiser once even when several threads make the first call together.
  static const MobileAecTables tables = BuildTables();
  return tables;
}

// Measured echo paths of a handset, bin 0 first.
const int16_t kMobileAecEchoPath8k[kMobileAecBins] = {
    2040, 1815, 1590, 1498, 1405, 1395, 1385, 1418, 1451, 1506, 1562, 1644, 1726,
    1804, 1882, 1918, 1953, 1982, 2010, 2025, 2040, 2034, 2027, 2021, 2014, 1997,
    1980, 1925, 1869, 1800, 1732, 1683, 1635, 1604, 1572, 1545, 1517, 1481, 1444,
    1405, 1367, 1331, 1294, 1270, 1245, 1239, 1233, 1247, 1260, 1282, 1303, 1338,
    1373, 1407, 1441, 1470, 1499, 1524, 1549, 1565, 1582, 1601, 1621, 1649, 1676};
const int16_t kMobileAecEchoPath16k[kMobileAecBins] = {
    2040, 1590, 1405, 1385, 1451, 1562, 1726, 1882, 1953, 2010, 2040, 2027, 2014,
    1980, 1869, 1732, 1635, 1572, 1517, 1444, 1367, 1294, 1245, 1233, 1260, 1303,
    1373, 1441, 1499, 1549, 1582, 1621, 1676, 1741, 1802, 1861, 1921, 1983, 2040,
    2102, 2170, 2265, 2375, 2515, 2651, 2781, 2922, 3075, 3253, 3471, 3738, 3976,
    4151, 4258, 4308, 4288, 4270, 4253, 4237, 4179, 4086, 3947, 3757, 3484, 3153};

}  // namespace webrtc
