/*
 * Applies audio contents to a voice media channel and runs that channel's operations on the worker
 * thread. A local content goes through transport parameters, receive parameters, streams and
 * direction in that order, a remote one likewise with send parameters, and both end in
 * UpdateMediaSendRecvState_w, which switches playout and sending. The last accepted parameters of
 * either side are kept as the base into which the next content is merged. Methods ending in _w
 * make no hop to the worker themselves, while the public operations block until the worker has run
 * their lambda.
 */
#include "webrtc/pc/voicechannel.h"

#include "webrtc/pc/channelparameters.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

VoiceChannel::VoiceChannel(rtc::Thread* worker_thread,
                           rtc::Thread* network_thread,
                           rtc::Thread* signaling_thread,
                           std::unique_ptr<VoiceMediaChannel> media_channel,
                           const std::string& content_name,
                           bool rtcp_mux_required, bool srtp_required)
    : BaseChannel(worker_thread, network_thread, signaling_thread,
                  std::move(media_channel), content_name, rtcp_mux_required,
                  srtp_required) {}

VoiceChannel::~VoiceChannel() {
  PC_TRACE_SCOPE("VoiceChannel::~VoiceChannel");
  // Both use this class's operations, which are gone once the base
  // destructor runs.
  DisableMedia_w();
  Deinit();
}

bool VoiceChannel::SetAudioSend(uint32_t ssrc, bool enable,
                                const AudioOptions* options,
                                AudioSource* source) {
  // The lambda may capture the arguments by reference because Invoke returns only after it has
  // run; a posted task would outlive them.
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetAudioSend"), [&] {
        return media_channel()->SetAudioSend(ssrc, enable, options, source);
      });
}

bool VoiceChannel::CanInsertDtmf() {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("CanInsertDtmf"),
      [this] { return media_channel()->CanInsertDtmf(); });
}

bool VoiceChannel::InsertDtmf(uint32_t ssrc, int event_code, int duration_ms) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("InsertDtmf"), [&] {
        // The flag is read in the same worker task as the insertion, so no other worker task can
        // come between the two.
        return enabled() &&
               media_channel()->InsertDtmf(ssrc, event_code, duration_ms);
      });
}

bool VoiceChannel::SetOutputVolume(uint32_t ssrc, double volume) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetOutputVolume"),
      [&] { return media_channel()->SetOutputVolume(ssrc, volume); });
}

void VoiceChannel::SetRawAudioSink(
    uint32_t ssrc, std::unique_ptr<webrtc::AudioSinkInterface> sink) {
  worker_thread()->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRawAudioSink"),
      [&] { media_channel()->SetRawAudioSink(ssrc, std::move(sink)); });
}

webrtc::RtpParameters VoiceChannel::GetRtpSendParameters(uint32_t ssrc) const {
  return worker_thread()->Invoke<webrtc::RtpParameters>(
      RTC_FROM_HERE_WITH_FUNCTION("GetRtpSendParameters"),
      [&] { return media_channel()->GetRtpSendParameters(ssrc); });
}

bool VoiceChannel::SetRtpSendParameters(
    uint32_t ssrc, const webrtc::RtpParameters& parameters) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRtpSendParameters"),
      [&] { return media_channel()->SetRtpSendParameters(ssrc, parameters); });
}

webrtc::RtpParameters VoiceChannel::GetRtpReceiveParameters(
    uint32_t ssrc) const {
  return worker_thread()->Invoke<webrtc::RtpParameters>(
      RTC_FROM_HERE_WITH_FUNCTION("GetRtpReceiveParameters"),
      [&] { return media_channel()->GetRtpReceiveParameters(ssrc); });
}

bool VoiceChannel::SetRtpReceiveParameters(
    uint32_t ssrc, const webrtc::RtpParameters& parameters) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SetRtpReceiveParameters"), [&] {
        return media_channel()->SetRtpReceiveParameters(ssrc, parameters);
      });
}

void VoiceChannel::SetAudioTargetBps(uint32_t ssrc, int target_bps) {
  worker_thread()->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("SetAudioTargetBps"),
      [&] { media_channel()->SetAudioSendBitrate(ssrc, target_bps); });
}

bool VoiceChannel::GetStats(VoiceMediaInfo* stats) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("GetStats"),
      [&] { return media_channel()->GetStats(stats); });
}

std::vector<RtpSource> VoiceChannel::GetSources(uint32_t ssrc) const {
  return worker_thread()->Invoke<std::vector<RtpSource>>(
      RTC_FROM_HERE_WITH_FUNCTION("GetSources"),
      [&] { return media_channel()->GetSources(ssrc); });
}

const SessionContent* VoiceChannel::GetFirstContent(
    const SessionDescription* description) {
  return GetFirstAudioContent(description);
}

bool VoiceChannel::SetLocalContent_w(const MediaContentDescription* content,
                                     ContentAction action,
                                     std::string* error_desc) {
  PC_TRACE_SCOPE("VoiceChannel::SetLocalContent_w");
  RTC_LOG(LS_INFO) << "Setting local voice description, this=0x"
                   << static_cast<const void*>(this);
  if (!content) {
    if (error_desc)
      *error_desc = "Can't find audio content in local description.";
    return false;
  }
  const auto* audio = static_cast<const AudioContentDescription*>(content);
  // The filtered list goes to both the transport and the media channel, so the two work from the
  // same header extensions.
  const std::vector<webrtc::RtpExtension> extensions =
      GetFilteredRtpHeaderExtensions(audio->rtp_header_extensions());
  if (!SetRtpTransportParameters(content, action, CS_LOCAL, extensions,
                                 error_desc)) {
    return false;
  }
  // Starts from the last accepted parameters, so an update that leaves something out, such as the
  // codecs, can keep what was set before.
  const AudioRecvParameters params =
      MergeRecvParameters(last_recv_params_, audio, extensions);
  if (!media_channel()->SetRecvParameters(params)) {
    if (error_desc)
      *error_desc = "Failed to set local audio description recv parameters.";
    return false;
  }
  // Stored only after the media channel took them; a refused set must not become the base of the
  // next merge.
  last_recv_params_ = params;
  // A failure here comes after the receive parameters were applied and stored, and they stay so.
  // The general text below replaces any detail the callee wrote.
  if (!UpdateLocalStreams_w(audio->streams(), action, error_desc)) {
    if (error_desc)
      *error_desc = "Failed to set local audio description streams.";
    return false;
  }
  // The direction has to be in place before the update below, which logs it and sets playout and
  // sending for the new content.
  set_local_content_direction(audio->direction());
  UpdateMediaSendRecvState_w();
  return true;
}

// Mirrors SetLocalContent_w with the other half of the state: CS_REMOTE, last_send_params_ and the
// remote direction.
bool VoiceChannel::SetRemoteContent_w(const MediaContentDescription* content,
                                      ContentAction action,
                                      std::string* error_desc) {
  PC_TRACE_SCOPE("VoiceChannel::SetRemoteContent_w");
  RTC_LOG(LS_INFO) << "Setting remote voice description, this=0x"
                   << static_cast<const void*>(this);
  if (!content) {
    if (error_desc)
      *error_desc = "Can't find audio content in remote description.";
    return false;
  }
  const auto* audio = static_cast<const AudioContentDescription*>(content);
  const std::vector<webrtc::RtpExtension> extensions =
      GetFilteredRtpHeaderExtensions(audio->rtp_header_extensions());
  if (!SetRtpTransportParameters(content, action, CS_REMOTE, extensions,
                                 error_desc)) {
    return false;
  }
  // For example, a first content with a bandwidth of 64000 followed by an update without codecs or
  // bandwidth gives parameters that keep the codecs but carry -1 as bandwidth.
  const AudioSendParameters params =
      MergeSendParameters(last_send_params_, audio, extensions);
  if (!media_channel()->SetSendParameters(params)) {
    if (error_desc)
      *error_desc = "Failed to set remote audio description send parameters.";
    return false;
  }
  last_send_params_ = params;
  if (!UpdateRemoteStreams_w(audio->streams(), action, error_desc)) {
    if (error_desc)
      *error_desc = "Failed to set remote audio description streams.";
    return false;
  }
  set_remote_content_direction(audio->direction());
  UpdateMediaSendRecvState_w();
  return true;
}

// Both switches are set on each run, even if unchanged, so a caller need not know the previous
// state. An enabled channel with a receive-only local content and no remote one gets playout on
// and sending off.
void VoiceChannel::UpdateMediaSendRecvState_w() {
  const bool recv = IsReadyToReceiveMedia_w();
  media_channel()->SetPlayout(recv);
  const bool send = IsReadyToSendMedia_w();
  media_channel()->SetSend(send);
  // The directions are printed as numbers: a receive-only local content shows as localdirect=2, an
  // unset remote one as remotedirect=0.
  RTC_LOG(LS_INFO) << "Changing voice state, recv=" << recv
                   << " send=" << send << ",this=0x"
                   << static_cast<const void*>(this)
                   << ", localdirect=" << local_content_direction()
                   << ", remotedirect=" << remote_content_direction();
}

}  // namespace cricket
