#ifndef WEBRTC_PC_VOICECHANNEL_H_
#define WEBRTC_PC_VOICECHANNEL_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/pc/channel.h"

namespace cricket {

// The channel of one audio content: local contents become receive
// parameters, remote ones send parameters of its voice media channel; it
// plays out while enabled and receiving, and sends when ready to. Every
// public operation runs on the worker thread and waits for it.
class VoiceChannel : public BaseChannel {
 public:
  VoiceChannel(rtc::Thread* worker_thread, rtc::Thread* network_thread,
               rtc::Thread* signaling_thread,
               std::unique_ptr<VoiceMediaChannel> media_channel,
               const std::string& content_name, bool rtcp_mux_required,
               bool srtp_required);
  ~VoiceChannel() override;

  VoiceMediaChannel* media_channel() const {
    return static_cast<VoiceMediaChannel*>(BaseChannel::media_channel());
  }
  MediaType media_type() const override { return MEDIA_TYPE_AUDIO; }

  bool SetAudioSend(uint32_t ssrc, bool enable, const AudioOptions* options,
                    AudioSource* source);
  bool CanInsertDtmf();
  // False on a disabled channel, without reaching the media channel.
  bool InsertDtmf(uint32_t ssrc, int event_code, int duration_ms);
  bool SetOutputVolume(uint32_t ssrc, double volume);
  // A sink the media channel does not keep is destroyed within the call.
  void SetRawAudioSink(uint32_t ssrc,
                       std::unique_ptr<webrtc::AudioSinkInterface> sink);
  webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const;
  bool SetRtpSendParameters(uint32_t ssrc,
                            const webrtc::RtpParameters& parameters);
  webrtc::RtpParameters GetRtpReceiveParameters(uint32_t ssrc) const;
  bool SetRtpReceiveParameters(uint32_t ssrc,
                               const webrtc::RtpParameters& parameters);
  void SetAudioTargetBps(uint32_t ssrc, int target_bps);
  bool GetStats(VoiceMediaInfo* stats);
  std::vector<RtpSource> GetSources(uint32_t ssrc) const;

 private:
  const SessionContent* GetFirstContent(
      const SessionDescription* description) override;
  bool SetLocalContent_w(const MediaContentDescription* content,
                         ContentAction action,
                         std::string* error_desc) override;
  bool SetRemoteContent_w(const MediaContentDescription* content,
                          ContentAction action,
                          std::string* error_desc) override;
  void UpdateMediaSendRecvState_w() override;

  AudioSendParameters last_send_params_;
  AudioRecvParameters last_recv_params_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_VOICECHANNEL_H_
