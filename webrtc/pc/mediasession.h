#ifndef WEBRTC_PC_MEDIASESSION_H_
#define WEBRTC_PC_MEDIASESSION_H_

#include <string>

#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/pc/mediacontentdescription.h"

namespace cricket {

// Protocol types of a content.
extern const char NS_JINGLE_RTP[];
extern const char NS_JINGLE_DRAFT_SCTP[];

// Content names of new contents and the bundle group's semantics.
extern const char CN_AUDIO[];
extern const char CN_VIDEO[];
extern const char CN_DATA[];
extern const char GROUP_TYPE_BUNDLE[];

extern const char kComfortNoiseCodecName[];
extern const char kRtxCodecName[];
extern const char kCodecParamAssociatedPayloadType[];
extern const char kH264CodecName[];

// Media protocols the offers use.
extern const char kMediaProtocolSavpf[];
extern const char kMediaProtocolDtlsSavpf[];
extern const char kMediaProtocolAvpf[];
extern const char kMediaProtocolSctp[];
extern const char kMediaProtocolDtlsSctp[];

// Empty, or holding "RTP/" anywhere.
bool IsRtpProtocol(const std::string& protocol);
// Exactly "SCTP", "DTLS/SCTP", "UDP/DTLS/SCTP" or "TCP/DTLS/SCTP".
bool IsSctpProtocol(const std::string& protocol);

// A content of either protocol type whose description has |media_type|.
bool IsMediaContentOfType(const SessionContent* content, MediaType media_type);

// The first content of the kind, none when |sdesc| is null or has none.
const SessionContent* GetFirstAudioContent(const SessionDescription* sdesc);
const SessionContent* GetFirstVideoContent(const SessionDescription* sdesc);
const SessionContent* GetFirstDataContent(const SessionDescription* sdesc);
const AudioContentDescription* GetFirstAudioContentDescription(
    const SessionDescription* sdesc);
const VideoContentDescription* GetFirstVideoContentDescription(
    const SessionDescription* sdesc);
const DataContentDescription* GetFirstDataContentDescription(
    const SessionDescription* sdesc);

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSION_H_
