// The collector's view of a real peer connection and its session; kept apart
// so that the collector's tests link without either.

#include <utility>

#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/rtcstatscollector.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/pc/webrtcsession.h"

namespace webrtc {
namespace {

// Answers the collector's questions by forwarding them to the peer connection or to its session.
// It keeps no state besides the pointer, so answers reflect the moment of the call.
class PeerConnectionStatsSource : public RTCStatsCollector::Source {
 public:
  // The pointer is borrowed: no reference is added and nothing is deleted here, so the peer
  // connection has to outlive the calls made through this object.
  explicit PeerConnectionStatsSource(PeerConnection* peer_connection)
      : peer_connection_(peer_connection) {}

  rtc::Thread* signaling_thread() override {
    return session()->signaling_thread();
  }
  rtc::Thread* worker_thread() override { return session()->worker_thread(); }
  rtc::Thread* network_thread() override {
    return session()->network_thread();
  }

  rtc::scoped_refptr<StreamCollectionInterface> local_streams() override {
    return peer_connection_->local_streams();
  }
  rtc::scoped_refptr<StreamCollectionInterface> remote_streams() override {
    return peer_connection_->remote_streams();
  }
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() override {
    return peer_connection_->GetSenders();
  }
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers()
      override {
    return peer_connection_->GetReceivers();
  }
  std::vector<rtc::scoped_refptr<DataChannel>> sctp_data_channels() override {
    return peer_connection_->sctp_data_channels();
  }
  // Returns the peer connection's own signal by reference, so a slot connected through it is
  // attached to the peer connection and not to this object.
  sigslot::signal1<DataChannel*>& SignalDataChannelCreated() override {
    return peer_connection_->SignalDataChannelCreated;
  }

  // A pair is left unset when its channel does not exist, which is how the caller can tell a
  // missing medium from one with an empty name.
  ChannelNamePairs GetChannelNamePairs() override {
    ChannelNamePairs pairs;
    if (cricket::VoiceChannel* voice = session()->voice_channel())
      pairs.voice = ChannelNamePair(voice->content_name(), voice->transport_name());
    if (cricket::VideoChannel* video = session()->video_channel())
      pairs.video = ChannelNamePair(video->content_name(), video->transport_name());
    if (cricket::RtpDataChannel* data = session()->rtp_data_channel())
      pairs.data = ChannelNamePair(data->content_name(), data->transport_name());
    // Checked after the RTP data channel because both use the same |data| entry: if both were
    // present, the SCTP names would replace the RTP ones.
    const std::optional<std::string> sctp_content = session()->sctp_content_name();
    if (sctp_content) {
      // A content without a transport name still gives a pair, with "" as the transport.
      pairs.data = ChannelNamePair(
          *sctp_content, session()->sctp_transport_name().value_or(""));
    }
    return pairs;
  }
  // Null stands for two cases, no voice channel and a failed GetStats. In the second the partly
  // filled record is dropped, so the caller never sees incomplete figures.
  std::unique_ptr<cricket::VoiceMediaInfo> GetVoiceMediaInfo() override {
    cricket::VoiceChannel* voice = session()->voice_channel();
    if (!voice)
      return nullptr;
    std::unique_ptr<cricket::VoiceMediaInfo> info(new cricket::VoiceMediaInfo());
    if (!voice->GetStats(info.get()))
      return nullptr;
    return info;
  }
  // Follows the same rule as the voice version: a record is returned only if the channel exists
  // and filled it successfully.
  std::unique_ptr<cricket::VideoMediaInfo> GetVideoMediaInfo() override {
    cricket::VideoChannel* video = session()->video_channel();
    if (!video)
      return nullptr;
    std::unique_ptr<cricket::VideoMediaInfo> info(new cricket::VideoMediaInfo());
    if (!video->GetStats(info.get()))
      return nullptr;
    return info;
  }
  Call::Stats GetCallStats(CallStatsCursor* cursor) override {
    return session()->GetCallStats(cursor);
  }
  std::unique_ptr<SessionStats> GetSessionStats(
      const ChannelNamePairs& channel_name_pairs) override {
    return session()->GetStats(channel_name_pairs);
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

 private:
  // Looked up on each use instead of being stored, so this object holds no session pointer of its
  // own that could go stale.
  WebRtcSession* session() { return peer_connection_->session(); }

  PeerConnection* const peer_connection_;
};

}  // namespace

// Wraps the peer connection in a source and hands it to the other Create overload, which takes
// ownership of the source. Code that needs a collector without a peer connection can call that
// overload with its own Source.
rtc::scoped_refptr<RTCStatsCollector> RTCStatsCollector::Create(
    PeerConnection* peer_connection, int64_t cache_lifetime_us) {
  return Create(std::unique_ptr<Source>(
                    new PeerConnectionStatsSource(peer_connection)),
                cache_lifetime_us);
}

}  // namespace webrtc
