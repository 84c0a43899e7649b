/*
 * Builds starting parameters by adding one default encoding to an otherwise default record.
 */
#include "webrtc/api/rtpparametersfactory.h"

namespace cricket {

webrtc::RtpParameters CreateRtpParametersWithOneEncoding() {
  webrtc::RtpParameters parameters;
  webrtc::RtpEncodingParameters encoding;
  parameters.encodings.push_back(encoding);
  return parameters;
}

}  // namespace cricket
