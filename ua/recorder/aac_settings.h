#ifndef UA_RECORDER_AAC_SETTINGS_H_
#define UA_RECORDER_AAC_SETTINGS_H_

#include <stddef.h>
#include <stdint.h>

// The AAC recording's settings and its ADTS framing.

constexpr size_t kAdtsHeaderSize = 7;
// The ADTS frame length field has 13 bits.
constexpr size_t kMaxAdtsFrameSize = 8191;

// Bits per second by rate (8000 .. 48000) and quality 0..2; 64000 otherwise.
int32_t AacBitrate(int32_t sample_rate, int32_t quality);
// quality + 1, or 1 for a quality outside 0..2.
int32_t AacQualityLevel(int32_t quality);
// The MPEG-4 sampling-frequency index; 4 for a rate not in the table.
int32_t AdtsFrequencyIndex(int32_t sample_rate);
// The 7-byte header (MPEG-2, AAC LC, mono, no CRC, variable rate) of a
// frame of `frame_length` bytes, header included (at most kMaxAdtsFrameSize).
void WriteAdtsHeader(int32_t frequency_index, size_t frame_length, uint8_t* header);

#endif  // UA_RECORDER_AAC_SETTINGS_H_
