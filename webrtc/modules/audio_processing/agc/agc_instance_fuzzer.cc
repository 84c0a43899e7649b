// Feeds the fixed-point gain control random settings and frames in the
// capture road's order (render frame, analysis, processing), with the level
// the caller reports taken from the input or from the last recommendation.
// Byte 0: mode (0..4) and rate; bytes 1-4: level range; bytes 5-7: target,
// compression and limiter; then per frame one control byte and the samples.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "webrtc/modules/audio_processing/agc/agc_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8)
    return 0;
  static const uint32_t kRates[5] = {8000, 16000, 32000, 48000, 44100};
  const int16_t mode = static_cast<int16_t>(data[0] % 5);
  const uint32_t rate = kRates[(data[0] / 5) % 5];
  const int32_t min_level = static_cast<int8_t>(data[1]) * (data[2] & 0x0F ? 1 : 1000);
  const int32_t max_level = (data[3] | (data[4] << 8)) * (data[2] & 0xF0 ? 1 : 2048);
  const webrtc::AgcConfig config = {static_cast<int16_t>(static_cast<int8_t>(data[5]) / 3),
                                    static_cast<int16_t>(static_cast<int8_t>(data[6])),
                                    static_cast<uint8_t>(data[7] % 3)};
  data += 8;
  size -= 8;

  webrtc::AgcInstancePtr agc(webrtc::AgcCreate());
  const bool ranged = webrtc::AgcInit(agc.get(), min_level, max_level, mode, rate) == 0;
  webrtc::AgcSetConfig(agc.get(), config);
  const size_t samples = rate == 8000 ? 80 : 160;
  int16_t low[160], high[160];
  int16_t* bands[2] = {low, high};
  const int16_t* in[2] = {low, high};
  int32_t level = max_level;
  while (size >= 1) {
    const uint8_t control = data[0];
    ++data;
    --size;
    const size_t bytes = std::min(size, samples * sizeof(int16_t));
    memset(low, 0, sizeof(low));
    memcpy(low, data, bytes);
    data += bytes;
    size -= bytes;
    for (size_t n = 0; n < samples; ++n)
      high[n] = static_cast<int16_t>(low[n] ^ 0x5555);
    const size_t band_count = 1 + (control & 1);
    if (control & 2)
      webrtc::AgcAddRender(agc.get(), high, samples);
    if (control & 4)
      level = min_level + (control >> 4);
    int32_t virtual_level = 0;
    const int analysed = mode == webrtc::kAgcModeAdaptiveDigital
                             ? webrtc::AgcVirtualMic(agc.get(), bands, band_count, samples, level,
                                                     &virtual_level)
                             : webrtc::AgcAnalyzeMic(agc.get(), bands, band_count, samples);
    int32_t level_out = 0;
    uint8_t warning = 0;
    const int processed = webrtc::AgcProcess(agc.get(), in, band_count, samples, bands, level,
                                             &level_out, (control >> 3) & 1, &warning);
    // A recommendation stays inside the microphone's range.
    if (ranged && analysed == 0 && processed == 0 && mode == webrtc::kAgcModeAdaptiveAnalog &&
        (level_out < agc->minimum_level || level_out > agc->analog_maximum)) {
      abort();
    }
    if (processed == 0)
      level = level_out;
  }
  return 0;
}
