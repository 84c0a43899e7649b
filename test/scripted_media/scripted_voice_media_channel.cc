/*
 * Sends a scripted run of silent audio frames as RTP packets and records the outcome of each.
 * Changes to the sending state end in Update(), which loads the script once sending is allowed and
 * posts a message; OnMessage() then sends one packet and posts the next. A pause keeps the script
 * and counters, while Finish() ends the run for good. The work belongs to the thread the channel
 * was created on.
 */
#include "test/scripted_media/scripted_voice_media_channel.h"

#include <string>
#include <vector>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace kiv_test {
namespace {

constexpr int kRtpHeaderSize = 12;
constexpr int kOpusPayloadType = 111;
constexpr int kRedPayloadType = 127;
// A 20 ms Opus frame of silence: CELT full band, one mono frame.
constexpr uint8_t kOpusSilence[] = {0xf8, 0xff, 0xfe};
// 20 ms of G.711 at 8 kHz.
constexpr int kG711FrameBytes = 160;
// Silence in G.711 is not a zero byte: mu-law encodes it as 0xff and A-law as 0xd5.
constexpr uint8_t kPcmuSilence = 0xff;
constexpr uint8_t kPcmaSilence = 0xd5;

// The payload of one 20 ms frame of |payload_type|, and its timestamp step.
std::vector<uint8_t> FramePayload(int payload_type, uint32_t* timestamp_step) {
  std::vector<uint8_t> payload;
  // Opus timestamps run at 48 kHz, so 20 ms is 960 ticks, against 160 for G.711 at 8 kHz. The
  // redundant form adds one header byte, making 4 bytes of payload instead of 3.
  if (payload_type == kOpusPayloadType || payload_type == kRedPayloadType) {
    *timestamp_step = 960;
    // A redundant-audio packet with only its primary block: F bit clear,
    // then the primary's payload type.
    if (payload_type == kRedPayloadType)
      payload.push_back(kOpusPayloadType);
    payload.insert(payload.end(), std::begin(kOpusSilence), std::end(kOpusSilence));
    return payload;
  }
  *timestamp_step = kG711FrameBytes;
  // Type 0 is mu-law and whatever is left counts as A-law; this relies on the script parser
  // admitting only 111, 127, 0 and 8.
  payload.assign(kG711FrameBytes, payload_type == 0 ? kPcmuSilence : kPcmaSilence);
  return payload;
}

}  // namespace

ScriptedVoiceMediaChannel::ScriptedVoiceMediaChannel(
    std::shared_ptr<ScriptedMediaRecorder> recorder)
    : RecordingMediaChannel(std::move(recorder), "audio"),
      thread_(rtc::Thread::Current()),
      sequence_(static_cast<uint16_t>(rtc::CreateRandomId())),
      timestamp_(rtc::CreateRandomId()) {}

ScriptedVoiceMediaChannel::~ScriptedVoiceMediaChannel() {
  // Removes a pending message first, as it would otherwise be delivered to a destroyed object.
  thread_->Clear(this);
  Finish();
}

void ScriptedVoiceMediaChannel::SetSend(bool send) {
  RecordingMediaChannel::SetSend(send);
  sending_ = send;
  Update();
}

void ScriptedVoiceMediaChannel::OnReadyToSend(bool ready) {
  RecordingMediaChannel::OnReadyToSend(ready);
  ready_ = ready;
  Update();
}

bool ScriptedVoiceMediaChannel::AddSendStream(const cricket::StreamParams& stream) {
  const bool added = RecordingMediaChannel::AddSendStream(stream);
  // Only the first stream is sent on; later ones are registered but do not replace it.
  if (added && ssrc_ == 0)
    ssrc_ = stream.first_ssrc();
  Update();
  return added;
}

bool ScriptedVoiceMediaChannel::RemoveSendStream(uint32_t ssrc) {
  const bool removed = RecordingMediaChannel::RemoveSendStream(ssrc);
  if (removed && ssrc == ssrc_) {
    // Must come before ssrc_ is cleared, because the send_done record carries it.
    Finish();
    ssrc_ = 0;
  }
  Update();
  return removed;
}

void ScriptedVoiceMediaChannel::SetInterface(
    cricket::MediaChannel::NetworkInterface* iface) {
  RecordingMediaChannel::SetInterface(iface);
  Update();
}

bool ScriptedVoiceMediaChannel::GetStats(cricket::VoiceMediaInfo* info) {
  RTC_DCHECK(thread_->IsCurrent());
  if (!RecordingMediaChannel::GetStats(info))
    return false;
  *info = cricket::VoiceMediaInfo();
  if (ssrc_ != 0) {
    cricket::VoiceSenderInfo sender;
    sender.add_ssrc(ssrc_);
    sender.packets_sent = packets_sent_;
    sender.bytes_sent = bytes_sent_;
    if (last_payload_type_ >= 0)
      sender.codec_payload_type = last_payload_type_;
    info->senders.push_back(sender);
  }
  for (const auto& [ssrc, count] : received()) {
    cricket::VoiceReceiverInfo receiver;
    receiver.add_ssrc(ssrc);
    receiver.packets_rcvd = count.packets;
    receiver.bytes_rcvd = count.bytes;
    info->receivers.push_back(receiver);
  }
  return true;
}

void ScriptedVoiceMediaChannel::Update() {
  RTC_DCHECK(thread_->IsCurrent());
  // A message already pending keeps the run going; a second one would start a parallel chain and
  // double the pace.
  if (!MaySend() || scheduled_)
    return;
  if (!running_) {
    const std::string dir = recorder()->dir();
    if (dir.empty() || finished_)
      return;
    std::string error;
    // Read when sending first becomes possible, so the script may be written after the channel
    // exists. After a failure running_ stays false and the next Update() tries again.
    if (!ReadScriptedMediaScript(dir, &script_, &error)) {
      RTC_LOG(LS_WARNING) << "scripted media: channel " << number()
                          << " sends nothing: " << error;
      // A missing script just means a silent channel and is not recorded; only a script that was
      // refused is.
      if (error != "no script file")
        recorder()->Write(StreamRecord("script_refused", 0));
      return;
    }
    running_ = true;
    ScriptedMediaRecord started = StreamRecord("sending", ssrc_);
    started.rate = script_.rate;
    started.count = script_.count;
    started.payload_type = script_.payload_type;
    recorder()->Write(started);
  }
  // Resumed: the pace counts from now, not from before the pause.
  pace_start_ms_ = rtc::TimeMillis();
  paced_ = 0;
  scheduled_ = true;
  thread_->PostAt(RTC_FROM_HERE, pace_start_ms_, this);
}

void ScriptedVoiceMediaChannel::OnMessage(rtc::Message*) {
  scheduled_ = false;
  if (!running_ || !MaySend())
    return;
  SendNext();
  // Failed sends count too: with a count of 5 and 2 failures the run ends after 3 packets sent.
  if (packets_sent_ + send_failures_ >= script_.count) {
    Finish();
    return;
  }
  ++paced_;
  scheduled_ = true;
  // Each due time is computed from the start of the pace, so rounding does not add up: a rate of
  // 30 gives 33, 66 and 100 ms.
  thread_->PostAt(RTC_FROM_HERE, pace_start_ms_ + int64_t{paced_} * 1000 / script_.rate, this);
}

void ScriptedVoiceMediaChannel::SendNext() {
  uint32_t timestamp_step = 0;
  const std::vector<uint8_t> payload = FramePayload(script_.payload_type, &timestamp_step);
  const bool first = packets_sent_ + send_failures_ == 0;
  rtc::CopyOnWriteBuffer packet(kRtpHeaderSize + payload.size());
  uint8_t* data = packet.data();
  data[0] = 0x80;
  // The top bit is the RTP marker, set on the first packet only: type 111 gives 0xef there and
  // 0x6f afterwards.
  data[1] = static_cast<uint8_t>((first ? 0x80 : 0) | script_.payload_type);
  data[2] = static_cast<uint8_t>(sequence_ >> 8);
  data[3] = static_cast<uint8_t>(sequence_);
  for (int i = 0; i < 4; ++i) {
    data[4 + i] = static_cast<uint8_t>(timestamp_ >> (24 - 8 * i));
    data[8 + i] = static_cast<uint8_t>(ssrc_ >> (24 - 8 * i));
  }
  std::copy(payload.begin(), payload.end(), data + kRtpHeaderSize);

  // Saved before the counters advance, so the record names the packet just built. Sequence and
  // timestamp move on even if sending fails, which leaves a gap as a lost packet would.
  last_sequence_ = sequence_;
  last_payload_type_ = script_.payload_type;
  last_size_ = static_cast<int>(packet.size());
  ++sequence_;
  timestamp_ += timestamp_step;
  if (SendRtp(&packet)) {
    ++packets_sent_;
    bytes_sent_ += last_size_;
    recorder()->Write(CounterRecord("rtp_sent"));
  } else {
    ++send_failures_;
    recorder()->Write(CounterRecord("rtp_send_failed"));
  }
}

void ScriptedVoiceMediaChannel::Finish() {
  // Keeps send_done to one record per run, whether the count, a removed stream or the destructor
  // ends it.
  if (!running_)
    return;
  running_ = false;
  finished_ = true;
  recorder()->Write(CounterRecord("send_done"));
}

ScriptedMediaRecord ScriptedVoiceMediaChannel::CounterRecord(const char* event) const {
  ScriptedMediaRecord record = StreamRecord(event, ssrc_);
  record.seq = last_sequence_;
  record.payload_type = last_payload_type_;
  record.size = last_size_;
  record.packets_sent = packets_sent_;
  record.bytes_sent = bytes_sent_;
  record.send_failures = send_failures_;
  return record;
}

}  // namespace kiv_test
