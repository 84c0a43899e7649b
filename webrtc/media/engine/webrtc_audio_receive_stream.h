#ifndef WEBRTC_MEDIA_ENGINE_WEBRTC_AUDIO_RECEIVE_STREAM_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTC_AUDIO_RECEIVE_STREAM_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtpsource.h"
#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/call/call.h"
#include "webrtc/media/engine/stream_stats_memory.h"

namespace cricket {

// One remote audio SSRC of a voice media channel: its voice engine channel
// and its call-level receive stream, made again whenever a setting the
// stream takes only at creation changes. Worker thread.
class WebRtcAudioReceiveStream {
 public:
  using DecoderMap = std::map<int, webrtc::AudioSdpFormat>;

  WebRtcAudioReceiveStream(int channel, uint32_t remote_ssrc, uint32_t local_ssrc,
                           bool use_transport_cc, bool use_nack, const std::string& sync_group,
                           const std::vector<webrtc::RtpExtension>& extensions,
                           webrtc::Call* call, webrtc::Transport* rtcp_send_transport,
                           const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& decoder_factory,
                           const DecoderMap& decoder_map);
  ~WebRtcAudioReceiveStream();
  WebRtcAudioReceiveStream(const WebRtcAudioReceiveStream&) = delete;
  WebRtcAudioReceiveStream& operator=(const WebRtcAudioReceiveStream&) = delete;

  // Each sets its part of the configuration and makes the stream again.
  void RecreateAudioReceiveStream(uint32_t local_ssrc);
  void RecreateAudioReceiveStream(bool use_transport_cc, bool use_nack);
  void RecreateAudioReceiveStream(const std::vector<webrtc::RtpExtension>& extensions);
  void RecreateAudioReceiveStream(const DecoderMap& decoder_map);
  // Makes the stream again only for a different group.
  void MaybeRecreateAudioReceiveStream(const std::string& sync_group);

  void SetPlayout(bool playout);
  void SetOutputVolume(double volume);
  int GetOutputLevel() const;
  // Borrowed; null removes it.
  void SetRawAudioSink(webrtc::AudioSinkInterface* sink);
  std::vector<webrtc::RtpSource> GetSources() const;
  webrtc::AudioReceiveStream::Stats GetStats() const;
  int channel() const { return config_.voe_channel_id; }
  const webrtc::AudioReceiveStream::Config& config() const { return config_; }
  StreamStatsMemory& stats_memory() { return stats_memory_; }

 private:
  void RecreateAudioReceiveStream();

  webrtc::Call* const call_;
  webrtc::AudioReceiveStream::Config config_;
  webrtc::AudioReceiveStream* stream_ = nullptr;
  webrtc::AudioSinkInterface* sink_ = nullptr;
  bool playout_ = false;
  StreamStatsMemory stats_memory_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTC_AUDIO_RECEIVE_STREAM_H_
