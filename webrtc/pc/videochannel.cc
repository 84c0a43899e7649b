/*
 * Connects the signalling side of a video call to its media channel. The public calls hop to the
 * worker thread and block there until the media channel has answered. The content setters do no
 * hop themselves; they apply a session description in steps, from transport to codec parameters,
 * streams and direction, and finish by recomputing whether to send. Parameters accepted by the
 * media channel are remembered, so that the next description is merged into them.
 */
#include "webrtc/pc/videochannel.h"

#include "webrtc/pc/channelparameters.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

VideoChannel::VideoChannel(rtc::Thread* worker_thread,
                           rtc::Thread* network_thread,
                           rtc::Thread* signaling_thread,
                           std::unique_ptr<VideoMediaChannel> media_channel,
                           const std::string& content_name,
                           bool rtcp_mux_required, bool srtp_required)
    : BaseChannel(worker_thread, network_thread, signaling_thread,
                  std::move(media_channel), content_name, rtcp_mux_required,
                  srtp_required) {}

VideoChannel::~VideoChannel() {
  PC_TRACE_SCOPE("VideoChannel::~VideoChannel");
  // Both use this class's operations, which are gone once the base
  // destructor runs.
  DisableMedia_w();
  Deinit();
}

// The media channel's answer is not passed on, so true means only that the call was made on the
// worker.
bool VideoChannel::SetSink(uint32_t ssrc,
                           rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  worker_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("SetSink"), [&] {
    media_channel()->SetSink(ssrc, sink);
  });
  return true;
}

bool VideoChannel::SetVideoSend(
    uint32_t ssrc, bool enable, const VideoOptions* options,
    rtc::VideoSourceInterface<webrtc::VideoFrame>* source) {
  // Capturing by reference works here and in the calls below because Invoke returns only after the
  // lambda has run, so the caller's arguments are still alive.
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetVideoSend"), [&] {
        return media_channel()->SetVideoSend(ssrc, enable, options, source);
      });
}

webrtc::RtpParameters VideoChannel::GetRtpSendParameters(uint32_t ssrc) const {
  return worker_thread()->Invoke<webrtc::RtpParameters>(
      RTC_FROM_HERE_WITH_FUNCTION("GetRtpSendParameters"),
      [&] { return media_channel()->GetRtpSendParameters(ssrc); });
}

bool VideoChannel::SetRtpSendParameters(
    uint32_t ssrc, const webrtc::RtpParameters& parameters) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRtpSendParameters"),
      [&] { return media_channel()->SetRtpSendParameters(ssrc, parameters); });
}

webrtc::RtpParameters VideoChannel::GetRtpReceiveParameters(
    uint32_t ssrc) const {
  return worker_thread()->Invoke<webrtc::RtpParameters>(
      RTC_FROM_HERE_WITH_FUNCTION("GetRtpReceiveParameters"),
      [&] { return media_channel()->GetRtpReceiveParameters(ssrc); });
}

bool VideoChannel::SetRtpReceiveParameters(
    uint32_t ssrc, const webrtc::RtpParameters& parameters) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRtpReceiveParameters"), [&] {
        return media_channel()->SetRtpReceiveParameters(ssrc, parameters);
      });
}

void VideoChannel::FillBitrateInfo(BandwidthEstimationInfo* info) {
  worker_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("FillBitrateInfo"),
                                [&] { media_channel()->FillBitrateInfo(info); });
}

bool VideoChannel::GetStats(VideoMediaInfo* stats) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("GetStats"),
      [&] { return media_channel()->GetStats(stats); });
}

const SessionContent* VideoChannel::GetFirstContent(
    const SessionDescription* description) {
  return GetFirstVideoContent(description);
}

// The local description says what this side will receive, so it sets the receive parameters. A
// failure returns at once without undoing earlier steps: if the streams fail, the new receive
// parameters stay in force but the direction is unchanged. |error_desc| may be null.
bool VideoChannel::SetLocalContent_w(const MediaContentDescription* content,
                                     ContentAction action,
                                     std::string* error_desc) {
  PC_TRACE_SCOPE("VideoChannel::SetLocalContent_w");
  RTC_LOG(LS_INFO) << "Setting local video description";
  if (!content) {
    if (error_desc)
      *error_desc = "Can't find video content in local description.";
    return false;
  }
  // The cast is unchecked, so the caller must pass a video description.
  const auto* video = static_cast<const VideoContentDescription*>(content);
  const std::vector<webrtc::RtpExtension> extensions =
      GetFilteredRtpHeaderExtensions(video->rtp_header_extensions());
  if (!SetRtpTransportParameters(content, action, CS_LOCAL, extensions,
                                 error_desc)) {
    return false;
  }
  const VideoRecvParameters params =
      MergeRecvParameters(last_recv_params_, video, extensions);
  if (!media_channel()->SetRecvParameters(params)) {
    if (error_desc)
      *error_desc = "Failed to set local video description recv parameters.";
    return false;
  }
  // Stored only after the media channel accepted them, so a refused description does not become
  // the base of the next merge.
  last_recv_params_ = params;
  if (!UpdateLocalStreams_w(video->streams(), action, error_desc)) {
    // Replaces any text the stream update wrote, whereas a transport failure above keeps the
    // message it was given.
    if (error_desc)
      *error_desc = "Failed to set local video description streams.";
    return false;
  }
  set_local_content_direction(video->direction());
  // Comes last so that the decision to send is made with the new streams and direction in place.
  UpdateMediaSendRecvState_w();
  return true;
}

// Mirrors SetLocalContent_w with the roles turned round: what the remote side describes sets the
// send parameters here. Steps already taken are likewise kept when a later one fails.
bool VideoChannel::SetRemoteContent_w(const MediaContentDescription* content,
                                      ContentAction action,
                                      std::string* error_desc) {
  PC_TRACE_SCOPE("VideoChannel::SetRemoteContent_w");
  RTC_LOG(LS_INFO) << "Setting remote video description";
  if (!content) {
    if (error_desc)
      *error_desc = "Can't find video content in remote description.";
    return false;
  }
  const auto* video = static_cast<const VideoContentDescription*>(content);
  const std::vector<webrtc::RtpExtension> extensions =
      GetFilteredRtpHeaderExtensions(video->rtp_header_extensions());
  if (!SetRtpTransportParameters(content, action, CS_REMOTE, extensions,
                                 error_desc)) {
    return false;
  }
  // Merging starts from the last accepted parameters. The flag below is only ever raised, so a
  // description without conference mode does not switch it off.
  VideoSendParameters params =
      MergeSendParameters(last_send_params_, video, extensions);
  // Once on, conference mode stays on for the channel's life.
  if (video->conference_mode())
    params.conference_mode = true;
  if (!media_channel()->SetSendParameters(params)) {
    if (error_desc)
      *error_desc = "Failed to set remote video description send parameters.";
    return false;
  }
  last_send_params_ = params;
  if (!UpdateRemoteStreams_w(video->streams(), action, error_desc)) {
    if (error_desc)
      *error_desc = "Failed to set remote video description streams.";
    return false;
  }
  set_remote_content_direction(video->direction());
  UpdateMediaSendRecvState_w();
  return true;
}

// Switches sending only; nothing is done for receiving. A refusal by the media channel is logged
// but not returned, so the content setters still report success, and the final log line shows the
// requested value, not the outcome.
void VideoChannel::UpdateMediaSendRecvState_w() {
  const bool send = IsReadyToSendMedia_w();
  if (!media_channel()->SetSend(send))
    RTC_LOG(LS_ERROR) << "Failed to SetSend on video channel";
  RTC_LOG(LS_INFO) << "Changing video state, send=" << send;
}

}  // namespace cricket
