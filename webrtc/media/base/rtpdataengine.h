#ifndef WEBRTC_MEDIA_BASE_RTPDATAENGINE_H_
#define WEBRTC_MEDIA_BASE_RTPDATAENGINE_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/base/mediaengine.h"
#include "webrtc/rtc_base/data_rate_limiter.h"
#include "webrtc/rtc_base/mutex.h"

namespace cricket {

// The engine of RTP data channels: text messages carried in RTP packets of
// the one data codec "google-data" (payload type 109).
class RtpDataEngine : public DataEngineInterface {
 public:
  RtpDataEngine();

  std::unique_ptr<DataMediaChannel> CreateChannel(const MediaConfig& config) override;
  const std::vector<DataCodec>& data_codecs() override { return data_codecs_; }

 private:
  std::vector<DataCodec> data_codecs_;
};

// One RTP data channel: numbers and timestamps outgoing messages per send
// SSRC, limits its sending rate and hands messages of known receive SSRCs to
// SignalDataReceived. Runs on the worker thread; only the network interface
// is shared with the network side, under its lock.
class RtpDataMediaChannel : public DataMediaChannel {
 public:
  explicit RtpDataMediaChannel(const MediaConfig& config);
  ~RtpDataMediaChannel() override;

  void SetInterface(NetworkInterface* iface) override;
  // AF41.
  int PreferredDscp() const { return 34; }
  void OnPacketReceived(rtc::CopyOnWriteBuffer* packet, const rtc::PacketTime& packet_time,
                        bool replay) override;
  void OnRtcpReceived(rtc::CopyOnWriteBuffer*, const rtc::PacketTime&) override {}
  void OnReadyToSend(bool) override {}
  void OnNetworkRouteChanged(const std::string&, const rtc::NetworkRoute&) override {}
  void OnTransportOverheadChanged(int) override {}
  bool AddSendStream(const StreamParams& stream) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  bool AddRecvStream(const StreamParams& stream) override;
  bool RemoveRecvStream(uint32_t ssrc) override;
  bool SetSendParameters(const DataSendParameters& params) override;
  bool SetRecvParameters(const DataRecvParameters& params) override;
  bool SetSend(bool send) override;
  bool SetReceive(bool receive) override;
  bool SendData(const SendDataParams& params, const rtc::CopyOnWriteBuffer& payload,
                SendDataResult* result) override;

 private:
  struct RtpClock {
    int clockrate = 90000;
    uint16_t last_seq_num;
    uint32_t timestamp_offset;
  };

  // `bps` of 0 or less means the default rate.
  bool SetSendBandwidth(int bps);
  // The interface's result, -1 without one. Under the interface lock.
  int SetDscp(int value) RTC_EXCLUSIVE_LOCKS_REQUIRED(network_interface_lock_);

  const bool enable_dscp_;
  bool sending_ = false;
  bool receiving_ = false;
  std::vector<DataCodec> send_codecs_;
  std::vector<DataCodec> recv_codecs_;
  StreamParamsVec send_streams_;
  StreamParamsVec recv_streams_;
  std::map<uint32_t, RtpClock> rtp_clock_by_send_ssrc_;
  std::unique_ptr<rtc::DataRateLimiter> send_limiter_;
  rtc::Mutex network_interface_lock_;
  NetworkInterface* network_interface_ RTC_GUARDED_BY(network_interface_lock_) = nullptr;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_RTPDATAENGINE_H_
