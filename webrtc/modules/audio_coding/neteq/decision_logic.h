#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"

namespace webrtc {

class BufferLevelFilter;
class DecoderDatabase;
class DelayManager;
class Expand;
class NetEqPacketBuffer;
class SyncBuffer;
struct NetEqPacket;

// Chooses the operation of each 10 ms pull from the next packet's
// timestamp, the playout position, the filtered buffer level against the
// delay manager's target, and the comfort-noise state. The core reads and
// sets some of its fields directly (the accessors below).
class DecisionLogic {
 public:
  enum CngState { kCngOff = 0, kCngRfc3389On = 1, kCngInternalOn = 2 };

  // A normal-playout logic for modes 0 and 3, a fax one for 1 and 2; none
  // for any other mode.
  static std::unique_ptr<DecisionLogic> Create(int fs_hz, size_t output_size_samples, int playout_mode,
                                               DecoderDatabase* decoder_database,
                                               const NetEqPacketBuffer& packet_buffer,
                                               DelayManager* delay_manager,
                                               BufferLevelFilter* buffer_level_filter,
                                               const TickTimer* tick_timer);

  DecisionLogic(int fs_hz, size_t output_size_samples, int playout_mode, DecoderDatabase* decoder_database,
                const NetEqPacketBuffer& packet_buffer, DelayManager* delay_manager,
                BufferLevelFilter* buffer_level_filter, const TickTimer* tick_timer);
  DecisionLogic(const DecisionLogic&) = delete;
  DecisionLogic& operator=(const DecisionLogic&) = delete;
  virtual ~DecisionLogic();

  // Starts over on a new stream.
  void SoftReset();
  void SetSampleRate(int fs_hz, size_t output_size_samples);

  // The operation for the next pull; may set `*reset_decoder`.
  Operations GetDecision(const SyncBuffer& sync_buffer, const Expand& expand, size_t decoder_frame_length,
                         const NetEqPacket* next_packet, Modes prev_mode, bool play_dtmf,
                         size_t generated_noise_samples, bool* reset_decoder);
  // Counts consecutive expansions.
  virtual void ExpandDecision(Operations operation);

  CngState cng_state() const { return cng_state_; }
  void set_cng_state(CngState state) { cng_state_ = state; }
  size_t noise_fast_forward() const { return noise_fast_forward_; }
  size_t packet_length_samples() const { return packet_length_samples_; }
  void set_packet_length_samples(size_t value) { packet_length_samples_ = value; }
  int sample_memory() const { return sample_memory_; }
  void set_sample_memory(int32_t value) { sample_memory_ = value; }
  void AddSampleMemory(int32_t value) { sample_memory_ += value; }
  void set_prev_time_scale(bool value) { prev_time_scale_ = value; }
  int num_consecutive_expands() const { return num_consecutive_expands_; }
  int playout_mode() const { return playout_mode_; }

 protected:
  static constexpr int kMinTimescaleInterval = 5;
  static constexpr int kMinTimescaleIntervalAfterReset = 6;
  static constexpr int kMaxConsecutiveExpands = 100;
  static constexpr int kMaxWaitForPacket = 10;

  virtual Operations GetDecisionSpecialized(const SyncBuffer& sync_buffer, const Expand& expand,
                                            size_t decoder_frame_length, const NetEqPacket* next_packet,
                                            Modes prev_mode, bool play_dtmf, bool* reset_decoder,
                                            size_t generated_noise_samples) = 0;
  // Whether the pause between two time stretches is over.
  bool TimescaleAllowed() const { return !timescale_countdown_ || timescale_countdown_->Finished(); }

  DecoderDatabase* decoder_database_;
  const NetEqPacketBuffer& packet_buffer_;
  DelayManager* delay_manager_;
  BufferLevelFilter* buffer_level_filter_;
  const TickTimer* tick_timer_;
  int fs_mult_;
  size_t output_size_samples_;
  CngState cng_state_ = kCngOff;
  size_t noise_fast_forward_ = 0;
  size_t packet_length_samples_ = 0;
  int sample_memory_ = 0;
  bool prev_time_scale_ = false;
  std::unique_ptr<TickTimer::Countdown> timescale_countdown_;
  int num_consecutive_expands_ = 0;
  const int playout_mode_;

 private:
  void FilterBufferLevel(size_t buffer_size_samples, Modes prev_mode);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECISION_LOGIC_H_
