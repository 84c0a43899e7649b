#ifndef TEST_SCRIPTED_MEDIA_SCRIPTED_VOICE_MEDIA_CHANNEL_H_
#define TEST_SCRIPTED_MEDIA_SCRIPTED_VOICE_MEDIA_CHANNEL_H_

#include <stdint.h>

#include <memory>

#include "test/scripted_media/recording_media_channel.h"
#include "test/scripted_media/scripted_media_format.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

// The voice channel of the scripted engine. Once it is sending, its
// transport is ready and it has a send stream, it reads the directory's
// script and sends that many packets at that rate with the send stream's
// SSRC through its network interface, the payload a valid frame of the
// script's codec; it pauses while any of the three is lost and resumes
// after. Each script runs once per channel. Every call and timer runs on the
// thread that made the channel (the worker thread). Its statistics report
// what it sent and received.
class ScriptedVoiceMediaChannel
    : public RecordingMediaChannel<cricket::FakeVoiceMediaChannel>,
      public rtc::MessageHandler {
 public:
  explicit ScriptedVoiceMediaChannel(std::shared_ptr<ScriptedMediaRecorder> recorder);
  ~ScriptedVoiceMediaChannel() override;

  void SetSend(bool send) override;
  void OnReadyToSend(bool ready) override;
  bool AddSendStream(const cricket::StreamParams& stream) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  void SetInterface(cricket::MediaChannel::NetworkInterface* iface) override;
  // The send stream with its counters and one receiver per SSRC heard.
  bool GetStats(cricket::VoiceMediaInfo* info) override;

  void OnMessage(rtc::Message* message) override;

 private:
  bool MaySend() const {
    return sending_ && ready_ && ssrc_ != 0 && network_interface() != nullptr;
  }
  // Starts, resumes or pauses the script after a change of state.
  void Update();
  void SendNext();
  // Records the final counters once the script ends or the channel goes.
  void Finish();
  ScriptedMediaRecord CounterRecord(const char* event) const;

  rtc::Thread* const thread_;
  bool sending_ = false;
  bool ready_ = false;
  uint32_t ssrc_ = 0;

  bool running_ = false;  // a script was read and is not finished
  bool finished_ = false;
  bool scheduled_ = false;
  ScriptedMediaScript script_;
  // The pace: packet |paced_| is due |paced_| intervals after the start.
  int64_t pace_start_ms_ = 0;
  int paced_ = 0;
  uint16_t sequence_ = 0;
  uint32_t timestamp_ = 0;
  int packets_sent_ = 0;
  int64_t bytes_sent_ = 0;
  int send_failures_ = 0;
  int last_payload_type_ = -1;
  int last_sequence_ = -1;
  int last_size_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_SCRIPTED_VOICE_MEDIA_CHANNEL_H_
