/*
 * Runs a two-way voice call inside one process, each side with its own worker thread, engine, call
 * and channel. A packet the channel sends goes through Forward under the peer lock to the other
 * side's Arrive, which queues it on that side's worker, where Deliver gives it to the channel.
 * Receive skips the queueing and waits for the worker. A side must be ok before Start, and both
 * links are cut before either side is destroyed.
 */
#include "test/live_call/live_voice_call.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "webrtc/call/call.h"
#include "webrtc/media/base/audiosource.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace kiv_test {
namespace {

constexpr int kSubscribeTap = 1;
constexpr int kOpusPayloadType = 111;
constexpr int kMicrophoneRate = 16000;
// A block whose peak reaches this is the far end's tone (-12 dBFS sent).
constexpr int16_t kLoudPeak = 1000;

// One second of a sine at -12 dBFS peak as raw 16 kHz PCM, for looping.
std::string ToneSecond(double frequency_hz) {
  // Two bytes a sample, 32000 in all. A whole-number frequency fits whole cycles into the second,
  // so the loop joins without a click.
  std::string pcm(kMicrophoneRate * 2, '\0');
  for (int i = 0; i < kMicrophoneRate; ++i) {
    // 8192 is a quarter of full scale, about -12 dB. At 1000 Hz, i = 4 is a quarter cycle and
    // gives 8192, stored low byte first as 0x00 0x20.
    const int16_t sample =
        static_cast<int16_t>(lrint(8192 * sin(2 * M_PI * frequency_hz * i / kMicrophoneRate)));
    pcm[2 * i] = static_cast<char>(sample & 0xFF);
    pcm[2 * i + 1] = static_cast<char>((sample >> 8) & 0xFF);
  }
  return pcm;
}

// Attached so the send stream may start; the microphone is the voice
// engine's file player.
class SilentSource : public cricket::AudioSource {
 public:
  void SetSink(Sink*) override {}
};
SilentSource g_silent_source;

cricket::StreamParams Stream(uint32_t ssrc) {
  cricket::StreamParams stream;
  stream.ssrcs.push_back(ssrc);
  stream.cname = "live" + std::to_string(ssrc);
  return stream;
}

}  // namespace

void PlayoutMeter::OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t,
                                size_t channels, uint32_t) {
  int peak = 0;
  // The samples of all channels count towards one peak. They are widened to int first, so -32768
  // gives 32768 and does not overflow.
  for (size_t i = 0; i < samples_per_channel * channels; ++i) peak = std::max(peak, abs(samples[i]));
  ++blocks_;
  if (peak >= kLoudPeak) ++loud_blocks_;
}

// Invoke blocks, so ok_ is settled when the constructor returns. An early return leaves ok_ false
// and the later members null, which the destructor allows for.
LiveVoiceSide::LiveVoiceSide(uint32_t local_ssrc, uint32_t remote_ssrc, double tone_hz)
    : local_ssrc_(local_ssrc), remote_ssrc_(remote_ssrc), worker_(rtc::Thread::Create()) {
  worker_->Start();
  worker_->Invoke<void>(RTC_FROM_HERE, [&] {
    invoker_ = std::make_unique<rtc::AsyncInvoker>();
    auto adm = webrtc::AudioDeviceModuleImpl::Create(0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer);
    engine_ = std::make_unique<cricket::WebRtcVoiceEngine>(adm, webrtc::CreateAudioEncoderFactory(),
                                                           webrtc::CreateAudioDecoderFactory(), nullptr,
                                                           webrtc::AudioProcessing::Create());
    if (!engine_->Init() || engine_->adm()->RegistDataOberver(kSubscribeTap, &played_, true) != 0) return;
    webrtc::Call::Config config;
    config.audio_state = engine_->GetAudioState();
    call_ = webrtc::CreateCallFactory(webrtc::CallFactoryServices())->CreateCall(config);
    if (!call_) return;
    channel_ = engine_->CreateChannel(call_.get(), cricket::MediaConfig(), cricket::AudioOptions());
    if (!channel_) return;
    cricket::AudioSendParameters send;
    // RTP names Opus as 48000 Hz with two channels whatever it carries, here a mono 16 kHz tone.
    send.codecs.push_back(cricket::AudioCodec(kOpusPayloadType, "opus", 48000, 0, 2));
    cricket::AudioRecvParameters receive;
    receive.codecs = send.codecs;
    if (!channel_->SetSendParameters(send) || !channel_->SetRecvParameters(receive) ||
        !channel_->AddSendStream(Stream(local_ssrc_)) || !channel_->AddRecvStream(Stream(remote_ssrc_)))
      return;
    channel_->SetInterface(this);
    microphone_ = std::make_unique<webrtc::test::MemoryInStream>(ToneSecond(tone_hz));
    webrtc::VoEFile* file = webrtc::VoEFile::GetInterface(engine_->voice_engine());
    const int played = file->StartPlayingFileAsMicrophone(-1, microphone_.get(), false,
                                                          webrtc::kFileFormatPcm16kHzFile);
    file->Release();
    ok_ = played == 0;
  });
}

LiveVoiceSide::~LiveVoiceSide() {
  accepting_ = false;
  worker_->Invoke<void>(RTC_FROM_HERE, [&] {
    invoker_.reset();  // Drops what a peer queued.
    // Taken down from the user to the used: channel, then call, then engine. microphone_ and
    // played_ are members that outlive this block, so the file player and the observer are
    // detached here first.
    if (channel_) {
      channel_->SetSend(false);
      channel_->SetPlayout(false);
      channel_->SetInterface(nullptr);
      channel_.reset();
    }
    call_.reset();
    if (engine_) {
      if (webrtc::VoiceEngine* voice = engine_->voice_engine()) {
        webrtc::VoEFile* file = webrtc::VoEFile::GetInterface(voice);
        file->StopPlayingFileAsMicrophone(-1);
        file->Release();
      }
      engine_->adm()->RegistDataOberver(kSubscribeTap, &played_, false);
    }
    engine_.reset();
  });
  worker_->Stop();
}

void LiveVoiceSide::ConnectTo(LiveVoiceSide* peer) {
  // Forward holds the same lock while it calls the peer, so once this returns no packet is still
  // on its way into the old peer.
  std::lock_guard<std::mutex> lock(peer_lock_);
  peer_ = peer;
}

void LiveVoiceSide::Start() {
  worker_->Invoke<void>(RTC_FROM_HERE, [&] {
    // Set before the channel starts; until then Arrive and Deliver drop what comes.
    accepting_ = true;
    channel_->OnReadyToSend(true);
    channel_->SetSend(true);
    channel_->SetAudioSend(local_ssrc_, true, nullptr, &g_silent_source);
    channel_->SetPlayout(true);
  });
}

void LiveVoiceSide::Receive(bool rtcp, const std::vector<std::vector<uint8_t>>& packets) {
  worker_->Invoke<void>(RTC_FROM_HERE, [&] {
    for (const std::vector<uint8_t>& bytes : packets) Deliver(rtcp, rtc::CopyOnWriteBuffer(bytes.data(), bytes.size()));
  });
}

cricket::VoiceMediaInfo LiveVoiceSide::Stats() {
  cricket::VoiceMediaInfo info;
  worker_->Invoke<void>(RTC_FROM_HERE, [&] { channel_->GetStats(&info); });
  return info;
}

bool LiveVoiceSide::SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) {
  return Forward(false, *packet);
}

bool LiveVoiceSide::SendRtcp(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) {
  return Forward(true, *packet);
}

bool LiveVoiceSide::Forward(bool rtcp, const rtc::CopyOnWriteBuffer& packet) {
  std::lock_guard<std::mutex> lock(peer_lock_);
  // False tells the channel that nothing was sent. True means only that the peer was called, which
  // may still drop the packet.
  if (!peer_) return false;
  peer_->Arrive(rtcp, packet);
  return true;
}

void LiveVoiceSide::Arrive(bool rtcp, const rtc::CopyOnWriteBuffer& packet) {
  if (!accepting_) return;
  // Posted, not invoked: the sender still holds its peer lock here, and two sides waiting for each
  // other's worker would deadlock.
  invoker_->AsyncInvoke<void>(RTC_FROM_HERE, worker_.get(),
                              [this, rtcp, packet] { Deliver(rtcp, packet); });
}

void LiveVoiceSide::Deliver(bool rtcp, rtc::CopyOnWriteBuffer packet) {
  // Checked again, as the packet may have been queued before teardown began.
  if (!accepting_) return;
  if (rtcp)
    channel_->OnRtcpReceived(&packet, rtc::PacketTime());
  else
    channel_->OnPacketReceived(&packet, rtc::PacketTime(), false);
}

// The SSRCs are crossed, so each side's receive stream matches what the other sends. Both links
// are made before either side starts, so the first packets already have a peer.
LiveVoiceCall::LiveVoiceCall() : alice_(kAliceSsrc, kBobSsrc, 1000), bob_(kBobSsrc, kAliceSsrc, 600) {
  if (!ok()) return;
  alice_.ConnectTo(&bob_);
  bob_.ConnectTo(&alice_);
  alice_.Start();
  bob_.Start();
}

// Members are destroyed in reverse order, bob_ first, while alice_ is still sending; with her link
// in place she would call into a destroyed side.
LiveVoiceCall::~LiveVoiceCall() {
  // Neither sends into a side that is going.
  alice_.ConnectTo(nullptr);
  bob_.ConnectTo(nullptr);
}

}  // namespace kiv_test
