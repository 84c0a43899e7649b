#ifndef WEBRTC_MEDIA_BASE_RTPUTILS_H_
#define WEBRTC_MEDIA_BASE_RTPUTILS_H_

#include <stddef.h>
#include <stdint.h>

namespace cricket {

constexpr size_t kMinRtpPacketLen = 12;
constexpr size_t kMinRtcpPacketLen = 4;
constexpr size_t kMaxRtpPacketLen = 2048;

// The fixed RTP header fields as the helpers read and write them.
struct RtpHeader {
  int payload_type = 0;
  int seq_num = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
};

// Header field readers; false below the header's size or for a null
// pointer.
bool GetRtpPayloadType(const void* data, size_t len, int* value);
bool GetRtpHeader(const void* data, size_t len, RtpHeader* header);
// 12 bytes, the CSRCs and the header extension; false when the packet is
// shorter than that.
bool GetRtpHeaderLen(const void* data, size_t len, size_t* value);
bool GetRtpSeqNum(const void* data, size_t len, int* value);
bool GetRtpSsrc(const void* data, size_t len, uint32_t* value);
bool GetRtcpType(const void* data, size_t len, int* value);

// A 12-byte version 2 header without padding, extension, CSRCs or marker;
// false, writing nothing, for a short buffer, a payload type outside 0..127
// or a sequence number outside 0..65535.
bool SetRtpHeader(void* data, size_t len, const RtpHeader& header);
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
