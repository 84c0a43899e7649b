#ifndef WEBRTC_PC_CHANNELPARAMETERS_H_
#define WEBRTC_PC_CHANNELPARAMETERS_H_

#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/pc/mediacontentdescription.h"

namespace cricket {

// The receive parameters a local content gives its media channel: the last
// accepted ones with the content's codecs (when it has any), its filtered
// header extensions (when it sets any) and its RTCP reduced-size flag.
template <class Parameters, class Content>
Parameters MergeRecvParameters(
    const Parameters& last, const Content* content,
    const std::vector<webrtc::RtpExtension>& extensions) {
  Parameters params = last;
  if (content->has_codecs())
    params.codecs = content->codecs();
  if (content->rtp_header_extensions_set())
    params.extensions = extensions;
  params.rtcp.reduced_size = content->rtcp_reduced_size();
  return params;
}

// The send parameters of a remote content: as above, and its bandwidth,
// so a content without one sets -1 (no limit) again.
template <class Parameters, class Content>
Parameters MergeSendParameters(
    const Parameters& last, const Content* content,
    const std::vector<webrtc::RtpExtension>& extensions) {
  Parameters params = MergeRecvParameters(last, content, extensions);
  params.max_bandwidth_bps = content->bandwidth();
  return params;
}

}  // namespace cricket

#endif  // WEBRTC_PC_CHANNELPARAMETERS_H_
