#ifndef WEBRTC_MEDIA_BASE_RTPUTILS_H_
#define WEBRTC_MEDIA_BASE_RTPUTILS_H_

#include <stddef.h>
#include <stdint.h>

namespace cricket {

constexpr size_t kMinRtpPacketLen = 12;
constexpr size_t kMinRtcpPacketLen = 4;
constexpr size_t kMaxRtpPacketLen = 2048;

// Header field readers; false below the header's size or for a null
// pointer.
bool GetRtpSeqNum(const void* data, size_t len, int* value);
bool GetRtpSsrc(const void* data, size_t len, uint32_t* value);
bool GetRtcpType(const void* data, size_t len, int* value);

// At least 12 bytes of RTP version 2.
bool IsRtpPacket(const void* data, size_t len);
// 0 to 127.
bool IsValidRtpPayloadType(int payload_type);
// RTCP 4 to 2048 bytes, RTP 12 to 2048 bytes.
bool IsValidRtpRtcpPacketSize(bool rtcp, size_t size);
// "RTCP" or "RTP", for log lines.
const char* RtpRtcpName(bool rtcp);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_RTPUTILS_H_
