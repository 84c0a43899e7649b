/*
 * Wraps one call-level audio receive stream behind a stored configuration. The setters for
 * creation-time settings write their part into config_ and go on to the private
 * RecreateAudioReceiveStream(), which destroys the stream, creates another from the whole of
 * config_ and puts the sink and the playout state back. Playout, volume, sink and the getters act
 * on the live stream instead. The call may return no stream, so they check stream_ first, and the
 * getters then fall back to zero or default-made values.
 */
#include "webrtc/media/engine/webrtc_audio_receive_stream.h"

#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

constexpr int kNackHistoryMs = 5000;

}  // namespace

WebRtcAudioReceiveStream::WebRtcAudioReceiveStream(
    int channel, uint32_t remote_ssrc, uint32_t local_ssrc, bool use_transport_cc, bool use_nack,
    const std::string& sync_group, const std::vector<webrtc::RtpExtension>& extensions,
    webrtc::Call* call, webrtc::Transport* rtcp_send_transport,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& decoder_factory,
    const DecoderMap& decoder_map)
    : call_(call) {
  config_.rtp.remote_ssrc = remote_ssrc;
  config_.rtp.local_ssrc = local_ssrc;
  config_.rtp.transport_cc = use_transport_cc;
  // A history of 0 ms is how the configuration says that NACK is off.
  config_.rtp.nack.rtp_history_ms = use_nack ? kNackHistoryMs : 0;
  config_.rtp.extensions = extensions;
  config_.rtcp_send_transport = rtcp_send_transport;
  config_.voe_channel_id = channel;
  config_.sync_group = sync_group;
  config_.decoder_map = decoder_map;
  config_.decoder_factory = decoder_factory;
  // Comes last because the stream is created from config_ as it stands here. playout_ is still
  // false and sink_ null, so the first stream is told to stop and gets no sink.
  RecreateAudioReceiveStream();
}

WebRtcAudioReceiveStream::~WebRtcAudioReceiveStream() {
  if (stream_) call_->DestroyAudioReceiveStream(stream_);
}

// Rebuilds at once, even for an unchanged value, so changing two settings costs two streams.
void WebRtcAudioReceiveStream::RecreateAudioReceiveStream(uint32_t local_ssrc) {
  config_.rtp.local_ssrc = local_ssrc;
  RecreateAudioReceiveStream();
}

void WebRtcAudioReceiveStream::RecreateAudioReceiveStream(bool use_transport_cc, bool use_nack) {
  config_.rtp.transport_cc = use_transport_cc;
  config_.rtp.nack.rtp_history_ms = use_nack ? kNackHistoryMs : 0;
  RecreateAudioReceiveStream();
}

void WebRtcAudioReceiveStream::RecreateAudioReceiveStream(
    const std::vector<webrtc::RtpExtension>& extensions) {
  config_.rtp.extensions = extensions;
  RecreateAudioReceiveStream();
}

void WebRtcAudioReceiveStream::RecreateAudioReceiveStream(const DecoderMap& decoder_map) {
  config_.decoder_map = decoder_map;
  RecreateAudioReceiveStream();
}

void WebRtcAudioReceiveStream::MaybeRecreateAudioReceiveStream(const std::string& sync_group) {
  if (config_.sync_group == sync_group) return;
  config_.sync_group = sync_group;
  RecreateAudioReceiveStream();
}

void WebRtcAudioReceiveStream::SetPlayout(bool playout) {
  if (playout) {
    RTC_LOG(LS_INFO) << "Starting playout for channel #" << channel();
    if (stream_) stream_->Start();
  } else {
    RTC_LOG(LS_INFO) << "Stopping playout for channel #" << channel();
    if (stream_) stream_->Stop();
  }
  // Kept even without a stream, so that the next one created starts or stops to match.
  playout_ = playout;
}

void WebRtcAudioReceiveStream::SetOutputVolume(double volume) {
  if (stream_) stream_->SetGain(static_cast<float>(volume));
}

int WebRtcAudioReceiveStream::GetOutputLevel() const { return stream_ ? stream_->GetOutputLevel() : 0; }

void WebRtcAudioReceiveStream::SetRawAudioSink(webrtc::AudioSinkInterface* sink) {
  // Handed to later streams too, so the sink must outlive its registration here.
  sink_ = sink;
  if (stream_) stream_->SetSink(sink);
}

std::vector<webrtc::RtpSource> WebRtcAudioReceiveStream::GetSources() const {
  return stream_ ? stream_->GetSources() : std::vector<webrtc::RtpSource>();
}

webrtc::AudioReceiveStream::Stats WebRtcAudioReceiveStream::GetStats() const {
  return stream_ ? stream_->GetStats() : webrtc::AudioReceiveStream::Stats();
}

void WebRtcAudioReceiveStream::RecreateAudioReceiveStream() {
  // Destroying first means this wrapper never has two streams for one remote SSRC in the call.
  if (stream_) call_->DestroyAudioReceiveStream(stream_);
  stream_ = call_->CreateAudioReceiveStream(config_);
  // The call may answer null (it says so): the wrapper then stands without a
  // stream rather than ending the service.
  if (!stream_) {
    RTC_LOG(LS_ERROR) << "WebRtcAudioReceiveStream: the call made no receive stream for ssrc "
                      << config_.rtp.remote_ssrc;
    return;
  }
  // A new stream keeps the sink the old one had.
  if (sink_) stream_->SetSink(sink_);
  // After the sink is attached, so that it is in place before playout starts.
  SetPlayout(playout_);
}

}  // namespace cricket
