#ifndef WEBRTC_PC_VIDEOCHANNEL_H_
#define WEBRTC_PC_VIDEOCHANNEL_H_

#include <memory>
#include <string>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/pc/channel.h"

namespace cricket {

// The channel of one video content: local contents become receive
// parameters, remote ones send parameters of its video media channel; it
// sends when ready to. Received video goes to the sinks set per SSRC. Every
// public operation runs on the worker thread and waits for it.
class VideoChannel : public BaseChannel {
 public:
  VideoChannel(rtc::Thread* worker_thread, rtc::Thread* network_thread,
               rtc::Thread* signaling_thread,
               std::unique_ptr<VideoMediaChannel> media_channel,
               const std::string& content_name, bool rtcp_mux_required,
               bool srtp_required);
  ~VideoChannel() override;

  VideoMediaChannel* media_channel() const {
    return static_cast<VideoMediaChannel*>(BaseChannel::media_channel());
  }
  MediaType media_type() const override { return MEDIA_TYPE_VIDEO; }

  // SSRC 0: the sink of streams no description announced. Always true.
  bool SetSink(uint32_t ssrc,
               rtc::VideoSinkInterface<webrtc::VideoFrame>* sink);
  bool SetVideoSend(uint32_t ssrc, bool enable, const VideoOptions* options,
                    rtc::VideoSourceInterface<webrtc::VideoFrame>* source);
  webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const;
  bool SetRtpSendParameters(uint32_t ssrc,
                            const webrtc::RtpParameters& parameters);
  webrtc::RtpParameters GetRtpReceiveParameters(uint32_t ssrc) const;
  bool SetRtpReceiveParameters(uint32_t ssrc,
                               const webrtc::RtpParameters& parameters);
  void FillBitrateInfo(BandwidthEstimationInfo* info);
  bool GetStats(VideoMediaInfo* stats);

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

  VideoSendParameters last_send_params_;
  VideoRecvParameters last_recv_params_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_VIDEOCHANNEL_H_
