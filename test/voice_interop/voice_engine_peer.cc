/*
 * Runs a voice engine over a loopback UDP socket and records what its audio device taps hand over.
 * The engine's outgoing packets come in through SendRtp and SendRtcp and leave by the socket,
 * while ReceiveLoop carries arriving datagrams back to the engine on its own thread. Each
 * TapRecording keeps samples beside the start index and arrival time of their block, so a sample
 * index can be turned into a time. Ports must be set with SendTo before anything leaves the
 * socket. Waiting tests are woken by condition variables as blocks and packets come in.
 */
#include "test/voice_interop/voice_engine_peer.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include "test/support/audio_material.h"
#include "test/support/wav_file.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"

namespace kiv_test {
namespace {

// The device taps by type.
constexpr int kPublishTap = 0;
constexpr int kSubscribeTap = 1;

// Steady clock, so differences never go negative through a clock change, and times from two taps
// can be subtracted from each other.
int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Tells the two apart by the second byte, the RTCP packet type. In RTP that byte is the marker bit
// plus payload type, so only types 72 to 78 with the marker set would land in 200 to 206; type 121
// gives 121 or 249.
bool IsRtcp(const uint8_t* data, size_t length) {
  return length >= 2 && data[1] >= 200 && data[1] <= 206;
}

}  // namespace

void TapRecording::OnRenderData(const int16_t* samples, size_t samples_per_channel,
                                size_t /*bytes_per_sample*/, size_t channels,
                                uint32_t sample_rate) {
  // Taken before the lock, so time spent waiting for a reader does not count as a late block.
  const int64_t now = NowMicros();
  std::lock_guard<std::mutex> lock(lock_);
  sample_rate_ = static_cast<int>(sample_rate);
  // Must precede the appends: the size now is the index of this block's first sample.
  block_start_index_.push_back(static_cast<int64_t>(samples_.size()));
  block_micros_.push_back(now);
  for (size_t i = 0; i < samples_per_channel; ++i) samples_.push_back(samples[i * channels]);
  changed_.notify_all();
}

std::vector<int16_t> TapRecording::Samples() const {
  std::lock_guard<std::mutex> lock(lock_);
  return samples_;
}

int TapRecording::sample_rate() const {
  std::lock_guard<std::mutex> lock(lock_);
  return sample_rate_;
}

// The caller holds lock_. The mutex is not recursive, so the locking methods share this instead of
// calling OnsetIndex.
int64_t TapRecording::OnsetIndexLocked(int16_t threshold) const {
  for (size_t i = 0; i < samples_.size(); ++i) {
    if (abs(samples_[i]) > threshold) return static_cast<int64_t>(i);
  }
  return -1;
}

int64_t TapRecording::OnsetIndex(int16_t threshold) const {
  std::lock_guard<std::mutex> lock(lock_);
  return OnsetIndexLocked(threshold);
}

int64_t TapRecording::OnsetMicros(int16_t threshold) const {
  std::lock_guard<std::mutex> lock(lock_);
  const int64_t index = OnsetIndexLocked(threshold);
  if (index < 0) return -1;
  // Finds the last block that starts at or before the onset. With blocks starting at 0, 160 and
  // 320 and an onset at 200, that is the second; at 16 kHz the 40 samples into it add 2500 µs to
  // its time.
  size_t block = 0;
  while (block + 1 < block_start_index_.size() && block_start_index_[block + 1] <= index) ++block;
  return block_micros_[block] + (index - block_start_index_[block]) * 1000000 / sample_rate_;
}

int64_t TapRecording::LongestPauseBeforeOnsetMicros(int16_t threshold, double seconds) const {
  std::lock_guard<std::mutex> lock(lock_);
  const int64_t onset = OnsetIndexLocked(threshold);
  if (onset < 0) return -1;
  // Negative when the recording is shorter than `seconds` before the onset; then no block is
  // skipped.
  const int64_t first = onset - static_cast<int64_t>(seconds * sample_rate_);
  int64_t longest = 0;
  for (size_t block = 1; block < block_start_index_.size(); ++block) {
    if (block_start_index_[block] < first) continue;
    if (block_start_index_[block - 1] > onset) break;
    longest = std::max(longest, block_micros_[block] - block_micros_[block - 1]);
  }
  return longest;
}

bool TapRecording::WaitForSamplesAfterOnset(int16_t threshold, size_t samples,
                                            int timeout_ms) const {
  std::unique_lock<std::mutex> lock(lock_);
  // The onset sample counts too: an onset at 100 with `samples` 50 needs 150 recorded.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    const int64_t onset = OnsetIndexLocked(threshold);
    return onset >= 0 && samples_.size() >= static_cast<size_t>(onset) + samples;
  });
}

std::string GatedTonePcm(int sample_rate, double silence_s, double tone_s, double frequency_hz,
                         double amplitude) {
  std::vector<int16_t> samples(static_cast<size_t>(silence_s * sample_rate), 0);
  const std::vector<int16_t> tone = SoxSine(sample_rate, frequency_hz, amplitude, tone_s);
  samples.insert(samples.end(), tone.begin(), tone.end());
  return std::string(reinterpret_cast<const char*>(samples.data()),
                     samples.size() * sizeof(int16_t));
}

bool WriteTapAfterOnset(const TapRecording& tap, int16_t threshold, double from_s, double to_s,
                        const std::string& path) {
  const std::vector<int16_t> samples = tap.Samples();
  const int64_t onset = tap.OnsetIndex(threshold);
  WavAudio audio;
  audio.sample_rate = tap.sample_rate();
  audio.channels = 1;
  const size_t begin = static_cast<size_t>(onset + from_s * audio.sample_rate);
  // Cut to what is recorded, so the file may be shorter than asked. At 16 kHz, an onset at 24000
  // with 0.5 to 1.5 s gives samples 32000 up to 48000.
  const size_t end = std::min(samples.size(), static_cast<size_t>(onset + to_s * audio.sample_rate));
  if (onset < 0 || begin >= end) return false;
  audio.samples.assign(samples.begin() + begin, samples.begin() + end);
  return WriteWavFile(path, audio);
}

VoiceEnginePeer::VoiceEnginePeer(const webrtc::ChannelConfig& config)
    : engine_(webrtc::VoiceEngine::Create()),
      base_(webrtc::VoEBase::GetInterface(engine_)),
      codec_(webrtc::VoECodec::GetInterface(engine_)),
      network_(webrtc::VoENetwork::GetInterface(engine_)),
      rtp_(webrtc::VoERTP_RTCP::GetInterface(engine_)),
      file_(webrtc::VoEFile::GetInterface(engine_)) {
  // An early return leaves ok_ false, and the destructor still cleans up whatever was made.
  if (!socket_.ok() || base_->Init() != 0) return;
  channel_ = base_->CreateChannel(config);
  if (channel_ < 0 || network_->RegisterExternalTransport(channel_, *this) != 0) return;
  webrtc::AudioDeviceModuleImpl* adm = base_->audio_device_module();
  if (adm->RegistDataOberver(kPublishTap, &published_, true) != 0 ||
      adm->RegistDataOberver(kSubscribeTap, &played_, true) != 0) {
    return;
  }
  // Started last, since the loop uses channel_ and network_ without a lock.
  receiver_ = std::thread([this] { ReceiveLoop(); });
  ok_ = true;
}

VoiceEnginePeer::~VoiceEnginePeer() {
  // The thread has to end before the channel and network interface it uses go away. It is not
  // joinable if the constructor returned early.
  stop_ = true;
  if (receiver_.joinable()) receiver_.join();
  if (channel_ >= 0) {
    base_->StopSend(channel_);
    base_->StopPlayout(channel_);
    webrtc::AudioDeviceModuleImpl* adm = base_->audio_device_module();
    // The device was given pointers to these members, so they are unregistered before they are
    // destroyed.
    adm->RegistDataOberver(kPublishTap, &published_, false);
    adm->RegistDataOberver(kSubscribeTap, &played_, false);
    network_->DeRegisterExternalTransport(channel_);
    base_->DeleteChannel(channel_);
  }
  file_->Release();
  rtp_->Release();
  network_->Release();
  codec_->Release();
  base_->Release();
  webrtc::VoiceEngine::Delete(engine_);
}

void VoiceEnginePeer::SendTo(int rtp_port, int rtcp_port) {
  rtp_port_ = rtp_port;
  rtcp_port_ = rtcp_port != 0 ? rtcp_port : rtp_port;
}

bool VoiceEnginePeer::SendRtp(const uint8_t* data, size_t length,
                              const webrtc::PacketOptions& /*options*/) {
  {
    std::lock_guard<std::mutex> lock(sent_lock_);
    // Counted even while no port is set, when the call returns false. The total runs on over
    // StopSend and StartSend.
    ++rtp_packets_sent_;
  }
  sent_changed_.notify_all();
  return rtp_port_ != 0 && socket_.SendTo(data, length, rtp_port_);
}

bool VoiceEnginePeer::WaitForRtpPacketsSent(int count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(sent_lock_);
  return sent_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [&] { return rtp_packets_sent_ >= count; });
}

bool VoiceEnginePeer::SendRtcp(const uint8_t* data, size_t length) {
  return rtcp_port_ != 0 && socket_.SendTo(data, length, rtcp_port_);
}

void VoiceEnginePeer::ReceiveLoop() {
  std::vector<uint8_t> datagram;
  while (!stop_) {
    // A receive that brings nothing returns to the loop condition, which is how stop_ gets noticed
    // on a quiet socket.
    if (!socket_.Receive(&datagram, 20)) continue;
    if (IsRtcp(datagram.data(), datagram.size())) {
      network_->ReceivedRTCPPacket(channel_, datagram.data(), datagram.size());
    } else {
      network_->ReceivedRTPPacket(channel_, datagram.data(), datagram.size());
    }
  }
}

}  // namespace kiv_test
