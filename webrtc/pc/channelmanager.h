#ifndef WEBRTC_PC_CHANNELMANAGER_H_
#define WEBRTC_PC_CHANNELMANAGER_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/media/base/mediaengine.h"
#include "webrtc/pc/channelmanagerinterface.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"

namespace cricket {

// Owns the media engine and the RTP data engine of a peer connection
// factory and every channel made through it. Channels are created, set up
// and destroyed on the worker thread, reached through blocking invokes; the
// supported lists are read on the caller's thread.
//
// Either engine may be missing (a factory made without one): the lists stay
// empty and creation answers null with a log line.
class ChannelManager : public ChannelManagerInterface {
 public:
  ChannelManager(std::unique_ptr<MediaEngineInterface> media_engine,
                 std::unique_ptr<DataEngineInterface> data_engine,
                 rtc::Thread* worker_thread, rtc::Thread* network_thread);
  ChannelManager(const ChannelManager&) = delete;
  ChannelManager& operator=(const ChannelManager&) = delete;
  // Destroys the remaining channels, shuts SRTP down after a successful
  // Init and deletes the media engine on the worker thread.
  ~ChannelManager() override;

  // Before Init only; false afterwards, the value unchanged.
  bool SetVideoRtxEnabled(bool enable);
  // Starts the media engine on the worker thread; false when it fails or
  // Init already succeeded.
  bool Init();
  bool initialized() const { return init_done_; }
  // Null without a media engine.
  MediaEngineInterface* media_engine() const { return media_engine_.get(); }

  // Each fills the caller's list; untouched when the engine is missing.
  void GetSupportedAudioSendCodecs(std::vector<AudioCodec>* codecs) const override;
  void GetSupportedAudioReceiveCodecs(std::vector<AudioCodec>* codecs) const override;
  void GetSupportedAudioRtpHeaderExtensions(
      std::vector<webrtc::RtpExtension>* extensions) const override;
  // Without "rtx" unless enabled, without "rsfec" in web-compatible mode.
  void GetSupportedVideoCodecs(std::vector<VideoCodec>* codecs) const override;
  void GetSupportedVideoRtpHeaderExtensions(
      std::vector<webrtc::RtpExtension>* extensions) const override;
  void GetSupportedDataCodecs(std::vector<DataCodec>* codecs) const override;

  // New channels owned by the manager, or null. Without an RTCP transport
  // the channel requires RTCP multiplexing.
  VoiceChannel* CreateVoiceChannel(webrtc::Call* call,
                                   const MediaConfig& media_config,
                                   DtlsTransportInternal* rtp_transport,
                                   DtlsTransportInternal* rtcp_transport,
                                   rtc::Thread* signaling_thread,
                                   const std::string& content_name,
                                   bool srtp_required,
                                   const AudioOptions& options);
  VideoChannel* CreateVideoChannel(webrtc::Call* call,
                                   const MediaConfig& media_config,
                                   DtlsTransportInternal* rtp_transport,
                                   DtlsTransportInternal* rtcp_transport,
                                   rtc::Thread* signaling_thread,
                                   const std::string& content_name,
                                   bool srtp_required,
                                   const VideoOptions& options);
  RtpDataChannel* CreateRtpDataChannel(const MediaConfig& media_config,
                                       DtlsTransportInternal* rtp_transport,
                                       DtlsTransportInternal* rtcp_transport,
                                       rtc::Thread* signaling_thread,
                                       const std::string& content_name,
                                       bool srtp_required);
  // Null, or a channel this manager does not hold, does nothing.
  void DestroyVoiceChannel(VoiceChannel* channel);
  void DestroyVideoChannel(VideoChannel* channel);
  void DestroyRtpDataChannel(RtpDataChannel* channel);

  // Media engine operations on the worker thread; false or nothing
  // without a media engine.
  bool StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes);
  void StopAecDump();
  void ResetRoutingMode();

  // Lets channels carry plain RTP when their creator does not require
  // SRTP; otherwise every channel requires it.
  void AllowPlainRtpForTesting() { plain_rtp_allowed_ = true; }

 private:
  bool SrtpRequired(bool srtp_required, const std::string& content_name) const;
  void DestroyAllChannels_w();

  std::unique_ptr<MediaEngineInterface> media_engine_;
  std::unique_ptr<DataEngineInterface> data_engine_;
  bool init_done_ = false;
  rtc::Thread* const worker_thread_;
  rtc::Thread* const network_thread_;
  // Worker thread.
  std::vector<std::unique_ptr<VoiceChannel>> voice_channels_;
  std::vector<std::unique_ptr<VideoChannel>> video_channels_;
  std::vector<std::unique_ptr<RtpDataChannel>> data_channels_;
  bool enable_rtx_ = false;
  bool plain_rtp_allowed_ = false;
};

}  // namespace cricket

#endif  // WEBRTC_PC_CHANNELMANAGER_H_
