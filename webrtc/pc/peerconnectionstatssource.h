#ifndef WEBRTC_PC_PEERCONNECTIONSTATSSOURCE_H_
#define WEBRTC_PC_PEERCONNECTIONSTATSSOURCE_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/pc/rtcstatscollector.h"
#include "webrtc/pc/statscollectorsource.h"
#include "webrtc/rtc_base/sigslot.h"

namespace webrtc {

class PeerConnection;

// What both statistics collectors read of one peer connection and its
// session, through this one object. Made on the signalling thread once the
// session exists; the peer connection outlives it.
//
// The channels are not read from the session on the worker thread, where
// the legacy collector's worker cycle asks for them while the signalling
// thread may create or destroy them: they are a snapshot, taken on the
// signalling thread when the session reports a channel created and cleared
// when it reports one about to be destroyed. The destruction itself runs on
// the worker thread, so a cycle that read a channel before it was cleared
// ends before the channel goes.
class PeerConnectionStatsSource : public StatsCollectorSource,
                                  public RTCStatsCollector::Source,
                                  public sigslot::has_slots<> {
 public:
  explicit PeerConnectionStatsSource(PeerConnection* peer_connection);
  PeerConnectionStatsSource(const PeerConnectionStatsSource&) = delete;
  PeerConnectionStatsSource& operator=(const PeerConnectionStatsSource&) = delete;

  // Of both collectors.
  rtc::Thread* worker_thread() override;
  rtc::Thread* network_thread() override;
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() override;
  ChannelNamePairs GetChannelNamePairs() override;
  Call::Stats GetCallStats(CallStatsCursor* cursor) override;
  bool GetLocalCertificate(const std::string& transport_name,
                           rtc::scoped_refptr<rtc::RTCCertificate>* certificate) override;
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string& transport_name) override;

  // Of the legacy collector.
  bool has_session() const override;
  std::string session_id() const override;
  bool initial_offerer() const override;
  bool session_closed() const override;
  cricket::VoiceChannel* voice_channel() override { return voice_channel_.load(); }
  cricket::VideoChannel* video_channel() override { return video_channel_.load(); }
  std::unique_ptr<SessionStats> GetStats_s() override;
  std::unique_ptr<SessionStats> GetStats_n(const ChannelNamePairs& names) override;
  bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override;
  bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override;
  std::vector<rtc::scoped_refptr<DataChannelInterface>> GetSctpDataChannels() override;
  void ReportAllocation(const cricket::PortServerReportRecord& allocation) override;

  // Of the RTC collector.
  rtc::Thread* signaling_thread() override;
  rtc::scoped_refptr<StreamCollectionInterface> local_streams() override;
  rtc::scoped_refptr<StreamCollectionInterface> remote_streams() override;
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers() override;
  std::vector<rtc::scoped_refptr<DataChannel>> sctp_data_channels() override;
  sigslot::signal1<DataChannel*>& SignalDataChannelCreated() override;
  std::unique_ptr<cricket::VoiceMediaInfo> GetVoiceMediaInfo() override;
  std::unique_ptr<cricket::VideoMediaInfo> GetVideoMediaInfo() override;
  std::unique_ptr<SessionStats> GetSessionStats(
      const ChannelNamePairs& channel_name_pairs) override;

 private:
  WebRtcSession* session() const;
  void OnVoiceChannelCreated();
  void OnVoiceChannelDestroyed();
  void OnVideoChannelCreated();
  void OnVideoChannelDestroyed();

  PeerConnection* const peer_connection_;
  std::atomic<cricket::VoiceChannel*> voice_channel_{nullptr};
  std::atomic<cricket::VideoChannel*> video_channel_{nullptr};
};

}  // namespace webrtc

#endif  // WEBRTC_PC_PEERCONNECTIONSTATSSOURCE_H_
