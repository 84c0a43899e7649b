#ifndef UA_PROVIDER_MODULES_AUDIO_OUTPUT_STREAM_IMPL_H_
#define UA_PROVIDER_MODULES_AUDIO_OUTPUT_STREAM_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "ua/provider/modules/audio_raw_data_recorder.h"
#include "ua/provider/modules/audio_stream_obj.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/priority_inheriting_mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/stream.h"

class SharedVoiceEngine;
namespace webrtc {
class VoEBase;
class VoEFile;
class VoiceEngine;
}  // namespace webrtc

// The one process-wide entry of application PCM into the voice engine. Each
// stream (an integer handle, at most 17) owns a buffer that converts what is
// pushed to the output layout given to init. init opens a playout channel on
// the shared voice engine that plays this object as a headerless PCM file:
// every 10 ms its Read (the mixing pump) takes one frame of every stream and
// builds the playout mix, heard through that channel, and the publish mix,
// written to the publish recorder's FIFO, which the transmit mixer plays as
// microphone on every sending channel; the published share of media streams
// (files) goes to the recorder's media FIFO instead, added to the sent audio
// after the capture processing. Nothing drains while no playout channel
// runs.
//
// Threads: any thread calls the table and push operations; the playout pump
// calls Read, which holds lock_ for the frame. Nothing slow runs under
// lock_, and pushes do not take it: a push finds its stream in a table of
// its own and converts and appends under the stream's push lock, which the
// pump never takes (it reads the stream's lock-free ring); streams are made
// and deleted outside lock_. Data-request
// observers are called by the pump before the frame, without lock_, under
// observer_mutex_ (which freeStream and UpdateAudioStreamConfig take too, so
// an observer taken away is not called after they return; an observer that
// calls them runs under the pump's hold). init, close,
// setMixedWithMic and the recorder's start and stop block on the worker
// thread and never hold lock_ meanwhile (recorder_mutex_ orders them).
// Lock order: recorder_mutex_, observer_mutex_, lock_, push_table_mutex_,
// a stream's locks.
class audioOutputStreamImpl : public webrtc::InStream {
 public:
  static constexpr int kMaxStreams = 17;
  // The pump's fixed frame: 10 ms of 48 kHz stereo.
  static constexpr size_t kMaxFrameSamples = 960;

  explicit audioOutputStreamImpl(SharedVoiceEngine* voice_engine);
  ~audioOutputStreamImpl() override;
  audioOutputStreamImpl(const audioOutputStreamImpl&) = delete;
  audioOutputStreamImpl& operator=(const audioOutputStreamImpl&) = delete;

  // 0 when the playout channel plays; -1 when initialised already or for a
  // layout other than mono at a rate of the voice engine's PCM file formats
  // (8, 16, 32 or 48 kHz) or, in engine mode 17, stereo at 48 kHz; -4 to -9
  // for voice-engine steps that failed.
  int init(int32_t output_rate, int32_t output_channels, bool publish_recorder_enabled)
      RTC_LOCKS_EXCLUDED(recorder_mutex_);
  // Tears the playout channel down; nothing when not initialised.
  void close() RTC_LOCKS_EXCLUDED(recorder_mutex_);
  bool initialised() const { return voice_engine_ != nullptr; }

  // The new handle; -1 for a zero or unconvertible format, -2 when 17 exist.
  int createStream(int32_t sample_rate, int32_t channels, int32_t sample_type = 0);
  // 0, or -1 for an unknown handle.
  int freeStream(int32_t handle);
  // audioStreamObj::pushData's answer, or -1 for an unknown handle.
  int PushStreamData(int32_t handle, const void* bytes, size_t length);
  // audioStreamObj::pushRawDataWithFormat's answer (-2 full), or -1 for a
  // zero rate or channel count or an unknown handle.
  int pushRawStreamData(int32_t handle, const void* bytes, size_t length, int32_t sample_rate,
                        int32_t channels);
  int ClearAudioCache(int32_t handle);
  // Scales are clamped to 0..100; -1 for an unknown handle. The overall
  // setter sets the publish and playout scales too.
  int SetStreamVolScal(int32_t handle, int32_t scale);
  int GetStreamVolScal(int32_t handle);
  int SetStreamPublishVolScal(int32_t handle, int32_t scale);
  int GetStreamPublishVolScal(int32_t handle);
  int SetStreamPlayoutVolScal(int32_t handle, int32_t scale);
  int GetStreamPlayoutVolScal(int32_t handle);
  int SetAudioStreamState(int32_t handle, bool publish);
  int SetAudioStreamPlayoutState(int32_t handle, bool playout);
  // Marks a stream as media (a file): published after the capture
  // processing. 0, or -1 for an unknown handle.
  int SetStreamIsMedia(int32_t handle, bool media);
  // Kind 1 installs the stream's data-request observer (not owned).
  int UpdateAudioStreamConfig(int32_t handle, int32_t kind,
                              AudioStreamDataRequestObserver* observer);
  // Whether the publish mix is mixed with the microphone (true) or replaces
  // it; -1 when the recorder is not enabled or its feed holds no engine.
  int setMixedWithMic(bool mixed);

  // The pump: always `length` bytes of the playout mix.
  int Read(void* buffer, size_t length) override;
  int Rewind() override { return 0; }
  // The playout channel reads the mix in its own layout, whatever the
  // engine mode.
  size_t PcmChannels() const override { return static_cast<size_t>(output_channels_.load()); }

  // For tests and benchmarks.
  int32_t output_rate() const { return output_rate_; }
  int32_t output_channels() const { return output_channels_; }
  int limiter_gain();
  audioRawDataRecorder* recorder() { return &recorder_; }
  size_t stream_count();

 private:
  // Shared: a push holds its stream while it converts outside lock_, and a
  // stream freed meanwhile goes with the push's reference.
  using StreamTable = std::map<int32_t, std::shared_ptr<audioStreamObj>>;
  // Puts a stream in both tables, or takes it out of both.
  void Insert(int32_t handle, std::shared_ptr<audioStreamObj> stream)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_) RTC_LOCKS_EXCLUDED(push_table_mutex_);
  std::shared_ptr<audioStreamObj> Remove(int32_t handle) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_)
      RTC_LOCKS_EXCLUDED(push_table_mutex_);

  // The table and observer steps of freeStream and UpdateAudioStreamConfig.
  std::shared_ptr<audioStreamObj> FreeStreamLocked(int32_t handle)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(observer_mutex_);
  int UpdateAudioStreamConfigLocked(int32_t handle, int32_t kind,
                                    AudioStreamDataRequestObserver* observer)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(observer_mutex_);
  // True on the pump's thread while it calls the observers, holding
  // observer_mutex_ for the observer that calls back.
  bool InObserverCall() const {
    return observer_thread_.load() == std::this_thread::get_id();
  }
  void PumpHoldsObserverMutex() const RTC_ASSERT_EXCLUSIVE_LOCK(observer_mutex_) {}

  int SetUpPlayoutChannel_w();
  void TearDownPlayoutChannel_w();
  // Starts the recorder with the first stream and stops it with the last.
  void ReconcilePublishRecorder() RTC_LOCKS_EXCLUDED(recorder_mutex_);
  audioStreamObj* Find(int32_t handle) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // The stream of a handle, held for a push; null when unknown.
  std::shared_ptr<audioStreamObj> Share(int32_t handle) RTC_LOCKS_EXCLUDED(lock_);
  // Counts the installed observers again after a change.
  void CountObservers() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Asks every stream that holds less than a frame and has an observer for
  // more; the observers run without lock_.
  void CallDataRequestObservers(size_t frame_bytes) RTC_LOCKS_EXCLUDED(lock_, observer_mutex_);
  void WritePublishFrames(const int16_t* capture, const int16_t* media, size_t frame_bytes);
  void LimitInto(const int32_t* mix, int16_t* out, size_t count) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void LogProgress(size_t length) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  SharedVoiceEngine* const voice_engine_access_;

  // Written on the worker thread by init and close; voice_engine_ not null
  // means initialised.
  webrtc::VoEFile* file_ = nullptr;
  webrtc::VoEBase* base_ = nullptr;
  std::atomic<webrtc::VoiceEngine*> voice_engine_{nullptr};
  int32_t playout_channel_ = -1;
  std::atomic<int32_t> output_rate_{0};
  std::atomic<int32_t> output_channels_{1};
  std::atomic<bool> publish_recorder_enabled_{false};

  // Held by the pump while it calls observers; an observer may free its
  // stream or change its observer on the pump's thread meanwhile.
  rtc::Mutex observer_mutex_;
  std::atomic<std::thread::id> observer_thread_{};
  std::atomic<bool> observers_installed_{false};

  // The table, the streams' scales, flags and observers, the handle counter,
  // the limiter and the pump's frames.
  rtc::PriorityInheritingMutex lock_;  // after observer_mutex_
  StreamTable streams_ RTC_GUARDED_BY(lock_);
  // The same streams for pushes to find: a pusher never takes lock_, so the
  // pump never waits for a lookup (nor, a priority-inheriting lock handing
  // itself to a waiting pusher, for that pusher to be scheduled).
  rtc::Mutex push_table_mutex_ RTC_ACQUIRED_AFTER(lock_);
  StreamTable push_table_ RTC_GUARDED_BY(push_table_mutex_);
  // Handles given out whose streams are being made.
  size_t streams_being_made_ RTC_GUARDED_BY(lock_) = 0;
  int32_t handle_counter_ RTC_GUARDED_BY(lock_) = 0;
  int32_t limiter_gain_ RTC_GUARDED_BY(lock_) = 128;
  int64_t last_progress_log_ms_ RTC_GUARDED_BY(lock_) = 0;
  bool oversized_read_logged_ RTC_GUARDED_BY(lock_) = false;
  int32_t playout_mix_[kMaxFrameSamples] RTC_GUARDED_BY(lock_);
  int32_t publish_mix_[kMaxFrameSamples] RTC_GUARDED_BY(lock_);
  int32_t media_mix_[kMaxFrameSamples] RTC_GUARDED_BY(lock_);
  int16_t scratch_frame_[kMaxFrameSamples] RTC_GUARDED_BY(lock_);
  int16_t media_frame_[kMaxFrameSamples] RTC_GUARDED_BY(lock_);

  // Orders the recorder's starts and stops and init/close; never taken by
  // the pump.
  rtc::Mutex recorder_mutex_;
  audioRawDataRecorder recorder_;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_OUTPUT_STREAM_IMPL_H_
