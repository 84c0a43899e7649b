#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_INCLUDE_SEND_SIDE_CONGESTION_CONTROLLER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_INCLUDE_SEND_SIDE_CONGESTION_CONTROLLER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/system_wrappers/include/module.h"

namespace rtc {
struct NetworkRoute;
struct SentPacket;
}  // namespace rtc

namespace webrtc {

class BitrateControllerImpl;
class PacedSenderImpl;
class PacketFeedbackObserver;
class RateLimiter;

// The one interface through which the call drives send-side congestion
// control; the delay- and loss-based (GCC) and the BBR controllers both
// implement it. A controller is also the call's module (processed on the
// module process thread) and its transport feedback observer: AddPacket and
// OnTransportFeedback arrive on the media threads, GetNetworkParameters
// answers the last network report (all zero where a controller keeps none).
// Every operation may be called from any thread.
class SendSideCongestionController : public Module, public TransportFeedbackObserver {
 public:
  // Told the network estimate whenever it changes.
  class Observer {
   public:
    // Target bitrate (bps), congestion and background loss fractions (share
    // of packets x 256), congested flag, RTT (ms) and probing interval (ms).
    virtual void OnNetworkChanged(uint32_t bitrate_bps, uint8_t congestion_fraction_loss,
                                  uint8_t background_fraction_loss, bool congested, int64_t rtt_ms,
                                  int64_t probing_interval_ms) = 0;

   protected:
    virtual ~Observer() = default;
  };

  enum class NetworkState { kUp = 0, kDown = 1 };

  // The RTT the call's statistics measured over RTCP.
  virtual void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) = 0;
  // Frees the owned pacer, estimators and adapters.
  ~SendSideCongestionController() override = default;

  // Observers of every added packet and every feedback's records.
  virtual void RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) = 0;
  virtual void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer) = 0;
  // At most one network observer; `observer` is borrowed until deregistered.
  virtual void RegisterNetworkObserver(Observer* observer) = 0;
  virtual void DeRegisterNetworkObserver(Observer* observer) = 0;

  // The call's bitrate configuration (bps); -1 or 0 leave a value open as
  // each controller defines.
  virtual void SetBweBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps) = 0;
  // A new transport route: estimation starts again at `bitrate_bps`.
  virtual void OnNetworkRouteChanged(const rtc::NetworkRoute& network_route, int bitrate_bps,
                                     int min_bitrate_bps, int max_bitrate_bps) = 0;
  virtual void SignalNetworkState(NetworkState state) = 0;
  virtual void SetTransportOverhead(size_t transport_overhead_bytes_per_packet) = 0;

  // The loss- and delay-based bitrate controller; null where there is none.
  virtual BitrateControllerImpl* GetBitrateController() const = 0;
  // Where the call's RTCP receiver hands REMB and receiver reports.
  virtual RtcpBandwidthObserver* GetBandwidthObserver() const = 0;
  // False while no estimate is known.
  virtual bool AvailableBandwidth(uint32_t* bandwidth_bps) const = 0;
  // How long the oldest packet has waited in the pacer (ms).
  virtual int64_t PacerQueueDelayMs() const = 0;
  // When the pacer sent its first packet (ms); -1 before.
  virtual int64_t GetFirstPacketTimeMs() const = 0;
  // The controller's own pacer, which the RTP senders queue on.
  virtual PacedSenderImpl* GetPacer() = 0;
  virtual TransportFeedbackObserver* GetTransportFeedbackObserver() = 0;
  // The retransmission rate limiter (500 ms window).
  virtual RateLimiter* RetransmissionLimiter() = 0;
  virtual void SetPeriodicAlrProbing(bool enable) = 0;
  // The allocation's minimum send rate and padding limit (bps).
  virtual void SetAllocationLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps) = 0;
  // A packet left the socket; packet id -1 (no transport number) is ignored.
  virtual void OnSentPacket(const rtc::SentPacket& sent_packet) = 0;
  // The loss percent (255 while unknown) and the feedback RTT (ms, -1 while unknown).
  virtual void GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* feedback_rtt_ms) const = 0;
  // The receiver-estimated maximum bitrate this controller keeps (bps); 0 when none.
  virtual uint32_t GetRembBitrate() = 0;

  // The records of the latest transport feedback.
  virtual std::vector<SentPacketFeedback> TakeFeedbackRecords() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_INCLUDE_SEND_SIDE_CONGESTION_CONTROLLER_H_
