#ifndef TEST_SCRIPTED_MEDIA_RECORDING_MEDIA_CHANNEL_H_
#define TEST_SCRIPTED_MEDIA_RECORDING_MEDIA_CHANNEL_H_

#include <map>
#include <memory>
#include <string>

#include "test/scripted_media/scripted_media_recorder.h"
#include "webrtc/media/base/fakemediachannel.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace kiv_test {

// A scripted media channel (cricket::FakeVoiceMediaChannel or
// FakeVideoMediaChannel) that also writes its streams and every packet it
// receives to the records file: "send_stream", "recv_stream",
// "rtp_received", "rtcp_received", and counts the RTP packets and bytes it
// received per SSRC. Runs where its channel calls it.
template <class FakeChannel>
class RecordingMediaChannel : public FakeChannel {
 public:
  RecordingMediaChannel(std::shared_ptr<ScriptedMediaRecorder> recorder,
                        const std::string& kind)
      : recorder_(std::move(recorder)),
        kind_(kind),
        number_(recorder_->NextChannel()) {}

  // Packets and bytes received from one SSRC.
  struct ReceivedCount {
    int packets = 0;
    int64_t bytes = 0;
  };

  void OnPacketReceived(rtc::CopyOnWriteBuffer* packet,
                        const rtc::PacketTime& time,
                        bool replay) override {
    const ScriptedMediaRecord record = ReceivedRecord("rtp_received", *packet);
    recorder_->Write(record);
    if (record.seq >= 0) {
      rtc::MutexLock lock(&counts_mutex_);
      ReceivedCount& count = received_[record.ssrc];
      ++count.packets;
      count.bytes += record.size;
    }
    FakeChannel::OnPacketReceived(packet, time, replay);
  }
  void OnRtcpReceived(rtc::CopyOnWriteBuffer* packet,
                      const rtc::PacketTime& time) override {
    recorder_->Write(ReceivedRecord("rtcp_received", *packet));
    FakeChannel::OnRtcpReceived(packet, time);
  }
  bool AddSendStream(const cricket::StreamParams& stream) override {
    const bool added = FakeChannel::AddSendStream(stream);
    if (added)
      recorder_->Write(StreamRecord("send_stream", stream.first_ssrc()));
    return added;
  }
  bool AddRecvStream(const cricket::StreamParams& stream) override {
    const bool added = FakeChannel::AddRecvStream(stream);
    if (added)
      recorder_->Write(StreamRecord("recv_stream", stream.first_ssrc()));
    return added;
  }

 protected:
  // A record of this channel with |event| and |ssrc|.
  ScriptedMediaRecord StreamRecord(const char* event, uint32_t ssrc) const {
    ScriptedMediaRecord record;
    record.event = event;
    record.kind = kind_;
    record.channel = number_;
    record.ssrc = ssrc;
    return record;
  }
  ScriptedMediaRecorder* recorder() const { return recorder_.get(); }
  // The channel's number in the records.
  int number() const { return number_; }
  std::map<uint32_t, ReceivedCount> received() const {
    rtc::MutexLock lock(&counts_mutex_);
    return received_;
  }

 private:
  // RTP: SSRC, sequence number and payload type of the header; RTCP: the
  // sender SSRC and packet type of the first report.
  ScriptedMediaRecord ReceivedRecord(const char* event,
                                     const rtc::CopyOnWriteBuffer& packet) const {
    const uint8_t* data = packet.cdata();
    const bool rtcp = std::string(event) == "rtcp_received";
    const size_t header = rtcp ? 8 : 12;
    ScriptedMediaRecord record = StreamRecord(event, 0);
    record.size = static_cast<int>(packet.size());
    if (packet.size() < header)
      return record;
    const size_t ssrc_at = rtcp ? 4 : 8;
    record.ssrc = (uint32_t{data[ssrc_at]} << 24) | (uint32_t{data[ssrc_at + 1]} << 16) |
                  (uint32_t{data[ssrc_at + 2]} << 8) | data[ssrc_at + 3];
    record.payload_type = rtcp ? data[1] : (data[1] & 0x7f);
    if (!rtcp)
      record.seq = (data[2] << 8) | data[3];
    return record;
  }

  const std::shared_ptr<ScriptedMediaRecorder> recorder_;
  const std::string kind_;
  const int number_;
  mutable rtc::Mutex counts_mutex_;
  std::map<uint32_t, ReceivedCount> received_ RTC_GUARDED_BY(counts_mutex_);
};

using ScriptedVideoMediaChannel = RecordingMediaChannel<cricket::FakeVideoMediaChannel>;

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_RECORDING_MEDIA_CHANNEL_H_
