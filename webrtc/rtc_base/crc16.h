#ifndef WEBRTC_RTC_BASE_CRC16_H_
#define WEBRTC_RTC_BASE_CRC16_H_

#include <stddef.h>
#include <stdint.h>

// Continues CRC-16/ARC (reflected polynomial 0xA001, no initial or final
// inversion) over `buf`. Start with 0; chain calls to cover data in pieces.
uint16_t UpdateCrc16(uint16_t crc, const void* buf, size_t len);

#endif  // WEBRTC_RTC_BASE_CRC16_H_
