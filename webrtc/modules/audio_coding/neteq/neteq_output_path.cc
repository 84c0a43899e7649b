// NetEqImpl's 10 ms pull: decision, packet extraction, decoding and the
// signal operation that fills the sync buffer.

#include <string.h>

#include <algorithm>

#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {

// Runs one pull under the lock and turns its result into the caller's answer. GetAudioInternal
// leaves the kind of signal in last_mode_, and the speech type and voice activity of the frame are
// derived from it here. Zero and the two decoder error codes answer 0; other results answer -1.
int NetEqImpl::GetAudio(AudioFrame* audio_frame, bool* muted) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "NetEqImpl::GetAudio");
  rtc::CritScope lock(&crit_sect_);
  last_pull_ms_ = clock_->TimeInMilliseconds();
  const int result = GetAudioInternal(audio_frame, muted);
  // A decoder error still gives 10 ms of concealment: the frame is played,
  // the error counted (and logged once per burst), the pull answers 0.
  const bool decoder_error = result == kDecoderErrorCode || result == kOtherDecoderError;
  // This return comes before the frame is labelled, so after a failed pull last_vad_activity_ and
  // last_output_sample_rate_hz_ still hold the values of the last pull that answered 0.
  if (result != 0 && !decoder_error)
    return -1;

  const bool vad_enabled = vad_->enabled();
  if (last_mode_ == kModeRfc3389Cng || last_mode_ == kModeCodecInternalCng) {
    audio_frame->speech_type_ = AudioFrame::kCNG;
    audio_frame->vad_activity_ = AudioFrame::kVadPassive;
  } else if (last_mode_ == kModeExpand && expand_->MuteFactor(0) == 0) {
    // Concealment that has faded to a mute factor of 0 is reported as noise, not as speech
    // concealment.
    audio_frame->speech_type_ = AudioFrame::kPLCCNG;
    audio_frame->vad_activity_ = AudioFrame::kVadPassive;
  } else if (last_mode_ == kModeExpand) {
    // Concealment that can still be heard brings no fresh voice decision, so it inherits the
    // activity stored by the previous successful pull.
    audio_frame->speech_type_ = AudioFrame::kPLC;
    audio_frame->vad_activity_ = last_vad_activity_;
  } else {
    audio_frame->speech_type_ = AudioFrame::kNormalSpeech;
    audio_frame->vad_activity_ =
        vad_->running() && !vad_->active_speech() ? AudioFrame::kVadPassive : AudioFrame::kVadActive;
  }
  // This override must stay last: it replaces whatever the branches above chose, and the value
  // saved below for later concealment is then kVadUnknown too.
  if (!vad_enabled)
    audio_frame->vad_activity_ = AudioFrame::kVadUnknown;
  last_vad_activity_ = audio_frame->vad_activity_;
  last_output_sample_rate_hz_ = audio_frame->sample_rate_hz_;
  return 0;
}

// Counts every failing pull that reaches it but logs just the first of a burst. The burst flag is
// cleared in DecodeLoop by the next frame that decodes, so a long run of errors gives one line. A
// code of 0 means the decoder gave none, and the text is logged alone.
void NetEqImpl::NoteDecoderError(const char* text, int code) {
  ++decoder_error_pulls_;
  if (in_decoder_error_burst_)
    return;
  in_decoder_error_burst_ = true;
  if (code != 0)
    RTC_LOG(LS_WARNING) << text << code;
  else
    RTC_LOG(LS_WARNING) << text;
}

// Produces one output block in a fixed order: GetDecision picks the operation and takes packets,
// Decode fills decoded_buffer_, a Do method writes algorithm_buffer_, that is appended to
// sync_buffer_, and the block is read from there. The timestamps and noise bookkeeping at the end
// depend on the last_mode_ set on the way.
int NetEqImpl::GetAudioInternal(AudioFrame* audio_frame, bool* muted) {
  *muted = false;
  last_decoded_timestamps_.clear();
  // Ticks count pulls, so this must come first: a stopwatch started in the previous pull reads 1
  // from here on, and the noise arithmetic in GetDecision relies on that.
  tick_timer_->Increment();
  stats_.IncreaseCounter(output_size_samples_, fs_hz_);

  // Shortcut for a stream that has faded out with no packet waiting. Decision, decoding and the
  // sync buffer are all skipped; playout time still advances, so that timestamps go on correctly
  // when packets return. No samples are written here, so the caller has to look at the muted flag.
  if (enable_muted_state_ && expand_->Muted() && packet_buffer_->Empty()) {
    playout_timestamp_ += static_cast<uint32_t>(output_size_samples_);
    audio_frame->sample_rate_hz_ = fs_hz_;
    audio_frame->samples_per_channel_ = output_size_samples_;
    audio_frame->ssrc_ = ssrc_;
    // The playout timestamp marks the end of the block, so its length is subtracted to get the
    // first sample. With blocks of 80 and a scaler that changes nothing, 1000 advances to 1080 and
    // the frame is stamped 1000. Until a first packet has come there is no time base and the stamp
    // is 0.
    audio_frame->timestamp_ =
        first_packet_ ? 0
                      : timestamp_scaler_->ToExternal(playout_timestamp_) -
                            static_cast<uint32_t>(audio_frame->samples_per_channel_);
    audio_frame->num_channels_ = sync_buffer_->Channels();
    stats_.ExpandedNoiseSamples(output_size_samples_);
    *muted = true;
    return 0;
  }

  Operations operation;
  bool play_dtmf;
  DtmfBuffer::DtmfEvent dtmf_event;
  NetEqPacketList packet_list;
  const int decision_result = GetDecision(&operation, &packet_list, &dtmf_event, &play_dtmf);
  if (decision_result != 0) {
    last_mode_ = kModeError;
    return decision_result;
  }

  // Both values are taken before Decode, which removes the packets it consumes. The count is
  // compared with the remaining size below to see whether this pull used a packet.
  const size_t num_packets = packet_list.size();
  const uint16_t packet_seq = packet_list.empty() ? 0 : packet_list.front().sequence_number;

  AudioDecoder::SpeechType speech_type;
  int length = 0;
  // Decode can change the operation to kExpand after an error, so the switch below must read it
  // afterwards. Its return value is kept, not returned at once, so that the concealment is still
  // produced and played.
  const int decode_return_value = Decode(&packet_list, &operation, &length, &speech_type);
  // The pitch is that of the last frame that decoded, so a pull without a new frame carries the
  // earlier voicing on.
  const bool voiced = last_decode_pitch_ > 0;

  // DecodeLoop stops in front of a comfort noise packet, so for this operation the packet is still
  // in the list and DoRfc3389Cng can read it.
  const bool sid_frame = operation == kRfc3389Cng && !packet_list.empty();
  vad_->Update(decoded_buffer_.get(), static_cast<size_t>(length), speech_type, sid_frame, fs_hz_);
  // New noise parameters, or comfort noise that the codec produced from a packet, restart the
  // count of generated noise. Noise produced without consuming a packet leaves the stopwatch
  // running.
  if (sid_frame || (speech_type == AudioDecoder::kComfortNoise && packet_list.size() < num_packets))
    generated_noise_stopwatch_ = tick_timer_->GetNewStopwatch();

  // The operations append to this buffer, so leftovers of the previous pull would be played again.
  // DoExpand pushes its own output and leaves the buffer empty, which makes the common push below
  // add nothing for it.
  algorithm_buffer_->Clear();
  int return_value = 0;
  switch (operation) {
    case kNormal:
      DoNormal(decoded_buffer_.get(), static_cast<size_t>(length), speech_type, play_dtmf);
      break;
    case kMerge:
      DoMerge(decoded_buffer_.get(), static_cast<size_t>(length), speech_type, play_dtmf);
      break;
    case kExpand:
      return_value = DoExpand(play_dtmf);
      break;
    case kAccelerate:
    case kFastAccelerate:
      return_value = DoAccelerate(decoded_buffer_.get(), static_cast<size_t>(length), speech_type, play_dtmf,
                                  operation == kFastAccelerate && enable_fast_accelerate_);
      break;
    case kPreemptiveExpand:
      return_value = DoPreemptiveExpand(decoded_buffer_.get(), static_cast<size_t>(length), speech_type, play_dtmf);
      break;
    case kRfc3389Cng:
    case kRfc3389CngNoPacket:
      return_value = DoRfc3389Cng(&packet_list, play_dtmf);
      break;
    case kCodecInternalCng:
      DoCodecInternalCng(decoded_buffer_.get(), static_cast<size_t>(length));
      break;
    case kDtmf:
      return_value = DoDtmf(dtmf_event, &play_dtmf);
      break;
    case kAlternativePlc:
      DoAlternativePlc(false);
      break;
    case kAlternativePlcIncreaseTimestamp:
      DoAlternativePlc(true);
      break;
    case kAudioRepetitionIncreaseTimestamp:
      // This variant differs from the next one just in counting the repeated block as elapsed
      // stream time. Both copy the newest block of the sync buffer.
      sync_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(output_size_samples_));
      [[fallthrough]];
    case kAudioRepetition:
      algorithm_buffer_->PushBackFromIndex(*sync_buffer_, sync_buffer_->Size() - output_size_samples_);
      expand_->Reset();
      break;
    default:
      RTC_LOG(LS_ERROR) << "Invalid operation kUndefined.";
      last_mode_ = kModeError;
      return kInvalidOperation;
  }
  last_operation_ = operation;
  // A failed operation leaves here before the common push, so whatever it left in
  // algorithm_buffer_ does not reach the sync buffer. The operation has already been recorded in
  // last_operation_.
  if (return_value < 0)
    return return_value;
  // The noise generator keeps its state across consecutive comfort noise pulls; any other mode
  // ends that period and the next one starts fresh.
  if (last_mode_ != kModeRfc3389Cng)
    comfort_noise_->Reset();

  sync_buffer_->PushBack(*algorithm_buffer_);
  last_algorithm_length_ = algorithm_buffer_->Size();

  const size_t channels = sync_buffer_->Channels();
  size_t num_output_samples_per_channel = output_size_samples_;
  if (num_output_samples_per_channel * channels > kMaxOutputSamples) {
    RTC_LOG(LS_WARNING) << "Output array is too short. " << kMaxOutputSamples << " < " << output_size_samples_
                        << " * " << channels;
    // The limit covers all channels together, so it is divided among them.
    num_output_samples_per_channel = kMaxOutputSamples / channels;
  }
  sync_buffer_->GetNextAudioInterleaved(num_output_samples_per_channel, audio_frame);

  RTC_LOG(LS_VERBOSE) << "NetEQPackets OUT packetNum=" << num_packets << ", packet_seq=" << packet_seq
                      << ", operation=" << operation << ", decodedLen=" << length
                      << ", algorithmLen=" << last_algorithm_length_
                      << ", syncBufLen=" << sync_buffer_->FutureLength()
                      << ", filteredBuflevel=" << buffer_level_filter_->filtered_current_level();

  audio_frame->sample_rate_hz_ = fs_hz_;
  // Keeps at least the overlap of unplayed samples by stepping the read position back: with an
  // overlap of 5 and 3 samples left it moves back 2. GetDecision and DoExpand subtract the overlap
  // from the future length in unsigned arithmetic, which would wrap to a huge value if less
  // remained.
  if (sync_buffer_->FutureLength() < expand_->overlap_length()) {
    sync_buffer_->set_next_index(sync_buffer_->next_index() -
                                 (expand_->overlap_length() - sync_buffer_->FutureLength()));
  }
  // A block of the wrong length is muted and reported as an underrun, which GetAudio answers with
  // -1.
  if (audio_frame->samples_per_channel_ != output_size_samples_) {
    RTC_LOG(LS_ERROR) << "audio_frame->samples_per_channel_ (" << audio_frame->samples_per_channel_
                      << ") != output_size_samples_ (" << output_size_samples_ << ")";
    audio_frame->Mute();
    return kSampleUnderrun;
  }

  // The flag is still set here when a tone has to go on top of another signal. DoDtmf clears it,
  // because there the tone already is the signal and would be added twice.
  if (play_dtmf) {
    const int overdub = DtmfOverdub(dtmf_event, channels, audio_frame->mutable_data());
    if (overdub < 0)
      return overdub;
  }

  // The background noise estimate learns from decoded audio and comfort noise. Concealed, merged
  // and successfully stretched audio is kept out, since its samples are partly synthetic.
  if (last_mode_ == kModeNormal || last_mode_ == kModeAccelerateFail || last_mode_ == kModePreemptiveExpandFail ||
      last_mode_ == kModeRfc3389Cng || last_mode_ == kModeCodecInternalCng) {
    background_noise_->Update(*sync_buffer_, *vad_);
  }
  // Marks how far the buffer already holds tone, so that a later DtmfOverdub can start behind it.
  if (operation == kDtmf)
    sync_buffer_->set_dtmf_index(sync_buffer_->Size());

  // Playout time is the end of the buffer less what is still unplayed: an end of 16000 with 120
  // samples left gives 15880. The signed difference lets it move forward but not back, also across
  // the 32-bit wrap. Expansion does not advance the end timestamp, so there the block length is
  // added instead.
  if (last_mode_ != kModeExpand) {
    const uint32_t temp_timestamp =
        sync_buffer_->end_timestamp() - static_cast<uint32_t>(sync_buffer_->FutureLength());
    if (static_cast<int32_t>(temp_timestamp - playout_timestamp_) > 0)
      playout_timestamp_ = temp_timestamp;
  } else {
    playout_timestamp_ += static_cast<uint32_t>(output_size_samples_);
  }
  audio_frame->timestamp_ =
      first_packet_ ? 0
                    : timestamp_scaler_->ToExternal(playout_timestamp_) -
                          static_cast<uint32_t>(audio_frame->samples_per_channel_);
  audio_frame->ssrc_ = ssrc_;
  // Written here, not when decoding: reading the sync buffer resets the frame.
  audio_frame->voiced_ = voiced;

  // The stopwatch measures one unbroken stretch of concealment or noise; any other mode ends it.
  // GetDecision then sees no generated noise in the next pull.
  if (!(last_mode_ == kModeExpand || last_mode_ == kModeRfc3389Cng || last_mode_ == kModeCodecInternalCng))
    generated_noise_stopwatch_.reset();

  // A decoding error takes precedence over the result of the operation, so GetAudio can recognise
  // it although concealment succeeded.
  return decode_return_value ? decode_return_value : return_value;
}

// Chooses the operation for this pull and, where it needs data, moves packets into packet_list. An
// empty list with a return of 0 is normal: enough audio is buffered, or the operation makes its
// own signal. decision_logic_ makes a first choice that the rest of the method may replace.
int NetEqImpl::GetDecision(Operations* operation, NetEqPacketList* packet_list, DtmfBuffer::DtmfEvent* dtmf_event,
                           bool* play_dtmf) {
  *play_dtmf = false;
  *operation = kUndefined;
  uint32_t end_timestamp = sync_buffer_->end_timestamp();
  // Five seconds in samples, 40000 at 8 kHz. With a new codec pending, end_timestamp still belongs
  // to the old stream, so packets are not judged by it.
  const uint32_t horizon = static_cast<uint32_t>(5 * fs_hz_);
  if (!new_codec_)
    packet_buffer_->DiscardOldPackets(end_timestamp, horizon);
  const NetEqPacket* packet = packet_buffer_->PeekNextPacket();

  // The current tick was counted at the start of this pull but its noise has not been made yet,
  // hence the minus one. On the third pull after the start, with blocks of 80, this gives 160 plus
  // the fast forward; the recalculation further down includes the current block and gives 240.
  uint64_t generated_noise_samples =
      generated_noise_stopwatch_
          ? (generated_noise_stopwatch_->ElapsedTicks() - 1) * output_size_samples_ +
                decision_logic_->noise_fast_forward()
          : 0;

  if (decision_logic_->cng_state() == DecisionLogic::kCngRfc3389On || (packet && last_mode_ == kModeRfc3389Cng)) {
    // Drops noise packets whose time has already been covered. With an end of 1000 and 160
    // generated samples, one stamped 1100 goes and one stamped 1160 stays. The next packet is
    // peeked again after each discard, because the old pointer refers to a removed entry.
    while (packet && decoder_database_->IsComfortNoise(packet->payload_type) &&
           (end_timestamp >= packet->timestamp ||
            end_timestamp + static_cast<uint32_t>(generated_noise_samples) > packet->timestamp)) {
      packet_buffer_->DiscardNextPacket();
      if (!new_codec_)
        packet_buffer_->DiscardOldPackets(end_timestamp, horizon);
      packet = packet_buffer_->PeekNextPacket();
    }
  }

  const size_t samples_left = sync_buffer_->FutureLength() - expand_->overlap_length();
  if (last_mode_ == kModeAccelerateSuccess || last_mode_ == kModeAccelerateLowEnergy ||
      last_mode_ == kModePreemptiveExpandSuccess || last_mode_ == kModePreemptiveExpandLowEnergy) {
    // Turns the sample count stored before the last stretch into the change it made. If 240 were
    // stored and 40 were removed, 200 remained; after a block of 80 was played 120 are left, and
    // 240 - (120 + 80) gives 40. Added samples come out negative.
    decision_logic_->AddSampleMemory(-static_cast<int32_t>(samples_left + output_size_samples_));
  }

  if (dtmf_buffer_->GetEvent(static_cast<uint32_t>(end_timestamp + generated_noise_samples), dtmf_event))
    *play_dtmf = true;

  generated_noise_samples = generated_noise_stopwatch_
                                ? generated_noise_stopwatch_->ElapsedTicks() * output_size_samples_ +
                                      decision_logic_->noise_fast_forward()
                                : 0;
  *operation = decision_logic_->GetDecision(*sync_buffer_, *expand_, decoder_frame_length_, packet, last_mode_,
                                            *play_dtmf, static_cast<size_t>(generated_noise_samples),
                                            &reset_decoder_);

  // With a full block already buffered, no packet is taken and the operation becomes kNormal.
  // Merging and time stretching are exempt because they must work on the signal now. A pending new
  // codec is not handled on this path and waits for a later pull.
  if (samples_left >= output_size_samples_ && *operation != kMerge && *operation != kAccelerate &&
      *operation != kFastAccelerate && *operation != kPreemptiveExpand) {
    *operation = kNormal;
    return 0;
  }

  decision_logic_->ExpandDecision(*operation);
  stats_.RecordMaxConsecutiveExpands(decision_logic_->num_consecutive_expands());

  // Starts a new time base. The end timestamp jumps to the packet's, or to the tone's when there
  // is no packet, and the statistics and filters tied to the old stream are reset. Updating the
  // local end_timestamp too makes the packet's later gap 0, so the jump is not counted as loss.
  if (new_codec_ || *operation == kUndefined) {
    if (!packet) {
      if (*play_dtmf) {
        timestamp_ = dtmf_event->timestamp;
      } else {
        RTC_LOG(LS_ERROR) << "Packet missing where it shouldn't.";
        return -1;
      }
    } else {
      timestamp_ = packet->timestamp;
      // A waiting noise packet is used at once instead of generating noise from old parameters.
      // Other choices become normal decoding, since there is no earlier signal of this stream to
      // merge with or stretch.
      if (*operation == kRfc3389CngNoPacket && decoder_database_->IsComfortNoise(packet->payload_type))
        *operation = kRfc3389Cng;
      else if (*operation != kRfc3389Cng)
        *operation = kNormal;
    }
    sync_buffer_->IncreaseEndTimestamp(timestamp_ - end_timestamp);
    end_timestamp = timestamp_;
    new_codec_ = false;
    decision_logic_->SoftReset();
    buffer_level_filter_->Reset();
    delay_manager_->Reset();
    stats_.ResetMcu();
    stats_.Reset();
  }

  size_t required_samples = output_size_samples_;
  // With fs_mult_ at 2 these are 160, 320 and 480 samples per channel.
  const size_t samples_10_ms = static_cast<size_t>(80 * fs_mult_);
  const size_t samples_20_ms = 2 * samples_10_ms;
  const size_t samples_30_ms = 3 * samples_10_ms;

  switch (*operation) {
    case kExpand:
      timestamp_ = end_timestamp;
      return 0;
    case kRfc3389CngNoPacket:
    case kCodecInternalCng:
      return 0;
    case kDtmf: {
      timestamp_ = end_timestamp;
      if (generated_noise_stopwatch_) {
        const uint64_t noise = generated_noise_stopwatch_->ElapsedTicks() * output_size_samples_ +
                               decision_logic_->noise_fast_forward();
        // Time already filled with generated noise is added before the first tone block, for
        // example 3 ticks of 80 samples make 240. A continuing tone skips this, because DoDtmf
        // advances the end timestamp for each block itself.
        if (noise > 0 && last_mode_ != kModeDtmf) {
          sync_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(noise));
          timestamp_ += static_cast<uint32_t>(noise);
        }
      }
      return 0;
    }
    case kMerge:
      // Merging needs enough new signal to align with the concealment, which can be more than one
      // block.
      required_samples = std::max(merge_->RequiredFutureSamples(), required_samples);
      break;
    case kAccelerate:
    case kFastAccelerate:
      // Stretching works on 30 ms. At 8 kHz, 240 samples left can be stretched without a packet.
      // With 100 left and frames of 240 the buffer is simply played down; with 100 left and frames
      // of 160, two blocks are requested and played normally. Other cases take a packet and stay
      // accelerated if the total reaches 30 ms.
      if (samples_left >= samples_30_ms) {
        decision_logic_->set_sample_memory(static_cast<int32_t>(samples_left));
        decision_logic_->set_prev_time_scale(true);
        return 0;
      }
      if (samples_left >= samples_10_ms && decoder_frame_length_ >= samples_30_ms) {
        *operation = kNormal;
        return 0;
      }
      if (samples_left < samples_20_ms && decoder_frame_length_ < samples_30_ms) {
        *operation = kNormal;
        required_samples = 2 * output_size_samples_;
      }
      break;
    case kPreemptiveExpand:
      // Unlike acceleration, this operation is kept when less than 30 ms is left, because
      // DoPreemptiveExpand borrows the missing samples from the sync buffer.
      if (samples_left >= samples_30_ms || (samples_left >= samples_10_ms && decoder_frame_length_ >= samples_30_ms)) {
        decision_logic_->set_sample_memory(static_cast<int32_t>(samples_left));
        decision_logic_->set_prev_time_scale(true);
        return 0;
      }
      if (samples_left < samples_20_ms && decoder_frame_length_ < samples_30_ms)
        required_samples = 2 * output_size_samples_;
      break;
    default:
      break;
  }

  int extracted_samples = 0;
  // The alternative concealment and repetition operations fill the block themselves, so a waiting
  // packet stays in the buffer for a later pull.
  if (packet && *operation != kAlternativePlc && *operation != kAlternativePlcIncreaseTimestamp &&
      *operation != kAudioRepetition && *operation != kAudioRepetitionIncreaseTimestamp) {
    // Moves the end timestamp over any gap in front of the packet: from 8000 to a packet at 8160
    // it skips 160 samples, which count as lost. A gap during comfort noise is intended silence
    // and is not counted, so the noise state has to be tested before it is switched off below.
    sync_buffer_->IncreaseEndTimestamp(packet->timestamp - end_timestamp);
    if (decision_logic_->cng_state() == DecisionLogic::kCngOff)
      stats_.LostSamples(packet->timestamp - end_timestamp);
    if (*operation != kRfc3389Cng)
      decision_logic_->set_cng_state(DecisionLogic::kCngOff);
    // The packet pointer must not be used after this call, which removes that packet from the
    // buffer.
    extracted_samples = ExtractPackets(required_samples, packet_list);
    if (extracted_samples < 0)
      return kPacketBufferCorruption;
    if (extracted_samples == 0)
      stats_.outage_recorder().Start(clock_->TimeInMilliseconds());
    else
      stats_.outage_recorder().Stop(clock_->TimeInMilliseconds());
  }

  if (*operation == kAccelerate || *operation == kFastAccelerate || *operation == kPreemptiveExpand) {
    decision_logic_->set_sample_memory(static_cast<int32_t>(samples_left) + extracted_samples);
    decision_logic_->set_prev_time_scale(true);
  }
  // If the packets did not bring the total to 30 ms, acceleration is given up and the new audio is
  // played unchanged.
  if ((*operation == kAccelerate || *operation == kFastAccelerate) &&
      samples_left + static_cast<size_t>(extracted_samples) < samples_30_ms) {
    *operation = kNormal;
  }
  // Replaces the timestamp that ExtractPackets left behind with the end from before the packet was
  // taken. Decode uses this value as the new end when the decoder changes.
  timestamp_ = end_timestamp;
  return 0;
}

// Moves packets from the buffer to packet_list until required_samples are covered or the next
// packet does not follow on directly. Returns the span from the first timestamp to the end of the
// last packet, or -1 if the buffer is empty.
int NetEqImpl::ExtractPackets(size_t required_samples, NetEqPacketList* packet_list) {
  const NetEqPacket* next_packet = packet_buffer_->PeekNextPacket();
  if (!next_packet) {
    RTC_LOG(LS_ERROR) << "Packet buffer unexpectedly empty.";
    return -1;
  }
  const uint32_t first_timestamp = next_packet->timestamp;
  size_t extracted_samples = 0;
  bool next_packet_available = false;
  uint16_t prev_sequence_number = 0;
  uint32_t prev_timestamp = 0;
  uint8_t prev_payload_type = 0;
  bool first = true;
  do {
    // Follows the packet being taken, because the final discard uses it as the limit. The peeked
    // pointer is cleared after the removal, since it no longer refers to a stored packet.
    timestamp_ = next_packet->timestamp;
    std::optional<NetEqPacket> packet = packet_buffer_->GetNextPacket();
    next_packet = nullptr;
    if (!packet) {
      RTC_LOG(LS_ERROR) << "Should always be able to extract a packet here";
      return -1;
    }
    if (packet->waiting_time)
      stats_.StoreWaitingTime(static_cast<int>(packet->waiting_time->ElapsedMs()));
    if (first) {
      if (nack_enabled_)
        nack_->UpdateLastDecodedPacket(packet->sequence_number, packet->timestamp);
      prev_sequence_number = packet->sequence_number;
      prev_timestamp = packet->timestamp;
      prev_payload_type = packet->payload_type;
      first = false;
    }
    const bool has_cng_packet = decoder_database_->IsComfortNoise(packet->payload_type);
    size_t packet_duration = 0;
    if (packet->frame) {
      packet_duration = packet->frame->Duration();
      if (packet->priority.codec_level > 0)
        stats_.SecondaryDecodedSamples(static_cast<int>(packet_duration));
    } else if (!has_cng_packet) {
      RTC_LOG(LS_WARNING) << "Unknown payload type " << static_cast<int>(packet->payload_type);
    }
    // Without a duration of its own, a packet is assumed to be as long as the last decoded frame.
    if (packet_duration == 0)
      packet_duration = decoder_frame_length_;
    // Measured by timestamps, not by adding durations: packets at 1000 and 1160 with 160 samples
    // each give 1160 - 1000 + 160 = 320.
    extracted_samples = packet->timestamp - first_timestamp + packet_duration;
    packet_list->push_back(std::move(*packet));

    next_packet = packet_buffer_->PeekNextPacket();
    next_packet_available = false;
    // The next packet may join if it has the same payload type and the next sequence number, or
    // the same number and a timestamp one frame later, as when one payload was split. The 16-bit
    // cast makes 65535 followed by 0 a difference of 1. A noise packet ends the batch.
    if (next_packet && prev_payload_type == next_packet->payload_type && !has_cng_packet) {
      const int16_t seq_no_diff = static_cast<int16_t>(next_packet->sequence_number - prev_sequence_number);
      const size_t ts_diff = next_packet->timestamp - prev_timestamp;
      if (seq_no_diff == 1 || (seq_no_diff == 0 && ts_diff == decoder_frame_length_))
        next_packet_available = true;
      prev_sequence_number = next_packet->sequence_number;
      prev_timestamp = next_packet->timestamp;
    }
  } while (extracted_samples < required_samples && next_packet_available);

  // Removes packets that the extracted ones have made too old to play.
  if (extracted_samples > 0)
    packet_buffer_->DiscardAllOldPackets(timestamp_);
  return static_cast<int>(extracted_samples);
}

// Selects and prepares the decoder, runs it, and converts failures into concealment. Both decode
// helpers report an error as a decoded length of -1; here it becomes length 0, operation kExpand
// and a decoder error code. The decoded length counts the samples of all channels together.
int NetEqImpl::Decode(NetEqPacketList* packet_list, Operations* operation, int* decoded_length,
                      AudioDecoder::SpeechType* speech_type) {
  *speech_type = AudioDecoder::kSpeech;
  // With no packet the active decoder is kept, as internal comfort noise and a pending reset need
  // one.
  AudioDecoder* decoder = decoder_database_->GetActiveDecoder();
  if (!packet_list->empty()) {
    const uint8_t payload_type = packet_list->front().payload_type;
    if (!decoder_database_->IsComfortNoise(payload_type)) {
      decoder = decoder_database_->GetDecoder(payload_type);
      if (!decoder) {
        RTC_LOG(LS_WARNING) << "Unknown payload type " << static_cast<int>(payload_type);
        packet_list->clear();
        return kDecoderNotFound;
      }
      bool decoder_changed = false;
      decoder_database_->SetActiveDecoder(payload_type, &decoder_changed);
      if (decoder_changed) {
        const DecoderDatabase::DecoderInfo* info = decoder_database_->GetDecoderInfo(payload_type);
        if (!info) {
          RTC_LOG(LS_WARNING) << "Unknown payload type " << static_cast<int>(payload_type);
          packet_list->clear();
          return kDecoderNotFound;
        }
        // The rate and channel layout must match the new decoder before anything is decoded, and
        // the stream position restarts at timestamp_.
        if (info->SampleRateHz() != fs_hz_ || decoder->Channels() != algorithm_buffer_->Channels())
          SetSampleRateAndChannels(info->SampleRateHz(), decoder->Channels());
        sync_buffer_->set_end_timestamp(timestamp_);
        playout_timestamp_ = timestamp_;
      }
    }
  }

  // The reset has to precede decoding, so that the first frame does not build on old state. The
  // comfort noise decoder is reset along with it.
  if (reset_decoder_) {
    if (decoder)
      decoder->Reset();
    if (ComfortNoiseDecoder* cng_decoder = decoder_database_->GetActiveCngDecoder())
      cng_decoder->Reset();
    reset_decoder_ = false;
  }

  *decoded_length = 0;
  // Lets the decoder conceal one frame before the real one, which updates its internal state. The
  // samples are not used: the decoded length stays 0 and DecodeLoop writes from the start of the
  // same buffer.
  if (*operation == kMerge && decoder && decoder->HasDecodePlc())
    decoder->DecodePlc(1, decoded_buffer_.get());

  int return_value;
  if (*operation == kCodecInternalCng)
    return_value = DecodeCng(decoder, decoded_length, speech_type);
  else
    return_value = DecodeLoop(packet_list, *operation, decoder, decoded_length, speech_type);

  if (*decoded_length < 0) {
    *decoded_length = 0;
    // The end timestamp moves by one frame although nothing was decoded, so that the failed
    // frame's time is accounted for.
    sync_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(decoder_frame_length_));
    const int error_code = decoder ? decoder->ErrorCode() : 0;
    if (error_code != 0) {
      NoteDecoderError("Decoder returned error code: ", error_code);
      return_value = kDecoderErrorCode;
    } else {
      NoteDecoderError("Decoder error (no error code)", 0);
      return_value = kOtherDecoderError;
    }
    *operation = kExpand;
  }
  // Comfort noise is left out because its time is tracked by the noise stopwatch. For speech, 320
  // stereo samples advance the end by 160; after an error the length is 0 and nothing is added.
  if (*speech_type != AudioDecoder::kComfortNoise)
    sync_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(*decoded_length / sync_buffer_->Channels()));
  return return_value;
}

// Asks the decoder for noise, without any payload, until one block is filled. A missing decoder or
// an empty result sets the length to -1, which Decode turns into concealment.
int NetEqImpl::DecodeCng(AudioDecoder* decoder, int* decoded_length, AudioDecoder::SpeechType* speech_type) {
  if (!decoder) {
    *decoded_length = -1;
    return 0;
  }
  while (*decoded_length < static_cast<int>(output_size_samples_)) {
    // The remaining space is counted in samples, while the decoder takes its limit in bytes.
    const size_t room = decoded_buffer_length_ - static_cast<size_t>(*decoded_length);
    const int length = decoder->Decode(nullptr, 0, fs_hz_, room * sizeof(int16_t),
                                       &decoded_buffer_[*decoded_length], speech_type);
    if (length <= 0) {
      RTC_LOG(LS_WARNING) << "Failed to decode CNG";
      *decoded_length = -1;
      break;
    }
    *decoded_length += length;
    if (*decoded_length > static_cast<int>(decoded_buffer_length_)) {
      RTC_LOG(LS_WARNING) << "Decoded too much CNG.";
      return kDecodedTooMuch;
    }
  }
  return 0;
}

// Decodes the speech packets at the front of the list one behind the other into decoded_buffer_. A
// comfort noise packet ends the loop and stays in the list for DoRfc3389Cng. Each error path
// clears the list, so the rest of the batch is not decoded later out of order.
int NetEqImpl::DecodeLoop(NetEqPacketList* packet_list, const Operations& /*operation*/, AudioDecoder* decoder,
                          int* decoded_length, AudioDecoder::SpeechType* speech_type) {
  while (!packet_list->empty() && !decoder_database_->IsComfortNoise(packet_list->front().payload_type)) {
    NetEqPacket& packet = packet_list->front();
    if (packet_tracking_) {
      packet_tracking_->OnPacketDecoded(packet.sequence_number);
      packet_tracking_->Report(128);
    }
    const size_t channels = decoder ? decoder->Channels() : 1;
    // The frame writes its whole duration: refuse one that would not fit
    // behind what is already decoded.
    if (!packet.frame ||
        static_cast<size_t>(*decoded_length) + packet.frame->Duration() * channels > decoded_buffer_length_) {
      if (packet.frame) {
        RTC_LOG(LS_WARNING) << "Decoded too much.";
        packet_list->clear();
        return kDecodedTooMuch;
      }
      RTC_LOG(LS_WARNING) << "Decode error";
      *decoded_length = -1;
      packet_list->clear();
      return 0;
    }
    const std::optional<EncodedAudioFrame::DecodeResult> result =
        packet.frame->Decode(&decoded_buffer_[*decoded_length]);
    // The timestamp is recorded and the packet removed before the result is checked, so a failed
    // packet is listed as well and is not tried again. The packet reference is invalid after the
    // removal.
    last_decoded_timestamps_.push_back(packet.timestamp);
    packet_list->pop_front();
    if (!result) {
      // Once per burst of errors (the pulls stay concealment).
      if (!in_decoder_error_burst_)
        RTC_LOG(LS_WARNING) << "Decode error";
      *decoded_length = -1;
      packet_list->clear();
      return 0;
    }
    in_decoder_error_burst_ = false;  // A good frame ends the burst.
    *speech_type = result->speech_type;
    last_decode_pitch_ = result->pitch;
    // An empty result keeps the previous frame length, on which extraction and concealment rely.
    // The stored length is per channel: 320 samples in two channels give 160.
    if (result->num_decoded_samples > 0) {
      *decoded_length += static_cast<int>(result->num_decoded_samples);
      decoder_frame_length_ = result->num_decoded_samples / channels;
    }
    if (*decoded_length > static_cast<int>(decoded_buffer_length_)) {
      RTC_LOG(LS_WARNING) << "Decoded too much.";
      packet_list->clear();
      return kDecodedTooMuch;
    }
  }
  return 0;
}

// Process must see the previous mode, so last_mode_ is changed after it. With no new samples the
// mode stays as it was, which keeps a codec noise period going across pulls that just drain the
// buffer.
void NetEqImpl::DoNormal(const int16_t* decoded_buffer, size_t decoded_length,
                         AudioDecoder::SpeechType speech_type, bool play_dtmf) {
  normal_->Process(decoded_buffer, decoded_length, last_mode_, mute_factor_array_.get(), algorithm_buffer_.get());
  if (decoded_length != 0)
    last_mode_ = kModeNormal;
  if (speech_type == AudioDecoder::kComfortNoise || (decoded_length == 0 && last_mode_ == kModeCodecInternalCng))
    last_mode_ = kModeCodecInternalCng;
  // Ends the tone when none is due, so that the next event initialises the generator with its own
  // number and volume.
  if (!play_dtmf)
    dtmf_tone_generator_->Reset();
}

void NetEqImpl::DoMerge(int16_t* decoded_buffer, size_t decoded_length, AudioDecoder::SpeechType speech_type,
                        bool play_dtmf) {
  const size_t new_length =
      merge_->Process(decoded_buffer, decoded_length, mute_factor_array_.get(), algorithm_buffer_.get());
  // Merging can return more or fewer samples than were decoded, and the difference corrects the
  // concealment statistics: 160 in and 190 out adds 30. The mute factor decides between noise and
  // voice and must be read before the reset below clears the expansion state.
  const int expand_length_correction =
      static_cast<int>(new_length) - static_cast<int>(decoded_length / algorithm_buffer_->Channels());
  if (expand_->MuteFactor(0) == 0)
    stats_.ExpandedNoiseSamplesCorrection(expand_length_correction);
  else
    stats_.ExpandedVoiceSamplesCorrection(expand_length_correction);
  last_mode_ = speech_type == AudioDecoder::kComfortNoise ? kModeCodecInternalCng : kModeMerge;
  expand_->Reset();
  if (!play_dtmf)
    dtmf_tone_generator_->Reset();
}

// Generates concealment until one block lies beyond the overlap, since a single call may give
// less. With an overlap of 5 and blocks of 80, it runs until 85 future samples exist. Each part
// goes straight into the sync buffer, and the next part is added behind it.
int NetEqImpl::DoExpand(bool play_dtmf) {
  while (sync_buffer_->FutureLength() - expand_->overlap_length() < output_size_samples_) {
    algorithm_buffer_->Clear();
    const int return_value = expand_->Process(algorithm_buffer_.get());
    const size_t length = algorithm_buffer_->Size();
    if (expand_->MuteFactor(0) == 0)
      stats_.ExpandedNoiseSamples(length);
    else
      stats_.ExpandedVoiceSamples(length);
    last_mode_ = kModeExpand;
    if (return_value < 0)
      return return_value;
    sync_buffer_->PushBack(*algorithm_buffer_);
    algorithm_buffer_->Clear();
  }
  if (!play_dtmf)
    dtmf_tone_generator_->Reset();
  // Started by the first concealment and left running by the following ones, so it measures the
  // whole outage.
  if (!generated_noise_stopwatch_)
    generated_noise_stopwatch_ = tick_timer_->GetNewStopwatch();
  return 0;
}

// Fills a short input up to 30 ms with the newest samples of the sync buffer and returns how many
// per channel it borrowed. At 8 kHz, 160 mono samples move back by 80 and 80 borrowed ones go in
// front. The decoded buffer must have room for the full 30 ms in each channel.
size_t NetEqImpl::BorrowFromSyncBuffer(int16_t* decoded_buffer, size_t* decoded_length) {
  const size_t required_samples = static_cast<size_t>(240 * fs_mult_);
  const size_t num_channels = algorithm_buffer_->Channels();
  const size_t decoded_length_per_channel = *decoded_length / num_channels;
  if (decoded_length_per_channel >= required_samples)
    return 0;
  const size_t borrowed_samples_per_channel = required_samples - decoded_length_per_channel;
  // The move has to come before the read, which overwrites the front; memmove is needed because
  // the two ranges can overlap.
  memmove(&decoded_buffer[borrowed_samples_per_channel * num_channels], decoded_buffer,
          sizeof(int16_t) * *decoded_length);
  sync_buffer_->ReadInterleavedFromEnd(borrowed_samples_per_channel, decoded_buffer);
  *decoded_length = required_samples * num_channels;
  return borrowed_samples_per_channel;
}

// Shortens the signal, then puts the borrowed part back where it came from. With 80 borrowed and
// 160 decoded, removing 60 leaves 180: the first 80 replace the end of the sync buffer and the
// other 100 are appended by GetAudioInternal.
int NetEqImpl::DoAccelerate(int16_t* decoded_buffer, size_t decoded_length, AudioDecoder::SpeechType speech_type,
                            bool play_dtmf, bool fast_accelerate) {
  const size_t borrowed_samples_per_channel = BorrowFromSyncBuffer(decoded_buffer, &decoded_length);
  size_t samples_removed = 0;
  const Accelerate::ReturnCodes return_code = accelerate_->Process(
      decoded_buffer, decoded_length, fast_accelerate, algorithm_buffer_.get(), &samples_removed);
  stats_.AcceleratedSamples(samples_removed);
  switch (return_code) {
    case Accelerate::kSuccess:
      last_mode_ = kModeAccelerateSuccess;
      break;
    case Accelerate::kSuccessLowEnergy:
      last_mode_ = kModeAccelerateLowEnergy;
      break;
    case Accelerate::kNoStretch:
      last_mode_ = kModeAccelerateFail;
      break;
    case Accelerate::kError:
      last_mode_ = kModeAccelerateFail;
      // Returning here leaves the sync buffer as it was, since the borrowed samples were copies.
      return kAccelerateError;
  }
  if (borrowed_samples_per_channel > 0) {
    const size_t length = algorithm_buffer_->Size();
    if (length < borrowed_samples_per_channel) {
      // The whole output goes back into the history, padded with zeros.
      sync_buffer_->ReplaceAtIndex(*algorithm_buffer_, sync_buffer_->Size() - borrowed_samples_per_channel);
      sync_buffer_->PushFrontZeros(borrowed_samples_per_channel - length);
      algorithm_buffer_->PopFront(length);
    } else {
      sync_buffer_->ReplaceAtIndex(*algorithm_buffer_, borrowed_samples_per_channel,
                                   sync_buffer_->Size() - borrowed_samples_per_channel);
      algorithm_buffer_->PopFront(borrowed_samples_per_channel);
    }
  }
  // Comfort noise from the codec overrides the stretch result, so the next pull treats it as noise
  // and does not adjust the sample memory.
  if (speech_type == AudioDecoder::kComfortNoise)
    last_mode_ = kModeCodecInternalCng;
  if (!play_dtmf)
    dtmf_tone_generator_->Reset();
  expand_->Reset();
  return 0;
}

int NetEqImpl::DoPreemptiveExpand(int16_t* decoded_buffer, size_t decoded_length,
                                  AudioDecoder::SpeechType speech_type, bool play_dtmf) {
  const size_t borrowed_samples_per_channel = BorrowFromSyncBuffer(decoded_buffer, &decoded_length);
  size_t old_borrowed_samples_per_channel = 0;
  // The part of the borrowed signal that was already played, which the stretch has to know about.
  // With 160 borrowed and 100 still unplayed it is 60.
  if (borrowed_samples_per_channel > sync_buffer_->FutureLength())
    old_borrowed_samples_per_channel = borrowed_samples_per_channel - sync_buffer_->FutureLength();
  size_t samples_added = 0;
  const PreemptiveExpand::ReturnCodes return_code =
      preemptive_expand_->Process(decoded_buffer, decoded_length, old_borrowed_samples_per_channel,
                                  algorithm_buffer_.get(), &samples_added);
  stats_.PreemptiveExpandedSamples(samples_added);
  switch (return_code) {
    case PreemptiveExpand::kSuccess:
      last_mode_ = kModePreemptiveExpandSuccess;
      break;
    case PreemptiveExpand::kSuccessLowEnergy:
      last_mode_ = kModePreemptiveExpandLowEnergy;
      break;
    case PreemptiveExpand::kNoStretch:
      last_mode_ = kModePreemptiveExpandFail;
      break;
    case PreemptiveExpand::kError:
      last_mode_ = kModePreemptiveExpandFail;
      return kPreemptiveExpandError;
  }
  if (borrowed_samples_per_channel > 0) {
    sync_buffer_->ReplaceAtIndex(*algorithm_buffer_, borrowed_samples_per_channel,
                                 sync_buffer_->Size() - borrowed_samples_per_channel);
    algorithm_buffer_->PopFront(borrowed_samples_per_channel);
  }
  if (speech_type == AudioDecoder::kComfortNoise)
    last_mode_ = kModeCodecInternalCng;
  if (!play_dtmf)
    dtmf_tone_generator_->Reset();
  expand_->Reset();
  return 0;
}

// Serves both comfort noise operations: a packet updates the parameters first, and without one the
// generator goes on with those it has.
int NetEqImpl::DoRfc3389Cng(NetEqPacketList* packet_list, bool play_dtmf) {
  if (!packet_list->empty()) {
    const NetEqPacket& packet = packet_list->front();
    if (!decoder_database_->IsComfortNoise(packet.payload_type)) {
      RTC_LOG(LS_ERROR) << "Trying to decode non-CNG payload as CNG.";
      return kOtherError;
    }
    if (comfort_noise_->UpdateParameters(packet) == ComfortNoise::kInternalError) {
      algorithm_buffer_->Zeros(output_size_samples_);
      return -comfort_noise_->internal_error_code();
    }
  }
  const int cn_return = comfort_noise_->Generate(output_size_samples_, algorithm_buffer_.get());
  // Concealment state and mode are updated before the result is checked, so a failed generation
  // also counts as comfort noise mode for the next pull.
  expand_->Reset();
  last_mode_ = kModeRfc3389Cng;
  if (!play_dtmf)
    dtmf_tone_generator_->Reset();
  if (cn_return == ComfortNoise::kInternalError) {
    RTC_LOG(LS_WARNING) << "Comfort noise generator returned error code: " << comfort_noise_->internal_error_code();
    return kComfortNoiseErrorCode;
  }
  if (cn_return == ComfortNoise::kUnknownPayloadType)
    return kUnknownRtpPayloadType;
  return 0;
}

void NetEqImpl::DoCodecInternalCng(const int16_t* decoded_buffer, size_t decoded_length) {
  normal_->Process(decoded_buffer, decoded_length, last_mode_, mute_factor_array_.get(), algorithm_buffer_.get());
  last_mode_ = kModeCodecInternalCng;
  expand_->Reset();
}

// Makes the tone the whole block. The generator is initialised for the first block and keeps its
// phase for the following ones, because the other operations reset it just when no tone is due.
// The end timestamp advances here since no packet supplies this time.
int NetEqImpl::DoDtmf(const DtmfBuffer::DtmfEvent& dtmf_event, bool* play_dtmf) {
  if (!dtmf_tone_generator_->initialized()) {
    const int init = dtmf_tone_generator_->Init(fs_hz_, dtmf_event.event_no, dtmf_event.volume);
    if (init < 0) {
      algorithm_buffer_->Zeros(output_size_samples_);
      return init;
    }
  }
  const int dtmf_return = dtmf_tone_generator_->Generate(output_size_samples_, algorithm_buffer_.get());
  if (dtmf_return < 0) {
    algorithm_buffer_->Zeros(output_size_samples_);
    return dtmf_return;
  }
  sync_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(output_size_samples_));
  expand_->Reset();
  last_mode_ = kModeDtmf;
  *play_dtmf = false;
  return 0;
}

// Fills the block with the decoder's own concealment if it has one, otherwise with zeros. The flag
// decides whether the filled time counts as stream time. last_mode_ keeps its earlier value.
void NetEqImpl::DoAlternativePlc(bool increase_timestamp) {
  AudioDecoder* decoder = decoder_database_->GetActiveDecoder();
  size_t length;
  if (decoder && decoder->HasDecodePlc()) {
    int16_t decoded_buffer[kDecodedBufferSamples];
    length = decoder->DecodePlc(1, decoded_buffer);
    if (length > 0)
      algorithm_buffer_->PushBackInterleaved(decoded_buffer, length);
  } else {
    length = output_size_samples_;
    algorithm_buffer_->Zeros(length);
    stats_.AddZeros(length);
  }
  if (increase_timestamp)
    sync_buffer_->IncreaseEndTimestamp(static_cast<uint32_t>(length));
  expand_->Reset();
}

// Puts a tone onto a block already read from the sync buffer. A stretch up to dtmf_index is
// skipped: with the index 50 ahead of the read position and blocks of 80, 30 samples are generated
// and written from sample 50 on. The minimum keeps the remaining length from going below 0.
int NetEqImpl::DtmfOverdub(const DtmfBuffer::DtmfEvent& dtmf_event, size_t num_channels, int16_t* output) {
  size_t out_index = 0;
  size_t overdub_length = output_size_samples_;
  if (sync_buffer_->dtmf_index() > sync_buffer_->next_index()) {
    out_index = std::min(sync_buffer_->dtmf_index() - sync_buffer_->next_index(), output_size_samples_);
    overdub_length = output_size_samples_ - out_index;
  }
  AudioMultiVector dtmf_output(num_channels);
  int dtmf_return_value = 0;
  if (!dtmf_tone_generator_->initialized())
    dtmf_return_value = dtmf_tone_generator_->Init(fs_hz_, dtmf_event.event_no, dtmf_event.volume);
  if (dtmf_return_value == 0)
    dtmf_return_value = dtmf_tone_generator_->Generate(overdub_length, &dtmf_output);
  // The output is interleaved, so the offset is multiplied by the channel count.
  if (dtmf_return_value >= 0)
    dtmf_output.ReadInterleaved(overdub_length, &output[out_index * num_channels]);
  // A non-negative generator result becomes 0, because the caller returns negative values as
  // errors.
  return dtmf_return_value < 0 ? dtmf_return_value : 0;
}

}  // namespace webrtc
