/*
 * Registers negotiated header extensions on a stream's RTP modules, carrying on past refusals. The
 * remote's extensions go first, in list order, and the media extension follows if switched on, so
 * on a shared id the remote's extension wins.
 */
#include "webrtc/video/send_stream_extensions.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

void RegisterSendStreamExtensions(const std::vector<RtpRtcpModule*>& modules,
                                  const std::vector<RtpExtension>& extensions,
                                  const SendStreamExtensionSwitches& switches) {
  for (const RtpExtension& extension : extensions) {
    const RTPExtensionType type = StringToRtpExtensionType(extension.uri);
    // Skipped before any module is asked, so the switch being off leaves no log line.
    if (type == kRtpExtensionVideoContentType && !switches.video_content_type) continue;
    for (RtpRtcpModule* module : modules) {
      // An id beyond a byte would wrap onto another id.
      const bool id_fits = extension.id > 0 && extension.id <= 255;
      // The range check runs first, so the cast sees only ids from 1 to 255.
      if (!id_fits || module->RegisterSendRtpHeaderExtension(type, static_cast<uint8_t>(extension.id)) != 0) {
        RTC_LOG(LS_ERROR) << "Send stream refused header extension " << extension.uri << " id "
                      << extension.id;
        // Moves on to the next module, not the next extension, so a refusal is logged once per
        // refusing module.
        continue;
      }
      RTC_LOG(LS_INFO) << "VideoSendStreamImpl::VideoSendStreamImpl " << " ext " << extension.uri << " id "
                   << extension.id;
    }
  }
  if (!switches.media_extension) return;
  for (RtpRtcpModule* module : modules) {
    if (module->RegisterSendRtpHeaderExtension(kRtpExtensionMediaExtensionData,
                                               RtpExtension::kMediaExtensionDataDefaultId) != 0) {
      RTC_LOG(LS_ERROR) << "Send stream refused the media extension on id "
                    << RtpExtension::kMediaExtensionDataDefaultId << ": the id is taken";
    }
  }
}

}  // namespace webrtc
