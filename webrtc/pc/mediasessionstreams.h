#ifndef WEBRTC_PC_MEDIASESSIONSTREAMS_H_
#define WEBRTC_PC_MEDIASESSIONSTREAMS_H_

#include <stdint.h>

#include <vector>

#include "webrtc/media/base/streamparams.h"
#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/pc/mediacontentdescription.h"
#include "webrtc/pc/mediasessionoptions.h"

namespace cricket {

// Send streams of offers and answers: a track of the current description
// keeps its SSRCs; a new track gets random SSRCs no current stream holds.

// Appends the streams of every media content of |sdesc| (none: nothing).
void GetCurrentStreamParams(const SessionDescription* sdesc,
                            StreamParamsVec* streams);

// Appends |count| SSRCs, none 0, none held by |current_streams| or drawn
// earlier in this call.
void GenerateUniqueSsrcs(const StreamParamsVec& current_streams, int count,
                         std::vector<uint32_t>* ssrcs);

// Adds the content's send streams of |media_type| from |options|; new
// streams are appended to |current_streams| too. SCTP contents get none;
// without any send stream and with |add_legacy_stream| an SSRC-only stream.
void AddContentStreams(MediaType media_type, const MediaSessionOptions& options,
                       StreamParamsVec* current_streams,
                       MediaContentDescription* description,
                       bool add_legacy_stream);

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONSTREAMS_H_
