// What LinuxVyraCarrier sends to the engine library beyond heartbeats: the
// join and leave answers and everything the engine reports.
#include "ua/api/linux_api/linux_client_api/linux_vyra_carrier.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kLogTag[] = "LinuxServer";
constexpr char kLogClass[] = "LinuxVyraCarrier";

#define CARRIER_LOG(sev) RTC_LOG_TAG(sev, kLogTag, kLogClass)

}  // namespace

void LinuxVyraCarrier::SendAnswer(uint32_t seq, uint16_t cmd, const std::string& body,
                                  int delay_ms) {
  server_handler_->SendAnswer(seq, cmd, body, delay_ms);
}

void LinuxVyraCarrier::SendNotify(uint16_t cmd, const std::string& body) {
  server_handler_->SendNotify(cmd, body);
}

void LinuxVyraCarrier::SendJoinAck(void* context, int code) {
  if (!context) return;
  LinuxVyraCarrier* carrier = static_cast<LinuxVyraCarrier*>(context);
  carrier->SetJoinState(code == 0 ? kJoined : kIdle);
  CARRIER_LOG(LS_INFO) << "send join ack";
  carrier->SendAnswer(carrier->RecordedSeq(kJoinSeq), AGENT_ACK_JOIN_CHANNEL,
                      BuildResultBody(code));
}

void LinuxVyraCarrier::OnLeaveChannelResult(int result) {
  CARRIER_LOG(LS_INFO) << "onLeaveChannelResult result " << result;
  SendAnswer(RecordedSeq(kLeaveSeq), AGENT_ACK_LEAVE_CHANNEL, BuildResultBody(result),
             kAgentLeaveAnswerDelayMs);
}

void LinuxVyraCarrier::OnRemoteUserOnLineNotify(const std::string& user_id) {
  SendNotify(AGENT_NOTIFY_REMOTE_USER_ONLINE, BuildUserIdBody(user_id));
}

void LinuxVyraCarrier::OnRemoteUserOffLineNotify(const std::string& user_id) {
  SendNotify(AGENT_NOTIFY_REMOTE_USER_OFFLINE, BuildUserIdBody(user_id));
}

void LinuxVyraCarrier::OnPublishChangeNotify(int code, bool published) {
  SendNotify(AGENT_ACK_PUBLISH, BuildPublishResultBody(code, published ? 1 : 0));
}

void LinuxVyraCarrier::OnBye(int code) {
  CARRIER_LOG(LS_INFO) << "onBye";
  SendNotify(AGENT_NOTIFY_BYE, BuildResultBody(code, "failed"));
  Release(-1);
}

void LinuxVyraCarrier::OnEngineError(int code) {
  SendNotify(AGENT_NOTIFY_BYE, BuildResultBody(code, "failed"));
}

void LinuxVyraCarrier::OnEngineWarning(int code) {
  SendNotify(AGENT_NOTIFY_WARNING, BuildResultBody(code, "warning"));
}

void LinuxVyraCarrier::OnVideoDataReceived(const std::string& user_id, int tag,
                                           const void* data, int length) {
  server_handler_->SendVideoData(user_id, static_cast<uint32_t>(tag), data,
                                 length > 0 ? length : 0);
}

void LinuxVyraCarrier::OnAudioDataReceived(const void* samples, int samples_per_channel,
                                           int bytes_per_sample, int channels,
                                           int sample_rate) {
  if (samples_per_channel < 0 || bytes_per_sample < 0 || channels < 0 || sample_rate < 0)
    return;
  server_handler_->SendAudioData(samples, samples_per_channel, bytes_per_sample, channels,
                                 sample_rate);
}

void LinuxVyraCarrier::OnMediaPlayerStateChanged(int index, int state) {
  SendNotify(AGENT_NOTIFY_MEDIA_PLAYER_STATE, BuildMediaPlayerStateBody(index, state));
}

void LinuxVyraCarrier::OnAudioMixingStateChanged(int state, int code) {
  SendNotify(AGENT_NOTIFY_AUDIO_MIXING_STATE, BuildAudioMixingStateBody(state, code));
}

void LinuxVyraCarrier::OnMediaPlayerEvent(int index, int event, int code) {
  SendNotify(AGENT_NOTIFY_MEDIA_PLAYER_EVENT, BuildMediaPlayerEventBody(index, event, code));
}

void LinuxVyraCarrier::OnMediaPlayerPlayingProgress(int index, uint64_t progress) {
  SendNotify(AGENT_NOTIFY_MEDIA_PLAYER_PROGRESS, BuildMediaPlayerProgressBody(index, progress));
}

void LinuxVyraCarrier::OnMediaPlayerDurationReceived(int index, uint64_t duration) {
  SendNotify(AGENT_NOTIFY_MEDIA_PLAYER_DURATION, BuildMediaPlayerDurationBody(index, duration));
}

void LinuxVyraCarrier::OnMediaPlayerVideoInfoChanged(int index, int width, int height,
                                                     int fps) {
  SendNotify(AGENT_NOTIFY_MEDIA_PLAYER_VIDEO_INFO,
             BuildMediaPlayerVideoInfoBody(index, width, height, fps));
}
