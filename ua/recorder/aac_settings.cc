#include "ua/recorder/aac_settings.h"

int32_t AacBitrate(int32_t sample_rate, int32_t quality) {
  struct Row {
    int32_t rate;
    int32_t bitrates[3];
  };
  static const Row kTable[] = {{8000, {16000, 18000, 20000}},    {16000, {32000, 40000, 48000}},
                               {22050, {40000, 44000, 72000}},   {32000, {64000, 80000, 96000}},
                               {44100, {80000, 104000, 128000}}, {48000, {80000, 104000, 128000}}};
  if (quality < 0 || quality > 2) return 64000;
  for (const Row& row : kTable)
    if (row.rate == sample_rate) return row.bitrates[quality];
  return 64000;
}

int32_t AacQualityLevel(int32_t quality) { return quality >= 0 && quality <= 2 ? quality + 1 : 1; }

int32_t AdtsFrequencyIndex(int32_t sample_rate) {
  static const int32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kRates) / sizeof(kRates[0])); ++i)
    if (kRates[i] == sample_rate) return i;
  return 4;
}

void WriteAdtsHeader(int32_t frequency_index, size_t frame_length, uint8_t* header) {
  const auto length = static_cast<uint32_t>(frame_length);
  header[0] = 0xFF;
  header[1] = 0xF9;
  header[2] = static_cast<uint8_t>(0x40 + (frequency_index << 2));
  header[3] = static_cast<uint8_t>(0x40 + (length >> 11));
  header[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
  header[5] = static_cast<uint8_t>(((length & 7) << 5) + 0x1F);
  header[6] = 0xFC;
}
