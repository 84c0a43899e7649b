#ifndef WEBRTC_PC_RTCSTATSCOLLECTOR_PRODUCERS_H_
#define WEBRTC_PC_RTCSTATSCOLLECTOR_PRODUCERS_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/api/stats/rtcstatsreport.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/pc/jseptransport.h"
#include "webrtc/rtc_base/sslidentity.h"

// The network-thread half of an RTC statistics report: one object per
// certificate, codec, ICE candidate and pair, RTP stream and transport
// component, made from the session's transport statistics and the media
// statistics prepared on the signalling thread. Each producer adds its
// objects to the report it is given; ids already present are kept.

namespace webrtc {

class MediaStreamTrackInterface;
class TrackMediaInfoMap;

// Content name -> transport name, and transport name -> its statistics, as
// the session reports them.
using ContentTransportMap = std::map<std::string, std::string>;
using TransportStatsMap = std::map<std::string, cricket::TransportStats>;

// The certificate records of one transport; either may be null.
struct TransportCertificateStats {
  std::unique_ptr<rtc::SSLCertificateStats> local;
  std::unique_ptr<rtc::SSLCertificateStats> remote;
};
// By transport name.
using TransportCertificates = std::map<std::string, TransportCertificateStats>;

// The id of each track of the peer connection's streams, by identity.
using TrackIdMap = std::map<const MediaStreamTrackInterface*, std::string>;

// "RTCTransport_<transport name>_<component>".
std::string RTCTransportStatsIdFromTransportName(
    const std::string& transport_name, int component);

// One "certificate" object per record of the chain from |chain| along the
// issuer links, each naming the next in "issuerCertificateId"; the walk
// stops at the first id the report already holds.
void ProduceCertificateStats(int64_t timestamp_us,
                             const rtc::SSLCertificateStats& chain,
                             RTCStatsReport* report);

// One "candidate-pair" object per connection of every transport component,
// with its two candidates. The best connection carries the available
// bitrates when they are above 0.
void ProduceIceCandidatePairStats(int64_t timestamp_us,
                                  const TransportStatsMap& transport_stats,
                                  int available_send_bandwidth_bps,
                                  int available_receive_bandwidth_bps,
                                  RTCStatsReport* report);

// Adds the "local-candidate" or "remote-candidate" object of |candidate|
// unless its id is present (a candidate shared by pairs keeps the transport
// id of the first) and returns that id.
std::string ProduceIceCandidateStats(int64_t timestamp_us,
                                     const cricket::Candidate& candidate,
                                     bool is_local,
                                     const std::string& transport_id,
                                     RTCStatsReport* report);

// One "transport" object per component of every transport.
void ProduceTransportStats(int64_t timestamp_us,
                           const TransportStatsMap& transport_stats,
                           const TransportCertificates& certificates,
                           RTCStatsReport* report);

// One "codec" object per receive and send codec of the voice and then the
// video information, each map in payload-type order.
void ProduceCodecStats(int64_t timestamp_us,
                       const TrackMediaInfoMap& track_media_info,
                       RTCStatsReport* report);

// "RTCTransport_<transport>_1" for the RTP component of the content's
// transport; empty when the map does not know the content.
std::string RtpTransportStatsId(const ContentTransportMap& content_transports,
                                const std::string& content_name);

// One "inbound-rtp" object per voice and video receiver record and one
// "outbound-rtp" object per sender record whose first SSRC is not 0. The
// content names are those of the session's voice and video channels (null
// without a channel).
void ProduceRtpStreamStats(int64_t timestamp_us,
                           const std::string* voice_content_name,
                           const std::string* video_content_name,
                           const ContentTransportMap& content_transports,
                           const TrackMediaInfoMap& track_media_info,
                           const TrackIdMap& track_ids,
                           RTCStatsReport* report);

}  // namespace webrtc

#endif  // WEBRTC_PC_RTCSTATSCOLLECTOR_PRODUCERS_H_
