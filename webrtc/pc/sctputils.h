#ifndef WEBRTC_PC_SCTPUTILS_H_
#define WEBRTC_PC_SCTPUTILS_H_

#include <stddef.h>

#include <string>

#include "webrtc/api/datachannelinterface.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"

namespace webrtc {

// The in-band OPEN and OPEN_ACK control messages of SCTP data channels
// (the data channel establishment protocol, RFC 8832): OPEN is
//   type 0x03 | channel type | priority (2) | reliability parameter (4) |
//   label length (2) | protocol length (2) | label | protocol
// in network byte order; OPEN_ACK is the single byte 0x02.

// The longest label or protocol an OPEN message can carry.
constexpr size_t kMaxOpenMessageStringLength = 0xFFFF;

// False, writing nothing, when the label or protocol is too long.
bool WriteDataChannelOpenMessage(const std::string& label,
                                 const DataChannelInit& config,
                                 rtc::CopyOnWriteBuffer* payload);
void WriteDataChannelOpenAckMessage(rtc::CopyOnWriteBuffer* payload);

// Appends the label and protocol to |label| and |config->protocol| and sets
// the ordering and retransmission limits; the other fields stay. False,
// with a warning naming the first field missing, for a short message.
bool ParseDataChannelOpenMessage(const rtc::CopyOnWriteBuffer& payload,
                                 std::string* label, DataChannelInit* config);
bool ParseDataChannelOpenAckMessage(const rtc::CopyOnWriteBuffer& payload);
// Whether the first byte is the OPEN type.
bool IsOpenMessage(const rtc::CopyOnWriteBuffer& payload);

}  // namespace webrtc

#endif  // WEBRTC_PC_SCTPUTILS_H_
