#ifndef WEBRTC_PC_MEDIASESSIONEXTENSIONS_H_
#define WEBRTC_PC_MEDIASESSIONEXTENSIONS_H_

#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/pc/idallocator.h"

namespace cricket {

// RTP header extension lists of offers and answers. In one offer an URI
// has one id across audio and video, and two bindings never share an id.

using RtpHeaderExtensions = std::vector<webrtc::RtpExtension>;

// Ids 1 to 14: RFC 8285 reserves 15 in the one-byte header form.
constexpr int kMinRtpHeaderExtensionId = 1;
constexpr int kMaxRtpHeaderExtensionId = 14;
constexpr int kReservedRtpHeaderExtensionId = 15;

// The bindings made while one offer is built.
struct HeaderExtensionBindings {
  HeaderExtensionBindings()
      : allocator(kMinRtpHeaderExtensionId, kMaxRtpHeaderExtensionId) {}

  IdAllocator allocator;
  RtpHeaderExtensions plain;
  RtpHeaderExtensions encrypted;
};

// Gives each extension of the current description its bound id, or binds
// it; an extension without a free id is left out.
void AdoptCurrentHeaderExtensions(RtpHeaderExtensions* extensions,
                                  HeaderExtensionBindings* bindings);
// Appends the reference extensions that |offered| lacks, under their bound
// id or a new plain binding.
void AppendNewHeaderExtensions(const RtpHeaderExtensions& reference,
                               RtpHeaderExtensions* offered,
                               HeaderExtensionBindings* bindings);
// Appends an encrypted copy of every plain encryptable extension that has
// none yet, each under its own id.
void AppendEncryptedHeaderExtensions(RtpHeaderExtensions* extensions,
                                     HeaderExtensionBindings* bindings);
// The local extensions the offer also has, with the offer's ids and flags;
// |prefer_encrypted| takes an encrypted offered version when there is one.
RtpHeaderExtensions NegotiateAnswerHeaderExtensions(
    const RtpHeaderExtensions& local, const RtpHeaderExtensions& offered,
    bool prefer_encrypted);

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONEXTENSIONS_H_
