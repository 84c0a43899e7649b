/*
 * Forwards the statistics collector's questions to a live peer connection, mostly by way of its
 * session. The adapter keeps one borrowed pointer and no cached answers, so results reflect the
 * state at the moment of the call. A collector built from a peer connection gets this adapter
 * through the factory at the end, then asks has_session before it touches anything that goes
 * through the session.
 */
#include "webrtc/pc/statscollectorsource.h"

#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/statscollector.h"
#include "webrtc/pc/webrtcsession.h"

namespace webrtc {

namespace {

// The real source: the peer connection and its session, read as they are.
class PeerConnectionStatsSource : public StatsCollectorSource {
 public:
  explicit PeerConnectionStatsSource(PeerConnection* pc) : pc_(pc) {}

  bool has_session() const override { return pc_->session() != nullptr; }
  std::string session_id() const override { return session()->id(); }
  bool initial_offerer() const override {
    return session()->initial_offerer();
  }
  bool session_closed() const override {
    // Only STATE_CLOSED counts; a session in any other state reports false, as does one still on
    // its way to closing.
    return session()->state() == WebRtcSession::STATE_CLOSED;
  }
  cricket::VoiceChannel* voice_channel() override {
    return session()->voice_channel();
  }
  cricket::VideoChannel* video_channel() override {
    return session()->video_channel();
  }
  ChannelNamePairs GetChannelNamePairs() override {
    return session()->GetChannelNamePairs();
  }
  std::unique_ptr<SessionStats> GetStats_s() override {
    return session()->GetStats_s();
  }
  std::unique_ptr<SessionStats> GetStats_n(
      const ChannelNamePairs& names) override {
    // The names come from the caller, so this call does not go back to GetChannelNamePairs on the
    // network thread.
    return session()->GetStats_n(names);
  }
  bool GetLocalCertificate(
      const std::string& transport_name,
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate) override {
    return session()->GetLocalCertificate(transport_name, certificate);
  }
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string& transport_name) override {
    return session()->GetRemoteSSLCertificate(transport_name);
  }
  Call::Stats GetCallStats(CallStatsCursor* cursor) override {
    return session()->GetCallStats(cursor);
  }
  bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override {
    return session()->GetLocalTrackIdBySsrc(ssrc, track_id);
  }
  bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override {
    return session()->GetRemoteTrackIdBySsrc(ssrc, track_id);
  }
  rtc::Thread* network_thread() override { return session()->network_thread(); }
  rtc::Thread* worker_thread() override { return session()->worker_thread(); }

  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() override {
    return pc_->GetSenders();
  }
  std::vector<rtc::scoped_refptr<DataChannelInterface>> sctp_data_channels()
      override {
    std::vector<rtc::scoped_refptr<DataChannelInterface>> channels;
    for (const auto& channel : pc_->sctp_data_channels())
      channels.push_back(channel);
    return channels;
  }
  void ReportAllocation(
      const cricket::PortServerReportRecord& allocation) override {
    pc_->ReportAllocation(allocation);
  }

 private:
  // Looked up anew on every call and dereferenced by the callers without a null check, which is
  // why has_session must hold first.
  WebRtcSession* session() const { return pc_->session(); }

  // Not owned: the peer connection has to outlive this source.
  PeerConnection* const pc_;
};

}  // namespace

// Delegates to the constructor that takes a source, so both ways of building a collector share one
// initialisation.
StatsCollector::StatsCollector(PeerConnection* pc)
    : StatsCollector(StatsCollectorSource::ForPeerConnection(pc)) {}

std::unique_ptr<StatsCollectorSource> StatsCollectorSource::ForPeerConnection(
    PeerConnection* pc) {
  return std::make_unique<PeerConnectionStatsSource>(pc);
}

}  // namespace webrtc
