/*
 * Applies negotiated data descriptions to an RTP data media channel and carries that channel's
 * events to the signalling thread. A local description supplies the receive parameters, a remote
 * one the send parameters; when accepted and not empty, it then updates streams and direction and
 * ends in UpdateMediaSendRecvState_w, which switches receiving and sending. Incoming data and
 * changes of writability are packed into message objects, posted, and emitted as signals by
 * OnMessage. Outgoing data takes the opposite way, through a blocking call to the worker thread.
 * Init_w must have run before the media channel's own signals get here.
 */
#include "webrtc/pc/rtpdatachannel.h"

#include "webrtc/pc/channelparameters.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

namespace {

// Allocated for each post and deleted by OnMessage once the signal has returned.
struct ReadyToSendDataMessageData : public rtc::MessageData {
  explicit ReadyToSendDataMessageData(bool ready) : ready(ready) {}
  const bool ready;
};

// Owns copies of the parameters and the bytes, because the post returns before OnMessage runs and
// the caller's buffer may be gone by then.
struct DataReceivedMessageData : public rtc::MessageData {
  DataReceivedMessageData(const ReceiveDataParams& params, const char* data,
                          size_t length)
      : params(params), payload(data, length) {}
  const ReceiveDataParams params;
  const rtc::CopyOnWriteBuffer payload;
};

// SCTP contents belong to SCTP data channels, not to this one.
bool IsRtpDataContent(const DataContentDescription* content,
                      std::string* error_desc) {
  if (content->protocol() == "SCTP" || content->protocol() == "DTLS/SCTP") {
    // A caller without |error_desc| still gets the refusal, just not the text.
    if (error_desc)
      *error_desc = "Data channel type mismatch. Expected RTP, got SCTP.";
    return false;
  }
  return true;
}

}  // namespace

// Ownership of |media_channel| moves to the base. Its signals are not connected until Init_w.
RtpDataChannel::RtpDataChannel(rtc::Thread* worker_thread,
                               rtc::Thread* network_thread,
                               rtc::Thread* signaling_thread,
                               std::unique_ptr<DataMediaChannel> media_channel,
                               const std::string& content_name,
                               bool rtcp_mux_required, bool srtp_required)
    : BaseChannel(worker_thread, network_thread, signaling_thread,
                  std::move(media_channel), content_name, rtcp_mux_required,
                  srtp_required) {}

RtpDataChannel::~RtpDataChannel() {
  PC_TRACE_SCOPE("RtpDataChannel::~RtpDataChannel");
  // Both use this class's operations, which are gone once the base
  // destructor runs. The last ready-to-send message this posts is removed
  // with the channel's other pending messages.
  DisableMedia_w();
  Deinit();
}

bool RtpDataChannel::Init_w(
    DtlsTransportInternal* rtp_dtls_transport,
    DtlsTransportInternal* rtcp_dtls_transport,
    rtc::PacketTransportInternal* rtp_packet_transport,
    rtc::PacketTransportInternal* rtcp_packet_transport) {
  BaseChannel::Init_w(rtp_dtls_transport, rtcp_dtls_transport,
                      rtp_packet_transport, rtcp_packet_transport);
  // sigslot runs a slot on the thread that emits the signal, so both slots only post, and the real
  // handling happens in OnMessage.
  media_channel()->SignalDataReceived.connect(this,
                                              &RtpDataChannel::OnDataReceived);
  media_channel()->SignalReadyToSend.connect(
      this, &RtpDataChannel::OnDataChannelReadyToSend);
  return true;
}

// Invoke blocks until the worker thread has run the lambda. That is what allows the capture by
// reference: the arguments outlive the call, and whatever the media channel writes to |result| is
// there on return.
bool RtpDataChannel::SendData(const SendDataParams& params,
                              const rtc::CopyOnWriteBuffer& payload,
                              SendDataResult* result) {
  return worker_thread()->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("SendData"),
      [&] { return media_channel()->SendData(params, payload, result); });
}

const SessionContent* RtpDataChannel::GetFirstContent(
    const SessionDescription* description) {
  return GetFirstDataContent(description);
}

// The steps run in order and the first failure returns at once, with nothing rolled back here. If
// the streams are refused, for example, the transport and receive parameters set before them stay
// applied, while direction and send/receive state are not touched.
bool RtpDataChannel::SetLocalContent_w(const MediaContentDescription* content,
                                       ContentAction action,
                                       std::string* error_desc) {
  PC_TRACE_SCOPE("RtpDataChannel::SetLocalContent_w");
  RTC_LOG(LS_INFO) << "Setting local data description";
  if (!content) {
    if (error_desc)
      *error_desc = "Can't find data content in local description.";
    return false;
  }
  // The cast is unchecked, so callers must pass a data content.
  const auto* data = static_cast<const DataContentDescription*>(content);
  if (!IsRtpDataContent(data, error_desc))
    return false;
  // One filtered list feeds both the transport and the media channel, so the two work with the
  // same header extensions.
  const std::vector<webrtc::RtpExtension> extensions =
      GetFilteredRtpHeaderExtensions(data->rtp_header_extensions());
  if (!SetRtpTransportParameters(content, action, CS_LOCAL, extensions,
                                 error_desc)) {
    return false;
  }
  const DataRecvParameters params =
      MergeRecvParameters(last_recv_params_, data, extensions);
  if (!media_channel()->SetRecvParameters(params)) {
    if (error_desc)
      *error_desc = "Failed to set local data description recv parameters.";
    return false;
  }
  // Stored only once the media channel has accepted them, so refused parameters never become the
  // starting point of the next merge.
  last_recv_params_ = params;
  if (!UpdateLocalStreams_w(data->streams(), action, error_desc)) {
    if (error_desc)
      *error_desc = "Failed to set local data description streams.";
    return false;
  }
  set_local_content_direction(data->direction());
  // Comes last, so that the state is worked out with the new streams and direction in place.
  UpdateMediaSendRecvState_w();
  return true;
}

// Mirrors SetLocalContent_w with the send parameters: what the remote side describes decides what
// may be sent to it.
bool RtpDataChannel::SetRemoteContent_w(const MediaContentDescription* content,
                                        ContentAction action,
                                        std::string* error_desc) {
  PC_TRACE_SCOPE("RtpDataChannel::SetRemoteContent_w");
  if (!content) {
    if (error_desc)
      *error_desc = "Can't find data content in remote description.";
    return false;
  }
  const auto* data = static_cast<const DataContentDescription*>(content);
  // A content without codecs is empty unless it is an update.
  if (!data->has_codecs() && action != CA_UPDATE)
    return true;
  // Checked after the test for an empty content, so one without codecs has already returned true,
  // whatever its protocol, and changed nothing. With CA_UPDATE it gets here and passes through all
  // the steps.
  if (!IsRtpDataContent(data, error_desc))
    return false;
  const std::vector<webrtc::RtpExtension> extensions =
      GetFilteredRtpHeaderExtensions(data->rtp_header_extensions());
  RTC_LOG(LS_INFO) << "Setting remote data description";
  if (!SetRtpTransportParameters(content, action, CS_REMOTE, extensions,
                                 error_desc)) {
    return false;
  }
  const DataSendParameters params =
      MergeSendParameters(last_send_params_, data, extensions);
  if (!media_channel()->SetSendParameters(params)) {
    if (error_desc)
      *error_desc = "Failed to set remote data description send parameters.";
    return false;
  }
  last_send_params_ = params;
  if (!UpdateRemoteStreams_w(data->streams(), action, error_desc)) {
    if (error_desc)
      *error_desc = "Failed to set remote data description streams.";
    return false;
  }
  set_remote_content_direction(data->direction());
  UpdateMediaSendRecvState_w();
  return true;
}

// A refusal by the media channel is logged and does not stop the rest. Each call posts a
// ready-to-send message, changed or not: two descriptions in a row that both leave |send| true
// give two signals with true, so listeners must cope with repeats.
void RtpDataChannel::UpdateMediaSendRecvState_w() {
  const bool recv = IsReadyToReceiveMedia_w();
  if (!media_channel()->SetReceive(recv))
    RTC_LOG(LS_ERROR) << "Failed to SetReceive on data channel";
  const bool send = IsReadyToSendMedia_w();
  if (!media_channel()->SetSend(send))
    RTC_LOG(LS_ERROR) << "Failed to SetSend on data channel";
  OnDataChannelReadyToSend(send);
  RTC_LOG(LS_INFO) << "Changing data state, recv=" << recv
                   << " send=" << send;
}

void RtpDataChannel::OnDataReceived(const ReceiveDataParams& params,
                                    const char* data, size_t length) {
  signaling_thread()->Post(RTC_FROM_HERE_WITH_FUNCTION("OnDataReceived"), this,
                           MSG_DATARECEIVED,
                           new DataReceivedMessageData(params, data, length));
}

// Serves both as the media channel's slot and as a direct call from UpdateMediaSendRecvState_w.
// Both go through the same queue, so the message posted last decides the final value.
void RtpDataChannel::OnDataChannelReadyToSend(bool writable) {
  signaling_thread()->Post(
      RTC_FROM_HERE_WITH_FUNCTION("OnDataChannelReadyToSend"), this,
      MSG_READYTOSENDDATA, new ReadyToSendDataMessageData(writable));
}

void RtpDataChannel::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case MSG_READYTOSENDDATA: {
      // The cast relies on each message id being posted with its own data type; a new id needs the
      // same pairing.
      auto* data = static_cast<ReadyToSendDataMessageData*>(message->data);
      // Set before the signal, so that a slot calling ready_to_send_data() sees the new value.
      ready_to_send_data_ = data->ready;
      SignalReadyToSendData(data->ready);
      delete data;
      break;
    }
    case MSG_DATARECEIVED: {
      auto* data = static_cast<DataReceivedMessageData*>(message->data);
      // Slots receive references into |data|, which is deleted right after, so they must copy what
      // they want to keep.
      SignalDataReceived(data->params, data->payload);
      delete data;
      break;
    }
    default:
      BaseChannel::OnMessage(message);
      break;
  }
}

}  // namespace cricket
