#ifndef WEBRTC_PC_RTPDATACHANNEL_H_
#define WEBRTC_PC_RTPDATACHANNEL_H_

#include <memory>
#include <string>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/pc/channel.h"

namespace cricket {

// The channel of one data content carried as RTP packets of the data codec
// (SCTP contents are refused). Received messages and changes of its ability
// to send reach the signalling thread as posted messages, in order.
class RtpDataChannel : public BaseChannel {
 public:
  RtpDataChannel(rtc::Thread* worker_thread, rtc::Thread* network_thread,
                 rtc::Thread* signaling_thread,
                 std::unique_ptr<DataMediaChannel> media_channel,
                 const std::string& content_name, bool rtcp_mux_required,
                 bool srtp_required);
  ~RtpDataChannel() override;

  // The base's set-up, then the media channel's signals; always true.
  // Worker thread.
  bool Init_w(DtlsTransportInternal* rtp_dtls_transport,
              DtlsTransportInternal* rtcp_dtls_transport,
              rtc::PacketTransportInternal* rtp_packet_transport,
              rtc::PacketTransportInternal* rtcp_packet_transport);

  DataMediaChannel* media_channel() const {
    return static_cast<DataMediaChannel*>(BaseChannel::media_channel());
  }
  MediaType media_type() const override { return MEDIA_TYPE_DATA; }

  // The media channel's answer, on the worker thread.
  bool SendData(const SendDataParams& params,
                const rtc::CopyOnWriteBuffer& payload,
                SendDataResult* result);
  // Signalling thread.
  bool ready_to_send_data() const { return ready_to_send_data_; }

  // (parameters, payload: the channel's own copy) on the signalling thread.
  sigslot::signal2<const ReceiveDataParams&, const rtc::CopyOnWriteBuffer&>
      SignalDataReceived;
  sigslot::signal1<bool> SignalReadyToSendData;

 private:
  void OnMessage(rtc::Message* message) override;
  const SessionContent* GetFirstContent(
      const SessionDescription* description) override;
  bool SetLocalContent_w(const MediaContentDescription* content,
                         ContentAction action,
                         std::string* error_desc) override;
  bool SetRemoteContent_w(const MediaContentDescription* content,
                          ContentAction action,
                          std::string* error_desc) override;
  void UpdateMediaSendRecvState_w() override;
  void OnDataReceived(const ReceiveDataParams& params, const char* data,
                      size_t length);
  void OnDataChannelReadyToSend(bool writable);

  DataSendParameters last_send_params_;
  DataRecvParameters last_recv_params_;
  bool ready_to_send_data_ = false;
};

}  // namespace cricket

#endif  // WEBRTC_PC_RTPDATACHANNEL_H_
