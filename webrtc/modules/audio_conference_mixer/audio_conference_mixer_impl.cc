/*
 * Mixes conference participants into one audio frame per 10 ms cycle and hands it to a single
 * receiver. Each Process call picks the rate, pulls pooled frames from the participants, chooses
 * up to three ordinary ones and sums them. Statistics and taps see that sum before anonymous and
 * leaving frames are added and before limiting and muting. callback_lock_ covers choosing and
 * delivery, process_lock_ covers mixing, and where both are held callback_lock_ is taken first.
 * Init must succeed before the first cycle. Frames return to the pool when the cycle ends, so
 * nothing may keep them longer.
 */
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer_impl.h"

#include <algorithm>
#include <string>

#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/audio_conference_mixer/audio_frame_manipulator.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

namespace {

constexpr int kLimiterTargetLevelDbfs = 7;

bool Contains(const std::vector<MixerParticipant*>& list, const MixerParticipant* participant) {
  return std::find(list.begin(), list.end(), participant) != list.end();
}

bool Remove(std::vector<MixerParticipant*>* list, const MixerParticipant* participant) {
  auto it = std::find(list->begin(), list->end(), participant);
  if (it == list->end()) return false;
  list->erase(it);
  return true;
}

// `channels` carries the running maximum, so chained calls cover several lists: starting at 1, a
// mono list followed by a stereo one gives 2.
size_t MaxChannels(const std::vector<MixerFrame>& list, size_t channels) {
  for (const MixerFrame& entry : list) channels = std::max(channels, entry.frame->num_channels_);
  return channels;
}

// Folds one cycle into a stream's record. Levels 300, 900 and 500 in turn leave cycles 3,
// max_level 900 and last_level 500. A sample count of 0 is stored as 1.
void UpdateStats(MixStreamStats* stats, bool is_new, int32_t level, size_t samples_per_channel,
                 bool voiced) {
  if (is_new) {
    stats->cycles = 1;
    stats->max_level = level;
    stats->voiced = false;
  } else {
    stats->max_level = std::max(stats->max_level, level);
    stats->cycles += 1;
    stats->voiced = voiced;
  }
  stats->last_level = level;
  stats->samples_per_channel = samples_per_channel == 0 ? 1 : samples_per_channel;
}

}  // namespace

std::unique_ptr<AudioConferenceMixer> AudioConferenceMixer::Create(int id) {
  std::unique_ptr<AudioConferenceMixerImpl> mixer(
      new AudioConferenceMixerImpl(id, CreateFixedDigitalLimiter(kLimiterTargetLevelDbfs)));
  // A limiter that could not be made arrives here as null; Init reports it and the half-built
  // mixer is destroyed on return.
  if (!mixer->Init()) return nullptr;
  return mixer;
}

// Members are initialised in the order the class declares them, and clock_ has to stay ahead of
// last_statistics_log_ms_, which reads it.
AudioConferenceMixerImpl::AudioConferenceMixerImpl(int id, std::unique_ptr<MixLimiter> limiter)
    : id_(id),
      frame_pool_(kFramePoolSize),
      time_scheduler_(kProcessPeriodMs),
      limiter_(std::move(limiter)),
      clock_(Clock::GetRealTimeClock()),
      last_statistics_log_ms_(clock_->TimeInMilliseconds()) {
  SigProcInit();
  // Room for six entries is a reservation and not a limit: additional_list_ grows with the number
  // of anonymous participants.
  const size_t most_frames = 2 * kMaxMixedParticipants;
  for (FrameList* list : {&mix_list_, &ramp_out_list_, &additional_list_, &active_,
                          &passive_was_mixed_, &passive_was_not_mixed_}) {
    list->reserve(most_frames);
  }
}

AudioConferenceMixerImpl::~AudioConferenceMixerImpl() = default;

bool AudioConferenceMixerImpl::Init() {
  if (!limiter_) return false;
  // samples_per_10ms_ is 0 until this call. Process sets the format only when the rate changes, so
  // without this a mixer that stays at the default 16000 Hz would never get its 160 samples per
  // cycle.
  SetOutputFrequency(kDefaultFrequency);
  return true;
}

int AudioConferenceMixerImpl::output_frequency() const {
  rtc::CritScope lock(&process_lock_);
  return output_frequency_;
}

void AudioConferenceMixerImpl::SetOutputFrequency(int frequency) {
  rtc::CritScope lock(&process_lock_);
  output_frequency_ = frequency;
  samples_per_10ms_ = static_cast<size_t>(frequency / 100);
}

int64_t AudioConferenceMixerImpl::TimeUntilNextProcess() {
  int64_t time_until_next_process = 0;
  rtc::CritScope lock(&process_lock_);
  if (time_scheduler_.TimeToNextUpdate(&time_until_next_process) != 0) {
    Trace::Add(kTraceError, kTraceAudioMixerServer, id_, "failed in TimeToNextUpdate() call");
    return -1;
  }
  return time_until_next_process;
}

// Takes the highest rate any participant needs, lifts it to the configured minimum and rounds up
// to a rate the mixer supports. Participants at 8000 and 12000 Hz with no minimum give 16000; with
// a minimum of 32000 they give 32000. A highest value outside the listed cases, such as 44100,
// gives 0. With no participants the start value of 8000 stands.
int AudioConferenceMixerImpl::NeededOutputFrequency() const {
  int32_t highest = kNbInHz;
  for (const std::vector<MixerParticipant*>* list : {&participants_, &anonymous_}) {
    for (const MixerParticipant* participant : *list) {
      highest = std::max(highest, participant->NeededFrequency(id_));
    }
  }
  const int minimum = minimum_mixing_frequency_.load();
  if (minimum != kLowestPossible && minimum > highest) highest = minimum;
  switch (highest) {
    case 8000:
      return kNbInHz;
    case 12000:
    case 16000:
      return kWbInHz;
    case 24000:
    case 32000:
      return kSwbInHz;
    case 48000:
      return kFbInHz;
    default:
      return 0;
  }
}

void AudioConferenceMixerImpl::Process() {
  {
    rtc::CritScope lock(&process_lock_);
    ++process_calls_;
    time_scheduler_.UpdateScheduler();
  }
  mix_list_.clear();
  ramp_out_list_.clear();
  additional_list_.clear();
  {
    rtc::CritScope lock(&callback_lock_);
    const int frequency = NeededOutputFrequency();
    // The cycle is given up before any frame is pulled, so there is nothing to return to the pool;
    // the receiver gets no frame and timestamp_ does not advance.
    if (frequency == 0) {
      rtc::CritScope process_lock(&process_lock_);
      --process_calls_;
      return;
    }
    // This takes process_lock_ while callback_lock_ is held. Code that already holds process_lock_
    // must therefore not wait for callback_lock_, or the two threads could block each other.
    if (frequency != output_frequency()) SetOutputFrequency(frequency);
    size_t budget = kMaxMixedParticipants;
    UpdateToMix(&mix_list_, &ramp_out_list_, &budget);
    GetAdditionalAudio(&additional_list_);
    // Must follow UpdateToMix, which reads the previous cycle's status to decide on fades.
    UpdateMixedStatus(mix_list_);
  }

  AudioFrame* mixed = nullptr;
  if (frame_pool_.Pop(&mixed) == -1) {
    Trace::Add(kTraceMemory, kTraceAudioMixerServer, id_, "failed PopMemory() call");
    ClearAudioFrameList(&mix_list_);
    ClearAudioFrameList(&ramp_out_list_);
    ClearAudioFrameList(&additional_list_);
    rtc::CritScope lock(&process_lock_);
    --process_calls_;
    return;
  }

  {
    rtc::CritScope lock(&process_lock_);
    // The output needs the widest channel count of all three lists before anything is added,
    // because AddToMix only widens a participant's frame and never the output.
    size_t channels = MaxChannels(mix_list_, 1);
    channels = MaxChannels(additional_list_, channels);
    channels = MaxChannels(ramp_out_list_, channels);
    mixed->Reset();
    mixed->UpdateFrame(timestamp_, nullptr, 0, output_frequency_, AudioFrame::kNormalSpeech,
                       AudioFrame::kVadPassive, channels);
    timestamp_ += static_cast<uint32_t>(samples_per_10ms_);

    // Decided before the first AddToMix, which halves frames according to it. No supported rate
    // exceeds 48000, so in effect the participant count decides.
    use_limiter_ = num_mixed_participants_ > 1 && output_frequency_ <= 48000;
    MixFromList(mixed, mix_list_);
    UpdateStreamStats(*mixed, mix_list_);
    // Taps and statistics come before the next two mixing calls so that they cover the chosen
    // participants only. When the limiter is in use they see the halved levels.
    CallTaps(*mixed);
    LogStatisticsIfDue(mix_list_.size());
    MixAnonomouslyFromList(mixed, additional_list_);
    MixAnonomouslyFromList(mixed, ramp_out_list_);

    // The output starts with 0 samples, so a count above 0 means that at least one unmuted frame
    // with audio was added.
    if (mixed->samples_per_channel_ > 0) {
      if (use_limiter_) {
        const int error = limiter_->ProcessStream(mixed);
        if (error != 0) {
          Trace::Add(kTraceError, kTraceAudioMixerServer, id_, "Error from AudioProcessing: %d",
                     error);
        }
        // The participants were halved before mixing; this restores the level.
        AudioFrameOps::MixFrameInto(*mixed, mixed);
      }
      if (mute_requested_) {
        AudioFrameOps::FadeMute(mixed, previous_cycle_muted_, true);
        previous_cycle_muted_ = true;
      } else if (previous_cycle_muted_) {
        // The first cycle after a mute fades in instead of jumping to full level.
        AudioFrameOps::FadeMute(mixed, true, false);
        previous_cycle_muted_ = false;
      }
    } else {
      // With nothing mixed the receiver still gets a full 10 ms of silence, 160 samples per
      // channel at 16000 Hz. Marking the cycle as muted makes the next audible one fade in.
      mixed->samples_per_channel_ = samples_per_10ms_;
      mixed->Mute();
      previous_cycle_muted_ = true;
    }
  }

  {
    // process_lock_ has been released by now, so the receiver runs under callback_lock_ alone.
    // Unregistering from another thread waits until the delivery is over.
    rtc::CritScope lock(&callback_lock_);
    if (receiver_) receiver_->NewMixedAudio(id_, *mixed, nullptr, 0);
  }

  PushToPool(mixed);
  ClearAudioFrameList(&mix_list_);
  ClearAudioFrameList(&additional_list_);
  ClearAudioFrameList(&ramp_out_list_);
  rtc::CritScope lock(&process_lock_);
  --process_calls_;
}

// Chooses the frames of this cycle. Active speakers take the places first, and passive
// participants fill what is left, those mixed last time ahead of new ones. A frame that loses its
// place either goes to the ramp-out list or straight back to the pool. On the normal path `budget`
// ends as the number of unused places.
void AudioConferenceMixerImpl::UpdateToMix(FrameList* mix_list, FrameList* ramp_out_list,
                                           size_t* budget) {
  Trace::Add(kTraceStream, kTraceAudioMixerServer, id_,
             "UpdateToMix(mixList,rampOutList,mixParticipantList,%zu)", *budget);
  const size_t start_size = mix_list->size();
  active_.clear();
  passive_was_mixed_.clear();
  passive_was_not_mixed_.clear();
  const int frequency = output_frequency();

  for (MixerParticipant* participant : participants_) {
    // Counted before this participant's frame is sorted in. A passive newcomer is kept only while
    // fewer than `budget` frames are held, which spares fading in a frame that has no chance.
    const bool must_add_passive =
        *budget > active_.size() + passive_was_mixed_.size() + passive_was_not_mixed_.size();
    const bool was_mixed = participant->mix_history()->IsMixed();
    AudioFrame* frame = nullptr;
    bool muted = false;
    const PullResult pulled = PullFrame(participant, frequency, &frame, &muted);
    if (pulled == PullResult::kPoolEmpty) return;
    if (pulled == PullResult::kParticipantFailed) continue;
    // An NTP time describes one source, so it is kept only when there is a single ordinary
    // participant.
    if (participants_.size() != 1) frame->ntp_time_ms_ = -1;
    if (frame->vad_activity_ == AudioFrame::kVadUnknown) {
      Trace::Add(kTraceWarning, kTraceAudioMixerServer, id_, "invalid VAD state from participant");
    }
    const MixerFrame entry = {frame, muted, participant};

    if (frame->vad_activity_ == AudioFrame::kVadActive) {
      // A speaker who was not in the last mix fades in, which avoids a step in the signal; a muted
      // frame has nothing to fade.
      if (!was_mixed && !muted) AudioFrameRampIn(frame);
      if (active_.size() < *budget) {
        active_.insert(active_.begin(), entry);
        continue;
      }
      // Full: the quietest active frame quieter than this one gives way.
      const uint32_t energy = muted ? 0 : AudioFrameEnergy(*frame);
      // end() stands for the newcomer itself being the one to leave. With unmuted frames of
      // energies 50, 20 and 90, a newcomer of 40 displaces the 20, while a newcomer of 20 leaves
      // itself, as the comparison is strict.
      auto replace = active_.end();
      uint32_t lowest = energy;
      for (auto it = active_.begin(); it != active_.end(); ++it) {
        const uint32_t other = muted ? 0 : AudioFrameEnergy(*it->frame);
        if (other < lowest) {
          lowest = other;
          replace = it;
        }
      }
      MixerFrame leaving = entry;
      if (replace != active_.end()) {
        // Copied before the erase, which invalidates the iterator.
        leaving = *replace;
        active_.erase(replace);
        active_.insert(active_.begin(), entry);
      }
      // Only someone heard in the last cycle needs a fade-out. The faded frame is added by
      // MixAnonomouslyFromList and is not in mix_list, so UpdateMixedStatus then marks the
      // participant as not mixed.
      if (leaving.participant->mix_history()->IsMixed()) {
        if (!leaving.muted) AudioFrameRampOut(leaving.frame);
        ramp_out_list->push_back(leaving);
      } else {
        PushToPool(leaving.frame);
      }
    } else if (was_mixed) {
      passive_was_mixed_.push_back(entry);
    } else if (must_add_passive) {
      if (!muted) AudioFrameRampIn(frame);
      passive_was_not_mixed_.push_back(entry);
    } else {
      PushToPool(frame);
    }
  }

  mix_list->insert(mix_list->end(), active_.begin(), active_.end());
  // With a budget of 3, two active frames and two passive ones mixed last time, the first passive
  // frame takes the third place and the second goes back to the pool.
  for (FrameList* passive : {&passive_was_mixed_, &passive_was_not_mixed_}) {
    for (const MixerFrame& entry : *passive) {
      if (mix_list->size() < *budget + start_size) {
        mix_list->push_back(entry);
      } else {
        PushToPool(entry.frame);
      }
    }
  }
  *budget = *budget + start_size - mix_list->size();
}

// The caller owns a frame only on kPulled and must then put it in a list or push it back.
// kPoolEmpty ends the caller's loop, since further pulls would meet the same empty pool, while
// kParticipantFailed skips one participant.
AudioConferenceMixerImpl::PullResult AudioConferenceMixerImpl::PullFrame(
    MixerParticipant* participant, int frequency, AudioFrame** frame, bool* muted) {
  if (frame_pool_.Pop(frame) == -1) {
    Trace::Add(kTraceMemory, kTraceAudioMixerServer, id_, "failed PopMemory() call");
    return PullResult::kPoolEmpty;
  }
  (*frame)->sample_rate_hz_ = frequency;
  const MixerParticipant::AudioFrameInfo info = participant->GetAudioFrameWithMuted(id_, *frame);
  if (info == MixerParticipant::kError) {
    Trace::Add(kTraceWarning, kTraceAudioMixerServer, id_,
               "failed to GetAudioFrameWithMuted() from participant");
    PushToPool(*frame);
    return PullResult::kParticipantFailed;
  }
  *muted = info == MixerParticipant::kMuted;
  return PullResult::kPulled;
}

void AudioConferenceMixerImpl::GetAdditionalAudio(FrameList* additional_list) {
  Trace::Add(kTraceStream, kTraceAudioMixerServer, id_, "GetAdditionalAudio(additionalFramesList)");
  const int frequency = output_frequency();
  for (MixerParticipant* participant : anonymous_) {
    AudioFrame* frame = nullptr;
    bool muted = false;
    const PullResult pulled = PullFrame(participant, frequency, &frame, &muted);
    if (pulled == PullResult::kPoolEmpty) return;
    if (pulled == PullResult::kParticipantFailed) continue;
    // A frame without samples adds nothing to the mix, so it is not held until the end of the
    // cycle.
    if (frame->samples_per_channel_ == 0) {
      PushToPool(frame);
      continue;
    }
    additional_list->push_back({frame, muted, participant});
  }
}

// Writes the status for ordinary participants alone; SetAnonymous clears it whenever somebody
// changes lists.
void AudioConferenceMixerImpl::UpdateMixedStatus(const FrameList& mix_list) {
  for (MixerParticipant* participant : participants_) {
    bool in_mix = false;
    for (const MixerFrame& entry : mix_list) in_mix = in_mix || entry.participant == participant;
    participant->mix_history()->SetIsMixed(in_mix);
  }
}

// Changes the participant's frame in place, so anything that reads it later in the cycle, such as
// UpdateStreamStats, sees the halved and widened audio.
void AudioConferenceMixerImpl::AddToMix(AudioFrame* frame, AudioFrame* mixed) {
  if (use_limiter_) AudioFrameOps::HalveFrame(frame);
  if (frame->num_channels_ < mixed->num_channels_) AudioFrameOps::FrameMonoToStereo(frame);
  AudioFrameOps::MixFrameInto(*frame, mixed);
}

void AudioConferenceMixerImpl::MixFromList(AudioFrame* mixed, const FrameList& list) {
  Trace::Add(kTraceStream, kTraceAudioMixerServer, id_, "MixFromList(mixedAudio, audioFrameList)");
  if (list.empty()) return;
  bool voiced = false;
  // A lone source passes its own timing on to the output. The count includes anonymous
  // participants, so one ordinary and one anonymous participant already take the other branch,
  // with timestamp 0 and elapsed time -1.
  if (num_mixed_participants_ == 1) {
    mixed->timestamp_ = list.front().frame->timestamp_;
    mixed->elapsed_time_ms_ = list.front().frame->elapsed_time_ms_;
    voiced = list.front().frame->voiced_;
  } else {
    mixed->timestamp_ = 0;
    mixed->elapsed_time_ms_ = -1;
    mixed->voiced_ = false;
  }
  size_t position = 0;
  for (const MixerFrame& entry : list) {
    // This only reports the excess; the entries are still mixed. A list of seven would be reported
    // twice, at the fourth and the seventh entry.
    if (position >= kMaxMixedParticipants) {
      Trace::Add(kTraceMemory, kTraceAudioMixerServer, id_,
                 "Trying to mix more than max amount of mixed participants:%zu!",
                 kMaxMixedParticipants);
      position = 0;
    }
    if (entry.muted) {
      voiced = false;
    } else {
      voiced = voiced || entry.frame->voiced_;
      AddToMix(entry.frame, mixed);
    }
    ++position;
  }
  // Stream 1 denotes the mix itself. The statistics file it under that key, and both the
  // per-participant loop and the log skip it.
  mixed->ssrc_ = 1;
  mixed->voiced_ = voiced;
}

void AudioConferenceMixerImpl::MixAnonomouslyFromList(AudioFrame* mixed, const FrameList& list) {
  Trace::Add(kTraceStream, kTraceAudioMixerServer, id_,
             "MixAnonomouslyFromList(mixedAudio, audioFrameList)");
  for (const MixerFrame& entry : list) {
    if (!entry.muted) AddToMix(entry.frame, mixed);
  }
}

void AudioConferenceMixerImpl::UpdateStreamStats(const AudioFrame& mixed,
                                                 const FrameList& mix_list) {
  ++mix_counter_;
  // If every chosen frame was muted, the output is still empty and the mix gets no entry for this
  // cycle.
  if (mixed.samples_per_channel_ > 0) {
    const int32_t level =
        SigProcMaxAbsValue16(mixed.data(), mixed.samples_per_channel_ * mixed.num_channels_);
    const bool is_new = stream_stats_.find(mixed.ssrc_) == stream_stats_.end();
    UpdateStats(&stream_stats_[mixed.ssrc_], is_new, level, mixed.samples_per_channel_,
                mixed.voiced_);
  }
  for (const MixerFrame& entry : mix_list) {
    const AudioFrame& frame = *entry.frame;
    if (frame.ssrc_ <= 1) continue;
    const int32_t level = SigProcMaxAbsValue16(frame.data(), frame.samples_per_channel_);
    const bool is_new = stream_stats_.find(frame.ssrc_) == stream_stats_.end();
    UpdateStats(&stream_stats_[frame.ssrc_], is_new, level, frame.samples_per_channel_,
                entry.muted ? false : frame.voiced_);
  }
}

void AudioConferenceMixerImpl::CallTaps(const AudioFrame& mixed) {
  const size_t channels = mixed.num_channels_;
  const uint32_t rate = static_cast<uint32_t>(mixed.sample_rate_hz_);
  if (playout_tap_) {
    playout_tap_->OnRenderData(mixed.data(), mixed.samples_per_channel_, 2 * channels, channels,
                               rate);
  }
  if (inner_playout_tap_) {
    if (mixed.samples_per_channel_ > 0) {
      inner_playout_tap_->OnRenderData(mixed.data(), mixed.samples_per_channel_, 2 * channels,
                                       channels, rate);
    } else {
      // This tap gets 10 ms of zeros when nothing was mixed, rate / 100 samples per channel, or
      // 320 at 32000 Hz. The playout tap above is called with a count of 0 instead.
      inner_playout_tap_->OnRenderData(AudioFrame::ZeroData(), rate / 100, 2 * channels, channels,
                                       rate);
    }
  }
  if (volume_tap_) {
    // Entries stay until the statistics log clears the map, so a stream that has left the mix is
    // still reported with its last level until then.
    for (const auto& stats : stream_stats_) {
      if (stats.first == 0) continue;
      volume_tap_->OnVolumeData(stats.second.last_level, stats.first, stats.second.voiced);
    }
  }
}

// Appends one item per stream as [stream]:cycles:peak, so stream 77 seen in 500 cycles with a peak
// of 9000 reads [77]:500:9000. The counters start again after each line and cover only the time
// since the previous one.
void AudioConferenceMixerImpl::LogStatisticsIfDue(size_t mix_list_size) {
  const int64_t now = clock_->TimeInMilliseconds();
  if (now - last_statistics_log_ms_ <= kStatisticsLogPeriodMs) return;
  std::string line = "AudioMixer : total mix cnt " + std::to_string(mix_counter_) +
                     ", stream list size " + std::to_string(mix_list_size);
  for (const auto& stats : stream_stats_) {
    if (stats.first <= 1) continue;
    line += ", [" + std::to_string(stats.first) + "]:" + std::to_string(stats.second.cycles) + ":" +
            std::to_string(stats.second.max_level);
  }
  RTC_LOG(LS_INFO) << line;
  mix_counter_ = 0;
  stream_stats_.clear();
  last_statistics_log_ms_ = now;
}

// Returns the frames before dropping the entries, as the list holds plain pointers and clearing it
// alone would lose them to the pool.
void AudioConferenceMixerImpl::ClearAudioFrameList(FrameList* list) {
  Trace::Add(kTraceStream, kTraceAudioMixerServer, id_, "ClearAudioFrameList(audioFrameList)");
  for (MixerFrame& entry : *list) PushToPool(entry.frame);
  list->clear();
}

void AudioConferenceMixerImpl::PushToPool(AudioFrame* frame) { frame_pool_.Push(&frame); }

int32_t AudioConferenceMixerImpl::RegisterMixedStreamReceiver(AudioMixerOutputReceiver* receiver) {
  rtc::CritScope lock(&callback_lock_);
  if (receiver_ != nullptr) return -1;
  receiver_ = receiver;
  return 0;
}

int32_t AudioConferenceMixerImpl::UnRegisterMixedStreamReceiver() {
  rtc::CritScope lock(&callback_lock_);
  if (receiver_ == nullptr) return -1;
  receiver_ = nullptr;
  return 0;
}

int32_t AudioConferenceMixerImpl::SetMixable(MixerParticipant* participant, bool mixable) {
  // Moves an anonymous participant back to the ordinary list first, so that the removal below
  // finds it there. It takes callback_lock_ itself and therefore runs before the scope below.
  if (!mixable) SetAnonymous(participant, false);
  size_t num_mixed;
  {
    rtc::CritScope lock(&callback_lock_);
    Trace::Add(kTraceStream, kTraceAudioMixerServer, id_,
               "IsParticipantInList(participant,participantList)");
    const bool is_mixed = Contains(participants_, participant);
    if (is_mixed == mixable) {
      Trace::Add(kTraceWarning, kTraceAudioMixerServer, id_, "Mixable is aready %s",
                 is_mixed ? "ON" : "off");
      return -1;
    }
    if (mixable) {
      Trace::Add(kTraceStream, kTraceAudioMixerServer, id_,
                 "AddParticipantToList(participant, participantList)");
      participants_.push_back(participant);
    } else {
      Trace::Add(kTraceStream, kTraceAudioMixerServer, id_,
                 "RemoveParticipantFromList(participant, participantList)");
      if (!Remove(&participants_, participant)) {
        Trace::Add(kTraceError, kTraceAudioMixerServer, id_, "failed to %s participant", "remove");
        return -1;
      }
    }
    // Clearing the status makes a participant who is added again fade in.
    participant->mix_history()->ResetMixedStatus();
    // Ordinary participants count up to the mixing limit and anonymous ones in full: five ordinary
    // and two anonymous give 3 + 2 = 5.
    num_mixed = std::min(participants_.size(), kMaxMixedParticipants) + anonymous_.size();
  }
  // The count is carried out of the callback_lock_ scope in a local, so the two locks are not
  // nested here.
  rtc::CritScope lock(&process_lock_);
  num_mixed_participants_ = num_mixed;
  return 0;
}

bool AudioConferenceMixerImpl::IsMixable(const MixerParticipant& participant) const {
  rtc::CritScope lock(&callback_lock_);
  Trace::Add(kTraceStream, kTraceAudioMixerServer, id_,
             "IsParticipantInList(participant,participantList)");
  return Contains(participants_, &participant);
}

// Moves a participant between the two lists. Asking for the state already held returns 0, and so
// does clearing the flag for somebody in neither list; only turning an unregistered participant
// anonymous is refused.
int32_t AudioConferenceMixerImpl::SetAnonymous(MixerParticipant* participant, bool anonymous) {
  rtc::CritScope lock(&callback_lock_);
  if (Contains(anonymous_, participant)) {
    if (anonymous) return 0;
    if (!Remove(&anonymous_, participant)) {
      Trace::Add(kTraceError, kTraceAudioMixerServer, id_,
                 "unable to remove participant from anonymous list");
      return -1;
    }
    participants_.push_back(participant);
    participant->mix_history()->ResetMixedStatus();
    return 0;
  }
  if (!anonymous) return 0;
  if (!Remove(&participants_, participant)) {
    Trace::Add(kTraceWarning, kTraceAudioMixerServer, id_,
               "participant must be registered before turning it into anonymous");
    return -1;
  }
  anonymous_.push_back(participant);
  participant->mix_history()->ResetMixedStatus();
  return 0;
}

bool AudioConferenceMixerImpl::IsAnonymous(const MixerParticipant& participant) const {
  rtc::CritScope lock(&callback_lock_);
  return Contains(anonymous_, &participant);
}

int32_t AudioConferenceMixerImpl::SetMinimumMixingFrequency(Frequency frequency) {
  int stored = frequency;
  // The cast to int allows 12000 and 24000, which the enum does not name. They are stored as 16000
  // and 32000, and the next cycle picks the value up.
  switch (static_cast<int>(frequency)) {
    case 8000:
    case 16000:
    case 32000:
    case kLowestPossible:
      break;
    case 12000:
      stored = kWbInHz;
      break;
    case 24000:
      stored = kSwbInHz;
      break;
    default:
      Trace::Add(kTraceError, kTraceAudioMixerServer, id_,
                 "SetMinimumMixingFrequency incorrect frequency: %i", static_cast<int>(frequency));
      return -1;
  }
  minimum_mixing_frequency_ = stored;
  return 0;
}

// Only records the request; the next Process call does the fade.
int32_t AudioConferenceMixerImpl::SetMixedAudioMute(bool mute) {
  rtc::CritScope lock(&process_lock_);
  if (mute_requested_ == mute) return 1;
  mute_requested_ = mute;
  return 0;
}

int32_t AudioConferenceMixerImpl::RegistDataOberver(int type, AudioDeviceDataObserver* observer) {
  // Checked ahead of the kind, so a null observer is fatal even for a kind that would be refused.
  // A second observer of the same kind replaces the first.
  RTC_CHECK(observer);
  rtc::CritScope lock(&process_lock_);
  switch (type) {
    case kMixerInnerPlayoutObserver:
      inner_playout_tap_ = observer;
      RTC_LOG(LS_INFO) << "AudioConferenceMixerImpl::RegistDataOberver!";
      return 0;
    case VOLUME_DATA_OBSERVER:
      volume_tap_ = observer;
      return 0;
    case SUB_OBSERVER:
      playout_tap_ = observer;
      return 0;
    default:
      return -1;
  }
}

// Taps are called with process_lock_ held, so a call from another thread waits for a running tap,
// and the observer is not called again after it returns.
int32_t AudioConferenceMixerImpl::UnRegistDataOberver(int type) {
  rtc::CritScope lock(&process_lock_);
  switch (type) {
    case kMixerInnerPlayoutObserver:
      inner_playout_tap_ = nullptr;
      RTC_LOG(LS_INFO) << "AudioConferenceMixerImpl::UnRegistDataOberver!";
      return 0;
    case VOLUME_DATA_OBSERVER:
      volume_tap_ = nullptr;
      return 0;
    case SUB_OBSERVER:
      playout_tap_ = nullptr;
      return 0;
    default:
      return -1;
  }
}

}  // namespace webrtc
