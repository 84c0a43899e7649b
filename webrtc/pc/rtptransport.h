#ifndef WEBRTC_PC_RTPTRANSPORT_H_
#define WEBRTC_PC_RTPTRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/media/base/streamparams.h"
#include "webrtc/pc/bundlefilter.h"
#include "webrtc/pc/rtptransportinterface.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/sigslot.h"

namespace webrtc {

// A channel's RTP transport: sends RTP on the RTP packet transport and RTCP
// on the RTCP one while RTCP is not multiplexed; sorts received packets into
// RTP and RTCP, drops malformed ones and RTP of SSRCs the bundle filter does
// not know, and hands the rest on. Used on the network thread, except for
// the remote-stream operations, which may come from the worker thread.
class RtpTransport : public RtpTransportInterface, public sigslot::has_slots<> {
 public:
  explicit RtpTransport(bool rtcp_mux_enabled)
      : rtcp_mux_enabled_(rtcp_mux_enabled) {}
  RtpTransport(const RtpTransport&) = delete;
  RtpTransport& operator=(const RtpTransport&) = delete;

  bool rtcp_mux_enabled() const { return rtcp_mux_enabled_; }
  void SetRtcpMuxEnabled(bool enable);

  // Not owned; none clears. Setting the same transport again does nothing.
  void SetRtpPacketTransport(rtc::PacketTransportInternal* transport);
  void SetRtcpPacketTransport(rtc::PacketTransportInternal* transport);
  rtc::PacketTransportInternal* GetRtpPacketTransport() const override {
    return rtp_packet_transport_;
  }
  rtc::PacketTransportInternal* GetRtcpPacketTransport() const override {
    return rtcp_packet_transport_;
  }

  // Refuses to turn RTCP muxing off; keeps the CNAME over an empty one.
  RTCError SetParameters(const RtpTransportParameters& parameters) override;
  RtpTransportParameters GetParameters() const override { return parameters_; }

  // Whether the transport for this kind of packet exists and is writable.
  bool IsWritable(bool rtcp) const;
  // True when the whole packet was sent.
  bool SendPacket(bool rtcp, const rtc::CopyOnWriteBuffer* packet,
                  const rtc::PacketOptions& options, int flags);

  void AddRemoteStream(const cricket::StreamParams& stream) {
    bundle_filter_.AddStream(stream);
  }
  void RemoveRemoteSsrc(uint32_t ssrc) { bundle_filter_.RemoveSsrc(ssrc); }

  // (ready) when RTP, and RTCP unless muxed, can be sent; only on changes.
  sigslot::signal1<bool> SignalReadyToSend;
  // (rtcp, packet, receive time) for every packet that passed.
  sigslot::signal3<bool, rtc::CopyOnWriteBuffer*, const rtc::PacketTime&>
      SignalPacketReceived;

 private:
  void SetPacketTransport(bool rtcp, rtc::PacketTransportInternal* transport);
  void OnReadyToSend(rtc::PacketTransportInternal* transport);
  void OnReadPacket(rtc::PacketTransportInternal* transport, const char* data,
                    size_t length, const rtc::PacketTime& packet_time,
                    int flags);
  void SetReadyToSend(bool rtcp, bool ready);
  void MaybeSignalReadyToSend();

  bool rtcp_mux_enabled_;
  rtc::PacketTransportInternal* rtp_packet_transport_ = nullptr;
  rtc::PacketTransportInternal* rtcp_packet_transport_ = nullptr;
  bool ready_to_send_ = false;
  bool rtp_ready_to_send_ = false;
  bool rtcp_ready_to_send_ = false;
  RtpTransportParameters parameters_;
  cricket::BundleFilter bundle_filter_;
  // A peer can send packets of the wrong size at packet rate: one line per
  // interval.
  rtc::LogSummary wrong_size_drops_{10000};
};

}  // namespace webrtc

#endif  // WEBRTC_PC_RTPTRANSPORT_H_
