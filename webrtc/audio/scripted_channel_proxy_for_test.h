/*
 * Replaces a voice channel in tests: commands from a stream are written into a ChannelScript, and
 * queries are answered from it. The test fills in the answers, lets the stream call the proxy,
 * then inspects the same record. Setup commands leave their name in one ordered list, while
 * bitrate, loss-rate and delay updates go only to value lists of their own. The proxy holds a
 * plain pointer to the record, so the record must outlive it and remains readable after the stream
 * has destroyed the proxy.
 */
#ifndef WEBRTC_AUDIO_SCRIPTED_CHANNEL_PROXY_FOR_TEST_H_
#define WEBRTC_AUDIO_SCRIPTED_CHANNEL_PROXY_FOR_TEST_H_

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/acm2/module/voice_network_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/received_packet_tracker.h"
#include "webrtc/voice_engine/channel_proxy.h"

namespace webrtc {
namespace test {

// What the streams asked of their channel, and the answers the test sets.
// The stream owns the proxy; the test keeps this record.
struct ChannelScript {
  // Some names are shorter than their methods, for instance SetSendAudioLevel for
  // SetSendAudioLevelIndicationStatus. Queries and the updates with their own lists do not appear
  // here.
  std::vector<std::string> calls;  // Operation names, in order.
  // The encoder slot, as the channel's coding module keeps it.
  std::unique_ptr<AudioEncoder> encoder;
  // Stays -1 until SetEncoder is called, and ModifyEncoder does not change it.
  int set_encoder_payload_type = -1;
  // Not owned; null before registration and again after the sender's congestion control is reset.
  RtcpBandwidthObserver* bandwidth_observer = nullptr;
  RtcEventLog* event_log = nullptr;
  bool congestion_control_attached = false;
  // Entry i belongs with entry i of probing_intervals, as one SetBitrate call appends to both.
  std::vector<int> bitrates;
  std::vector<int64_t> probing_intervals;
  std::vector<float> loss_rates;
  std::vector<float> recoverable_loss_rates;
  // Not owned; set by the test and handed out by GetRtpRtcp.
  RtpRtcpModule* rtp_rtcp = nullptr;

  CallStatistics statistics;
  voe::ChannelProxy::SendByteCounts byte_counts;
  std::vector<ReportBlock> report_blocks;
  // Only the return value of GetRecCodec depends on this; receive_codec is copied out either way.
  bool has_receive_codec = true;
  CodecInst receive_codec = {111, "opus", 48000, 960, 2, 64000};
  VoiceNetworkStatistics network;
  // The received-packet summary the next read takes; none: nothing matured.
  std::optional<PacketTrackerSummary> packet_summary;
  uint32_t playout_timestamp = 0;
  std::vector<int> minimum_playout_delays;
  std::vector<int> sync_desired_delays;
  // Empty until the first call, so a test can tell "never set" from "set to false".
  std::optional<bool> red_accepted;  // The last SetRedAccepted.
  // What the channel decodes with; a receive stream must be configured with it.
  rtc::scoped_refptr<AudioDecoderFactory> decoder_factory = CreateAudioDecoderFactory();

  // Matches whole names as recorded in calls. Counting "SetBitrate" gives 0 however often the
  // bitrate was set, because that method records no name.
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
};

// The getters are const yet can still change the record, since only the pointer to it is const.
class ScriptedChannelProxy : public voe::ChannelProxy {
 public:
  explicit ScriptedChannelProxy(ChannelScript* script) : script_(script) {}

  // Takes ownership of the encoder and destroys the one held before. It accepts any payload type
  // and any encoder, null included.
  bool SetEncoder(int payload_type, std::unique_ptr<AudioEncoder> encoder) override {
    Note("SetEncoder");
    script_->set_encoder_payload_type = payload_type;
    script_->encoder = std::move(encoder);
    return true;
  }
  // The modifier receives the slot itself, so it can adjust, wrap, replace or empty the encoder.
  // The lock taken by Note is already released when it runs, so a modifier may call back into the
  // proxy without deadlock.
  void ModifyEncoder(
      const std::function<void(std::unique_ptr<AudioEncoder>*)>& modifier) override {
    Note("ModifyEncoder");
    modifier(&script_->encoder);
  }
  void SetRTCPStatus(bool) override { Note("SetRTCPStatus"); }
  void SetLocalSSRC(uint32_t) override { Note("SetLocalSSRC"); }
  void SetRTCP_CNAME(const std::string&) override { Note("SetRTCP_CNAME"); }
  void SetNACKStatus(bool, int) override { Note("SetNACKStatus"); }
  void SetRedAccepted(bool accepted) override {
    Note("SetRedAccepted");
    script_->red_accepted = accepted;
  }
  void SetSendAudioLevelIndicationStatus(bool, int) override { Note("SetSendAudioLevel"); }
  void SetSendAudioRankingLevelStatus(bool, int) override { Note("SetSendAudioRankingLevel"); }
  void SetSendMediaExtensionDataStatus(bool, int) override { Note("SetSendMediaExtensionData"); }
  void EnableSendTransportSequenceNumber(int) override { Note("EnableSendTransportSequenceNumber"); }
  // Of the five objects only the bandwidth observer is kept, for the test to feed reports through;
  // the flag records that registration took place, even with a null observer.
  void RegisterSenderCongestionControlObjects(PacedSender*, TransportFeedbackObserver*,
                                              RtpModuleRouter*, TransportSequenceNumberAllocator*,
                                              RtcpBandwidthObserver* observer) override {
    Note("RegisterSenderCongestionControlObjects");
    script_->bandwidth_observer = observer;
    script_->congestion_control_attached = true;
  }
  // Undoes what registration stored, so the record shows the current state while calls keeps the
  // history.
  void ResetSenderCongestionControlObjects() override {
    Note("ResetSenderCongestionControlObjects");
    script_->bandwidth_observer = nullptr;
    script_->congestion_control_attached = false;
  }
  // Both lists grow under one lock, which keeps their indices paired when calls come from several
  // threads. No name is noted, so an expected list of setup calls is not disturbed by rate
  // updates.
  void SetBitrate(int bitrate_bps, int64_t probing_interval_ms) override {
    std::lock_guard<std::mutex> hold(mutex_);
    script_->bitrates.push_back(bitrate_bps);
    script_->probing_intervals.push_back(probing_interval_ms);
  }
  // Stores each reported rate unchanged and in order, so a test can check both how often and with
  // what value the stream reported.
  void OnTwccBasedUplinkPacketLossRate(float rate) override {
    std::lock_guard<std::mutex> hold(mutex_);
    script_->loss_rates.push_back(rate);
  }
  void OnRecoverableUplinkPacketLossRate(float rate) override {
    std::lock_guard<std::mutex> hold(mutex_);
    script_->recoverable_loss_rates.push_back(rate);
  }
  void SetReceiveAudioLevelIndicationStatus(bool, int) override { Note("SetReceiveAudioLevel"); }
  void SetReceiveAudioRankingLevelStatus(bool, int) override { Note("SetReceiveAudioRankingLevel"); }
  void SetReceiveMediaExtensionDataStatus(bool, int) override { Note("SetReceiveMediaExtensionData"); }
  void EnableReceiveTransportSequenceNumber(int) override {
    Note("EnableReceiveTransportSequenceNumber");
  }
  void RegisterReceiverCongestionControlObjects(RtpModuleRouter*) override {
    Note("RegisterReceiverCongestionControlObjects");
  }
  void ResetReceiverCongestionControlObjects() override {
    Note("ResetReceiverCongestionControlObjects");
  }
  void SetReceiveCodecs(const std::map<int, AudioSdpFormat>&) override { Note("SetReceiveCodecs"); }
  void DisassociateSendChannel() override { Note("DisassociateSendChannel"); }
  // The codec pointer must not be null, as it is written before the result is known.
  bool GetRecCodec(CodecInst* codec) override {
    *codec = script_->receive_codec;
    return script_->has_receive_codec;
  }
  // Returns a reference into the record, not to a member of the proxy.
  const rtc::scoped_refptr<AudioDecoderFactory>& GetAudioDecoderFactory() const override {
    return script_->decoder_factory;
  }
  int RegisterExternalTransport(Transport*) override {
    Note("RegisterExternalTransport");
    return 0;
  }
  int DeRegisterExternalTransport() override {
    Note("DeRegisterExternalTransport");
    return 0;
  }
  void SetRtcEventLog(RtcEventLog* event_log) override {
    Note("SetRtcEventLog");
    script_->event_log = event_log;
  }
  void SetRtcpRttStats(RtcpRttStats*) override { Note("SetRtcpRttStats"); }
  // Either pointer may be null when the caller wants only the other. The receiver is always
  // answered with null, so code under test must cope without one.
  void GetRtpRtcp(RtpRtcpModule** rtp_rtcp, RtpReceiverImpl** rtp_receiver) const override {
    if (rtp_rtcp) *rtp_rtcp = script_->rtp_rtcp;
    if (rtp_receiver) *rtp_receiver = nullptr;
  }
  // This and the following statistics getters return copies, so later changes by the test do not
  // reach a result already taken.
  CallStatistics GetRTCPStatistics() const override { return script_->statistics; }
  SendByteCounts GetSendByteCounts() const override { return script_->byte_counts; }
  std::vector<ReportBlock> GetRemoteRTCPReportBlocks() const override {
    return script_->report_blocks;
  }
  VoiceNetworkStatistics GetNetworkStatistics() const override { return script_->network; }
  AudioDecodingCallStats GetDecodingCallStatistics() const override { return {}; }
  // Each summary is delivered once: a successful read empties the slot, and further reads return
  // false until the test sets another. On false the caller's summary is left untouched.
  bool GetReceivedPacketStatistics(PacketTrackerSummary* summary) const override {
    if (!script_->packet_summary) return false;
    *summary = *script_->packet_summary;
    script_->packet_summary.reset();
    return true;
  }
  uint32_t GetPlayoutTimestamp() override { return script_->playout_timestamp; }
  // Recorded in order without a name in calls, like the sync delay below.
  void SetMinimumPlayoutDelay(int delay_ms) override {
    std::lock_guard<std::mutex> hold(mutex_);
    script_->minimum_playout_delays.push_back(delay_ms);
  }
  void SetSyncDesiredDelay(int delay_ms) override {
    std::lock_guard<std::mutex> hold(mutex_);
    script_->sync_desired_delays.push_back(delay_ms);
  }
  // These three have no scripted answer and always report 0.
  int GetSpeechOutputLevelFullRange() const override { return 0; }
  uint32_t GetDelayEstimate() const override { return 0; }
  uint16_t GetRecordingDelayMs() const override { return 0; }

 private:
  // Takes the lock itself, so it must not be called with mutex_ already held: std::mutex is not
  // recursive.
  void Note(const char* call) {
    std::lock_guard<std::mutex> hold(mutex_);
    script_->calls.push_back(call);
  }

  ChannelScript* const script_;
  // Guards appends made through the proxy. The test reads the record without it, so it should do
  // so when no other thread is still calling.
  std::mutex mutex_;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_AUDIO_SCRIPTED_CHANNEL_PROXY_FOR_TEST_H_
