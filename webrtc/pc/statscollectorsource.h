#ifndef WEBRTC_PC_STATSCOLLECTORSOURCE_H_
#define WEBRTC_PC_STATSCOLLECTORSOURCE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/datachannelinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/call/call.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
class VideoChannel;
class VoiceChannel;
}  // namespace cricket

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {

// What the legacy statistics collector reads of its peer connection and
// the peer connection's session, in the session's own terms. The peer
// connection gives the real one (PeerConnectionStatsSource); tests script
// one. Every operation but the three marked otherwise runs on the
// signalling thread.
class StatsCollectorSource {
 public:
  virtual ~StatsCollectorSource() = default;

  // False while the peer connection has no session; the session operations
  // below are called only when it has one.
  virtual bool has_session() const = 0;
  virtual std::string session_id() const = 0;
  virtual bool initial_offerer() const = 0;
  virtual bool session_closed() const = 0;
  // Null when the session has no such channel. Also read by the worker
  // cycle, on the worker thread: never a channel already destroyed, and
  // safe to read while the signalling thread creates or destroys one.
  virtual cricket::VoiceChannel* voice_channel() = 0;
  virtual cricket::VideoChannel* video_channel() = 0;
  virtual ChannelNamePairs GetChannelNamePairs() = 0;
  // Fetched from the network thread; null when a transport's statistics
  // cannot be had.
  virtual std::unique_ptr<SessionStats> GetStats_s() = 0;
  // The same, on the network thread (the network cycle).
  virtual std::unique_ptr<SessionStats> GetStats_n(
      const ChannelNamePairs& names) = 0;
  virtual bool GetLocalCertificate(
      const std::string& transport_name,
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate) = 0;
  virtual std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string& transport_name) = 0;
  // Runs on the worker thread (waiting when called from elsewhere).
  virtual Call::Stats GetCallStats(CallStatsCursor* cursor) = 0;
  virtual bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) = 0;
  virtual bool GetRemoteTrackIdBySsrc(uint32_t ssrc,
                                      std::string* track_id) = 0;
  virtual rtc::Thread* network_thread() = 0;
  virtual rtc::Thread* worker_thread() = 0;

  // Of the peer connection.
  virtual std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() = 0;
  // The SCTP data channels, in their list order.
  virtual std::vector<rtc::scoped_refptr<DataChannelInterface>>
  GetSctpDataChannels() = 0;
  // Hands a flagged TURN allocation outcome to the peer connection's
  // observer.
  virtual void ReportAllocation(
      const cricket::PortServerReportRecord& allocation) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_STATSCOLLECTORSOURCE_H_
