#ifndef WEBRTC_VIDEO_SEND_STREAM_EXTENSIONS_H_
#define WEBRTC_VIDEO_SEND_STREAM_EXTENSIONS_H_

#include <vector>

#include "webrtc/api/rtpparameters.h"

namespace webrtc {

class RtpRtcpModule;

struct SendStreamExtensionSwitches {
  // The field trial "WebRTC-VideoContentTypeExtension" is "Enabled...".
  bool video_content_type = false;
  // The process's video media-extension switch: type 13 on id 14 as well.
  bool media_extension = false;
};

// Registers the stream's header extensions on every module, in order. The
// ids and URIs come from the remote description, so an extension a module
// refuses (an unknown URI, an id already taken) is skipped with an error
// line instead of ending the service; the media extension too, when the
// remote put another extension on its id.
void RegisterSendStreamExtensions(const std::vector<RtpRtcpModule*>& modules,
                                  const std::vector<RtpExtension>& extensions,
                                  const SendStreamExtensionSwitches& switches);

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SEND_STREAM_EXTENSIONS_H_
