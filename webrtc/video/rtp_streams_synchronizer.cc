/*
 * Each round copies both streams' sync info, feeds it to the clock measurements and the delay
 * filter, then hands the resulting targets back to the streams. A round without audio, without new
 * video or without a move from the filter asks for nothing. The measurements outlive the round:
 * GetSyncOffset uses them to place a picture and the sound being played on the sender's clock.
 */
#include "webrtc/video/rtp_streams_synchronizer.h"

#include "webrtc/api/call_server_switches.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace {

constexpr int64_t kSyncIntervalMs = 1000;

bool AvsyncOptEnabled() {
  return GetCallServerSwitches().enable_avsync_opt.load(std::memory_order_relaxed);
}

}  // namespace

RtpStreamsSynchronizer::RtpStreamsSynchronizer(SyncableStream* video_stream)
    : video_stream_(video_stream), last_run_ns_(rtc::TimeNanos()) {}

RtpStreamsSynchronizer::~RtpStreamsSynchronizer() = default;

void RtpStreamsSynchronizer::SetAudioStream(SyncableStream* audio_stream) {
  // Held to the end, so this waits for a call into the old stream to finish, and a round cannot
  // pick up the new stream before its filter is in place.
  rtc::CritScope audio_scope(&audio_lock_);
  if (audio_stream == audio_stream_)
    return;
  audio_stream_ = audio_stream;
  rtc::CritScope scope(&lock_);
  // With null the filter stays empty, which stops a round that had already taken its audio info
  // when the stream was removed.
  sync_.reset();
  if (audio_stream)
    sync_ = std::make_unique<StreamSynchronization>(video_stream_->SyncId(), audio_stream->SyncId());
}

int64_t RtpStreamsSynchronizer::TimeUntilNextProcess() {
  return kSyncIntervalMs - (rtc::TimeNanos() - last_run_ns_) / rtc::kNumNanosecsPerMillisec;
}

void RtpStreamsSynchronizer::Process() {
  // Stamped before the early returns, so that a round with nothing to do also waits a full
  // interval.
  last_run_ns_ = rtc::TimeNanos();
  const bool avsync_opt = AvsyncOptEnabled();
  std::optional<SyncableStream::Info> audio_info;
  SyncableStream* audio_stream = nullptr;
  {
    rtc::CritScope audio_scope(&audio_lock_);
    audio_stream = audio_stream_;
    if (audio_stream)
      audio_info = audio_stream->GetSyncInfo();
  }
  if (!audio_info)
    return;
  std::optional<SyncableStream::Info> video_info = video_stream_->GetSyncInfo();

  int target_audio_delay_ms = 0;
  int target_video_delay_ms = 0;
  {
    rtc::CritScope scope(&lock_);
    if (!ComputeTargets(*audio_info, video_info, avsync_opt, &target_audio_delay_ms,
                        &target_video_delay_ms)) {
      return;
    }
  }
  // Applied with the filter's lock released; skipped for an audio stream
  // replaced meanwhile, whose successor starts from a fresh filter.
  {
    rtc::CritScope audio_scope(&audio_lock_);
    // Only the address is compared, as the old stream may be gone by now. Video is left alone too,
    // since the two targets were computed as a pair.
    if (audio_stream_ != audio_stream)
      return;
    audio_stream->SetMinimumPlayoutDelay(target_audio_delay_ms);
  }
  video_stream_->SetMinimumPlayoutDelay(target_video_delay_ms);
}

bool RtpStreamsSynchronizer::ComputeTargets(const SyncableStream::Info& audio_info,
                                            const std::optional<SyncableStream::Info>& video_info,
                                            bool avsync_opt, int* target_audio_delay_ms,
                                            int* target_video_delay_ms) {
  if (!sync_)
    return false;
  // The update stands first in the condition so that it runs with the switch on as well; the
  // switch only forgives its failure.
  if (!UpdateMeasurements(audio_info, &audio_measurement_) && !avsync_opt)
    return false;
  // Saved before the update below overwrites it. The new time is stored even if the round then
  // fails, so the same packet does not count as new in the next one.
  const int64_t last_video_receive_ms = video_measurement_.latest_receive_time_ms;
  // Tested only after the audio update, so that audio's sender reports are taken in during rounds
  // without video info.
  if (!video_info)
    return false;
  if (!UpdateMeasurements(*video_info, &video_measurement_) && !avsync_opt)
    return false;
  if (last_video_receive_ms == video_measurement_.latest_receive_time_ms)
    return false;  // No new video since the last round.
  // Positive when video takes longer to arrive: of two packets captured together, video coming 120
  // ms after audio gives 120.
  int relative_delay_ms = 0;
  const bool relative_delay_known = StreamSynchronization::ComputeRelativeDelay(
      audio_measurement_, video_measurement_, &relative_delay_ms);
  if (!relative_delay_known && !avsync_opt)
    return false;
  rtc::tracing::AddCounterEvent(rtc::tracing::WebRtcTraceCategory(), "SyncCurrentVideoDelay",
                                video_info->current_delay_ms);
  rtc::tracing::AddCounterEvent(rtc::tracing::WebRtcTraceCategory(), "SyncCurrentAudioDelay",
                                audio_info.current_delay_ms);
  rtc::tracing::AddCounterEvent(rtc::tracing::WebRtcTraceCategory(), "SyncRelativeDelay", relative_delay_ms);
  // With the switch on, rounds run before both clocks are known: until then
  // only the two current delays are balanced. Once the sender reports give
  // both clocks, the relative delay counts: it carries what each stream
  // spent before its packets arrived (the sound's capture queues, its
  // encoder, the pictures' encoder and pacing), which no delay reported on
  // this side holds.
  const int counted_relative_delay_ms = relative_delay_known ? relative_delay_ms : 0;
  *target_audio_delay_ms = 0;
  *target_video_delay_ms = video_info->current_delay_ms;
  if (!sync_->ComputeDelays(counted_relative_delay_ms, audio_info.current_delay_ms, avsync_opt,
                            target_audio_delay_ms, target_video_delay_ms)) {
    // `last_values_` keeps the figures of the last round that did move something, so they can be
    // older than one interval.
    return false;
  }
  last_values_.min_a = *target_audio_delay_ms;
  // For example, video 60 + relative 120 - audio 40 = 140: above zero, the pictures lag the sound.
  last_values_.cur_diff =
      video_info->current_delay_ms + counted_relative_delay_ms - audio_info.current_delay_ms;
  last_values_.buf_a = audio_info.current_delay_ms;
  last_values_.trans_diff = relative_delay_ms;
  return true;
}

bool RtpStreamsSynchronizer::UpdateMeasurements(const SyncableStream::Info& info,
                                                StreamSynchronization::Measurements* measurements) {
  measurements->latest_timestamp = info.latest_received_capture_timestamp;
  measurements->latest_receive_time_ms = info.latest_receive_time_ms;
  bool new_rtcp_sr = false;
  return measurements->rtp_to_ntp.UpdateMeasurements(
      info.capture_time_ntp_secs, info.capture_time_ntp_frac, info.capture_time_source_clock,
      &new_rtcp_sr);
}

bool RtpStreamsSynchronizer::GetSyncOffset(uint32_t rtp_timestamp, int64_t render_time_ms,
                                           int64_t* offset_ms, double* estimated_freq_khz,
                                           SyncValues* values) const {
  uint32_t playout_timestamp = 0;
  {
    rtc::CritScope audio_scope(&audio_lock_);
    if (!audio_stream_)
      return false;
    playout_timestamp = audio_stream_->PlayoutTimestamp();
  }
  rtc::CritScope scope(&lock_);
  *values = last_values_;
  int64_t audio_playout_ntp_ms = 0;
  // Audio and video timestamps tick at different rates, so both are turned into milliseconds on
  // the sender's clock before they are subtracted.
  if (!audio_measurement_.rtp_to_ntp.Estimate(playout_timestamp, &audio_playout_ntp_ms))
    return false;
  int64_t video_capture_ntp_ms = 0;
  if (!video_measurement_.rtp_to_ntp.Estimate(rtp_timestamp, &video_capture_ntp_ms))
    return false;
  // A picture rendered later is compared with the audio played then.
  int64_t time_to_render_ms = render_time_ms - rtc::TimeMillis();
  if (time_to_render_ms > 0)
    video_capture_ntp_ms += time_to_render_ms;
  *offset_ms = audio_playout_ntp_ms - video_capture_ntp_ms;
  *estimated_freq_khz = video_measurement_.rtp_to_ntp.params().frequency_khz;
  // For a picture already due, a negative offset means the sound playing was captured earlier:
  // sound at 5000 ms against a picture at 5040 gives -40.
  return true;
}

}  // namespace webrtc
