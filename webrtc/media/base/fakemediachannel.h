#ifndef WEBRTC_MEDIA_BASE_FAKEMEDIACHANNEL_H_
#define WEBRTC_MEDIA_BASE_FAKEMEDIACHANNEL_H_

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// One call on a scripted media channel: its name, its arguments as text and
// the thread it ran on.
struct MediaChannelCall {
  std::string name;
  std::string args;
  rtc::Thread* thread;
};

// The scripted media channel of tests. It records every call with its
// thread and arguments, keeps what it was given, answers true unless the
// test refused the operation by name, and sends packets through its
// network interface on request:
//
//   channel->Refuse("SetSendParameters");   // later calls answer false
//   channel->SendRtp(packet);               // through the network interface
//   channel->CallsNamed("SetPlayout");      // {"SetPlayout", "1", worker}
//
// Safe to inspect from the test thread while the worker uses it.
template <class Base>
class FakeMediaChannelImpl : public Base {
 public:
  void Refuse(const std::string& operation) {
    rtc::MutexLock lock(&mutex_);
    refused_.insert(operation);
  }
  void Accept(const std::string& operation) {
    rtc::MutexLock lock(&mutex_);
    refused_.erase(operation);
  }

  std::vector<MediaChannelCall> calls() const {
    rtc::MutexLock lock(&mutex_);
    return calls_;
  }
  std::vector<MediaChannelCall> CallsNamed(const std::string& name) const {
    std::vector<MediaChannelCall> result;
    for (const MediaChannelCall& call : calls())
      if (call.name == name)
        result.push_back(call);
    return result;
  }
  // The arguments of the last call of that name, "" when none.
  std::string LastArgs(const std::string& name) const {
    std::vector<MediaChannelCall> named = CallsNamed(name);
    return named.empty() ? std::string() : named.back().args;
  }
  void ClearCalls() {
    rtc::MutexLock lock(&mutex_);
    calls_.clear();
  }

  // Sends through the network interface, as an encoder would.
  bool SendRtp(rtc::CopyOnWriteBuffer* packet,
               const rtc::PacketOptions& options = rtc::PacketOptions()) {
    MediaChannel::NetworkInterface* iface = network_interface();
    return iface && iface->SendPacket(packet, options);
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet,
                const rtc::PacketOptions& options = rtc::PacketOptions()) {
    MediaChannel::NetworkInterface* iface = network_interface();
    return iface && iface->SendRtcp(packet, options);
  }
  MediaChannel::NetworkInterface* network_interface() const {
    rtc::MutexLock lock(&mutex_);
    return network_interface_;
  }

  // Packets received, in order, as (bytes, replay flag) and RTCP bytes.
  std::vector<std::pair<std::string, bool>> rtp_packets() const {
    rtc::MutexLock lock(&mutex_);
    return rtp_packets_;
  }
  std::vector<std::string> rtcp_packets() const {
    rtc::MutexLock lock(&mutex_);
    return rtcp_packets_;
  }

  void SetInterface(MediaChannel::NetworkInterface* iface) override {
    Record("SetInterface", iface ? "set" : "none");
    rtc::MutexLock lock(&mutex_);
    network_interface_ = iface;
  }
  void OnPacketReceived(rtc::CopyOnWriteBuffer* packet,
                        const rtc::PacketTime&, bool replay) override {
    Record("OnPacketReceived", std::to_string(packet->size()));
    rtc::MutexLock lock(&mutex_);
    rtp_packets_.emplace_back(
        std::string(reinterpret_cast<const char*>(packet->cdata()),
                    packet->size()),
        replay);
  }
  void OnRtcpReceived(rtc::CopyOnWriteBuffer* packet,
                      const rtc::PacketTime&) override {
    Record("OnRtcpReceived", std::to_string(packet->size()));
    rtc::MutexLock lock(&mutex_);
    rtcp_packets_.emplace_back(
        reinterpret_cast<const char*>(packet->cdata()), packet->size());
  }
  void OnReadyToSend(bool ready) override {
    Record("OnReadyToSend", ready ? "1" : "0");
  }
  void OnNetworkRouteChanged(const std::string& transport_name,
                             const rtc::NetworkRoute& route) override {
    Record("OnNetworkRouteChanged",
           transport_name + " connected=" + std::to_string(route.connected) +
               " local=" + std::to_string(route.local_network_id) +
               " remote=" + std::to_string(route.remote_network_id) +
               " last=" + std::to_string(route.last_sent_packet_id));
  }
  void OnTransportOverheadChanged(int overhead) override {
    Record("OnTransportOverheadChanged", std::to_string(overhead));
  }
  bool AddSendStream(const StreamParams& stream) override {
    return Answer("AddSendStream", stream.ToString());
  }
  bool RemoveSendStream(uint32_t ssrc) override {
    return Answer("RemoveSendStream", std::to_string(ssrc));
  }
  bool AddRecvStream(const StreamParams& stream) override {
    return Answer("AddRecvStream", stream.ToString());
  }
  bool RemoveRecvStream(uint32_t ssrc) override {
    return Answer("RemoveRecvStream", std::to_string(ssrc));
  }

 protected:
  // Records the call; whether the operation is not refused.
  bool Answer(const std::string& name, const std::string& args) {
    Record(name, args);
    rtc::MutexLock lock(&mutex_);
    return refused_.count(name) == 0;
  }
  void Record(const std::string& name, const std::string& args) {
    rtc::MutexLock lock(&mutex_);
    calls_.push_back({name, args, rtc::Thread::Current()});
  }

 private:
  mutable rtc::Mutex mutex_;
  std::set<std::string> refused_;
  std::vector<MediaChannelCall> calls_;
  MediaChannel::NetworkInterface* network_interface_ = nullptr;
  std::vector<std::pair<std::string, bool>> rtp_packets_;
  std::vector<std::string> rtcp_packets_;
};

class FakeVoiceMediaChannel : public FakeMediaChannelImpl<VoiceMediaChannel> {
 public:
  bool SetSendParameters(const AudioSendParameters& params) override {
    return Answer("SetSendParameters", params.ToString());
  }
  bool SetRecvParameters(const AudioRecvParameters& params) override {
    return Answer("SetRecvParameters", params.ToString());
  }
  void SetPlayout(bool playout) override {
    Record("SetPlayout", playout ? "1" : "0");
  }
  void SetSend(bool send) override { Record("SetSend", send ? "1" : "0"); }
  bool SetAudioSend(uint32_t ssrc, bool enable, const AudioOptions* options,
                    AudioSource* source) override {
    return Answer("SetAudioSend",
                  std::to_string(ssrc) + " " + std::to_string(enable) +
                      (options ? " " + options->ToString() : "") +
                      (source ? " source" : ""));
  }
  bool CanInsertDtmf() override { return Answer("CanInsertDtmf", ""); }
  bool InsertDtmf(uint32_t ssrc, int event, int duration_ms) override {
    return Answer("InsertDtmf", std::to_string(ssrc) + " " +
                                    std::to_string(event) + " " +
                                    std::to_string(duration_ms));
  }
  bool SetOutputVolume(uint32_t ssrc, double volume) override {
    return Answer("SetOutputVolume",
                  std::to_string(ssrc) + " " + std::to_string(volume));
  }
  // Keeps the sink unless refused.
  void SetRawAudioSink(
      uint32_t ssrc,
      std::unique_ptr<webrtc::AudioSinkInterface> sink) override {
    if (Answer("SetRawAudioSink", std::to_string(ssrc)))
      sink_ = std::move(sink);
  }
  webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const override {
    const_cast<FakeVoiceMediaChannel*>(this)->Record("GetRtpSendParameters",
                                                     std::to_string(ssrc));
    return send_rtp_parameters;
  }
  bool SetRtpSendParameters(uint32_t ssrc,
                            const webrtc::RtpParameters& parameters) override {
    send_rtp_parameters = parameters;
    return Answer("SetRtpSendParameters", std::to_string(ssrc));
  }
  webrtc::RtpParameters GetRtpReceiveParameters(uint32_t ssrc) const override {
    const_cast<FakeVoiceMediaChannel*>(this)->Record("GetRtpReceiveParameters",
                                                     std::to_string(ssrc));
    return receive_rtp_parameters;
  }
  bool SetRtpReceiveParameters(
      uint32_t ssrc, const webrtc::RtpParameters& parameters) override {
    receive_rtp_parameters = parameters;
    return Answer("SetRtpReceiveParameters", std::to_string(ssrc));
  }
  void SetAudioSendBitrate(uint32_t ssrc, int target_bps) override {
    Record("SetAudioSendBitrate",
           std::to_string(ssrc) + " " + std::to_string(target_bps));
  }
  bool GetStats(VoiceMediaInfo* info) override {
    if (on_get_stats)
      on_get_stats();
    *info = stats;
    return Answer("GetStats", "");
  }
  std::vector<RtpSource> GetSources(uint32_t ssrc) const override {
    const_cast<FakeVoiceMediaChannel*>(this)->Record("GetSources",
                                                     std::to_string(ssrc));
    return sources;
  }

  webrtc::AudioSinkInterface* sink() const { return sink_.get(); }

  webrtc::RtpParameters send_rtp_parameters;
  webrtc::RtpParameters receive_rtp_parameters;
  VoiceMediaInfo stats;
  // Runs first in GetStats, on the caller's (the worker) thread.
  std::function<void()> on_get_stats;
  std::vector<RtpSource> sources;

 private:
  std::unique_ptr<webrtc::AudioSinkInterface> sink_;
};

class FakeVideoMediaChannel : public FakeMediaChannelImpl<VideoMediaChannel> {
 public:
  bool SetSendParameters(const VideoSendParameters& params) override {
    return Answer("SetSendParameters",
                  params.ToString() +
                      " conference=" + std::to_string(params.conference_mode));
  }
  bool SetRecvParameters(const VideoRecvParameters& params) override {
    return Answer("SetRecvParameters", params.ToString());
  }
  bool SetSend(bool send) override { return Answer("SetSend", send ? "1" : "0"); }
  bool SetVideoSend(
      uint32_t ssrc, bool enable, const VideoOptions* options,
      rtc::VideoSourceInterface<webrtc::VideoFrame>* source) override {
    return Answer("SetVideoSend",
                  std::to_string(ssrc) + " " + std::to_string(enable) +
                      (options ? " options" : "") + (source ? " source" : ""));
  }
  bool SetSink(uint32_t ssrc,
               rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {
    return Answer("SetSink", std::to_string(ssrc) + (sink ? " sink" : ""));
  }
  webrtc::RtpParameters GetRtpSendParameters(uint32_t ssrc) const override {
    const_cast<FakeVideoMediaChannel*>(this)->Record("GetRtpSendParameters",
                                                     std::to_string(ssrc));
    return webrtc::RtpParameters();
  }
  bool SetRtpSendParameters(uint32_t ssrc,
                            const webrtc::RtpParameters&) override {
    return Answer("SetRtpSendParameters", std::to_string(ssrc));
  }
  webrtc::RtpParameters GetRtpReceiveParameters(uint32_t ssrc) const override {
    const_cast<FakeVideoMediaChannel*>(this)->Record("GetRtpReceiveParameters",
                                                     std::to_string(ssrc));
    return webrtc::RtpParameters();
  }
  bool SetRtpReceiveParameters(uint32_t ssrc,
                               const webrtc::RtpParameters&) override {
    return Answer("SetRtpReceiveParameters", std::to_string(ssrc));
  }
  void FillBitrateInfo(BandwidthEstimationInfo* info) override {
    Record("FillBitrateInfo", "");
    info->transmit_bitrate += 1000;
  }
  bool GetStats(VideoMediaInfo* info) override {
    *info = stats;
    return Answer("GetStats", std::to_string(info != nullptr));
  }
  webrtc::VideoReceiveStream* GetReceiveStreamBySsrc(uint32_t ssrc) override {
    Record("GetReceiveStreamBySsrc", std::to_string(ssrc));
    return nullptr;
  }

  VideoMediaInfo stats;
};

class FakeDataMediaChannel : public FakeMediaChannelImpl<DataMediaChannel> {
 public:
  bool SetSendParameters(const DataSendParameters& params) override {
    return Answer("SetSendParameters", params.ToString());
  }
  bool SetRecvParameters(const DataRecvParameters& params) override {
    return Answer("SetRecvParameters", params.ToString());
  }
  bool SetSend(bool send) override { return Answer("SetSend", send ? "1" : "0"); }
  bool SetReceive(bool receive) override {
    return Answer("SetReceive", receive ? "1" : "0");
  }
  bool SendData(const SendDataParams& params,
                const rtc::CopyOnWriteBuffer& payload,
                SendDataResult* result) override {
    bool sent = Answer(
        "SendData",
        std::to_string(params.ssrc) + " " +
            std::string(reinterpret_cast<const char*>(payload.cdata()),
                        payload.size()));
    if (result)
      *result = sent ? SDR_SUCCESS : SDR_ERROR;
    return sent;
  }
  // Delivers a received message as the engine would, from a buffer that is
  // overwritten right after the signal.
  void ReceiveMessage(const ReceiveDataParams& params,
                      const std::string& bytes) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    this->SignalDataReceived(params, buffer.data(), buffer.size());
    std::fill(buffer.begin(), buffer.end(), 'X');
  }
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_FAKEMEDIACHANNEL_H_
