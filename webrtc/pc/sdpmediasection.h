#ifndef WEBRTC_PC_SDPMEDIASECTION_H_
#define WEBRTC_PC_SDPMEDIASECTION_H_

#include <stddef.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/pc/mediacontentdescription.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace webrtc {

// What one media section of a document reads into.
struct MediaSectionState {
  std::string content_name;
  bool bundle_only = false;
  cricket::TransportDescription transport;
};

// Reads the lines after an m= line up to the next m= line or the end of
// the text; appends the section's candidates to |candidates| on success.
bool ReadMediaSection(const std::string& message, int mline_index,
                      const std::string& protocol,
                      const std::vector<int>& payload_types, size_t* pos,
                      MediaSectionState* state,
                      cricket::MediaContentDescription* media,
                      std::vector<std::unique_ptr<JsepIceCandidate>>* candidates,
                      SdpParseError* error);

// Reads a c= line ("c=IN IP4 192.0.2.1").
bool ReadConnectionLine(const std::string& line, rtc::SocketAddress* address,
                        SdpParseError* error);

// Appends the SCTP pseudo-codec with |port|; false when there is one.
bool AddSctpDataCodec(cricket::DataContentDescription* data, int port);

}  // namespace webrtc

#endif  // WEBRTC_PC_SDPMEDIASECTION_H_
