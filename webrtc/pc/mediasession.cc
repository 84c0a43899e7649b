/*
 * Defines the shared names and protocol strings, classifies protocols and finds the first content
 * of a media kind in a session description. The public lookups all go through
 * GetFirstMediaContent, which walks the contents in order and asks IsMediaContentOfType; the
 * description variants then cast what it found. Null input and a failed search both give null.
 */
#include "webrtc/pc/mediasession.h"

namespace cricket {

const char NS_JINGLE_RTP[] = "urn:xmpp:jingle:apps:rtp:1";
const char NS_JINGLE_DRAFT_SCTP[] = "google:jingle:sctp";

const char CN_AUDIO[] = "audio";
const char CN_VIDEO[] = "video";
const char CN_DATA[] = "data";
const char GROUP_TYPE_BUNDLE[] = "BUNDLE";

const char kComfortNoiseCodecName[] = "CN";
const char kRtxCodecName[] = "rtx";
const char kCodecParamAssociatedPayloadType[] = "apt";
const char kH264CodecName[] = "H264";

const char kMediaProtocolSavpf[] = "RTP/SAVPF";
const char kMediaProtocolDtlsSavpf[] = "UDP/TLS/RTP/SAVPF";
const char kMediaProtocolAvpf[] = "RTP/AVPF";
const char kMediaProtocolSctp[] = "SCTP";
const char kMediaProtocolDtlsSctp[] = "DTLS/SCTP";

bool IsRtpProtocol(const std::string& protocol) {
  // The search is case-sensitive and ignores position: "UDP/TLS/RTP/SAVPF" passes, "rtp/avp" does
  // not. Empty counts as RTP, which covers a description whose protocol was not set.
  return protocol.empty() || protocol.find("RTP/") != std::string::npos;
}

bool IsSctpProtocol(const std::string& protocol) {
  return protocol == kMediaProtocolSctp ||
         protocol == kMediaProtocolDtlsSctp || protocol == "UDP/DTLS/SCTP" ||
         protocol == "TCP/DTLS/SCTP";
}

bool IsMediaContentOfType(const SessionContent* content,
                          MediaType media_type) {
  if (!content || !content->description) return false;
  // Type and kind are not checked against each other, so a video description under the SCTP type
  // still counts as video.
  if (content->type != NS_JINGLE_RTP && content->type != NS_JINGLE_DRAFT_SCTP)
    return false;
  // Gives null for a description that is not a media description, which the return turns into
  // false.
  auto* media =
      dynamic_cast<const MediaContentDescription*>(content->description.get());
  return media && media->media_type() == media_type;
}

namespace {

const SessionContent* GetFirstMediaContent(const SessionDescription* sdesc,
                                           MediaType media_type) {
  if (!sdesc) return nullptr;
  for (const SessionContent& content : sdesc->contents()) {
    if (IsMediaContentOfType(&content, media_type)) return &content;
  }
  return nullptr;
}

template <class Description>
const Description* GetFirstDescription(const SessionDescription* sdesc,
                                       MediaType media_type) {
  const SessionContent* content = GetFirstMediaContent(sdesc, media_type);
  // The cast is unchecked and relies on the caller pairing Description with its own media type; a
  // mismatched pair would compile and yield a wrongly typed pointer.
  return content ? static_cast<const Description*>(content->description.get())
                 : nullptr;
}

}  // namespace

const SessionContent* GetFirstAudioContent(const SessionDescription* sdesc) {
  return GetFirstMediaContent(sdesc, MEDIA_TYPE_AUDIO);
}

const SessionContent* GetFirstVideoContent(const SessionDescription* sdesc) {
  return GetFirstMediaContent(sdesc, MEDIA_TYPE_VIDEO);
}

const SessionContent* GetFirstDataContent(const SessionDescription* sdesc) {
  return GetFirstMediaContent(sdesc, MEDIA_TYPE_DATA);
}

const AudioContentDescription* GetFirstAudioContentDescription(
    const SessionDescription* sdesc) {
  return GetFirstDescription<AudioContentDescription>(sdesc, MEDIA_TYPE_AUDIO);
}

const VideoContentDescription* GetFirstVideoContentDescription(
    const SessionDescription* sdesc) {
  return GetFirstDescription<VideoContentDescription>(sdesc, MEDIA_TYPE_VIDEO);
}

const DataContentDescription* GetFirstDataContentDescription(
    const SessionDescription* sdesc) {
  return GetFirstDescription<DataContentDescription>(sdesc, MEDIA_TYPE_DATA);
}

}  // namespace cricket
