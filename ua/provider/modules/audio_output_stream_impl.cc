/*
 * Mixes the application's PCM streams into one playout frame and two publish frames for each read
 * by the voice engine. A push finds its stream in push_table_ and leaves converting and buffering
 * to it; Read later takes one frame from every stream in streams_, scales it, sums it and limits
 * the sums. Streams are made for the layout init stored, so createStream needs an init that
 * accepted one. They outlive close, and a later init may not change their rate. Both tables change
 * together under lock_, and each create or free then brings the publish recorder in line with the
 * table.
 */
#include "ua/provider/modules/audio_output_stream_impl.h"

#include <string.h>

#include <algorithm>

#include "ua/provider/modules/shared_voice_engine.h"
#include "ua/provider/modules/volume_scale_gain.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/transmit_mixer.h"

namespace {

constexpr int kStereoEngineMode = 17;

// -5 becomes 0 and 150 becomes 100.
int32_t ClampScale(int32_t scale) { return std::max(0, std::min(100, scale)); }

}  // namespace

audioOutputStreamImpl::audioOutputStreamImpl(SharedVoiceEngine* voice_engine)
    : voice_engine_access_(voice_engine), recorder_(voice_engine) {
  RTC_LOG(LS_INFO) << "audioOutputStreamImpl::ctor";
}

audioOutputStreamImpl::~audioOutputStreamImpl() {
  RTC_LOG(LS_INFO) << "audioOutputStreamImpl::~dtor start!";
  // The playout channel was given a plain pointer to this object, so it must be taken down before
  // the members go.
  close();
  RTC_LOG(LS_INFO) << "audioOutputStreamImpl::~dtor end!";
}

int audioOutputStreamImpl::init(int32_t output_rate, int32_t output_channels,
                                bool publish_recorder_enabled) {
  // Held to the end, so the test below and the set-up are one step against another init, a close
  // or a recorder start.
  rtc::MutexLock ordered(&recorder_mutex_);
  // Also refuses after an init that got the engine but failed at a later step: close has to come
  // before the next try.
  if (initialised()) return -1;
  // The channel's and the transmit mixer's file players read the mixes as
  // headerless PCM at the format's rate, in the layout the object tells
  // them: mono, or stereo at 48 kHz in the stereo engine mode, whose codec
  // and mixer take two channels; any other layout would be played at the
  // wrong speed or not be mixed.
  const bool stereo = output_channels == 2 && output_rate == 48000 &&
                      webrtc::KivGlobalConfig::GetEngineMode() == kStereoEngineMode;
  // Stereo at 48000 passes in the stereo engine mode alone; stereo at 16000 is refused in every
  // mode. A zero from PcmFileFormat means there is no file format for the rate.
  if ((output_channels != 1 && !stereo) ||
      audioRawDataRecorder::PcmFileFormat(output_rate) == 0) {
    RTC_LOG(LS_ERROR) << "audioOutputStreamImpl::init refused layout, sampleRate:" << output_rate
                      << " channels:" << output_channels;
    return -1;
  }
  {
    rtc::PriorityInheritingMutexLock hold(&lock_);
    // Streams keep the layout they were made for.
    if (!streams_.empty() && output_rate != output_rate_) {
      RTC_LOG(LS_ERROR) << "audioOutputStreamImpl::init refused, " << streams_.size()
                        << " streams hold " << output_rate_ << " Hz";
      return -1;
    }
  }
  // Stored before the engine steps, because SetUpPlayoutChannel_w picks the file format from
  // output_rate_ and the engine may ask PcmChannels once the file plays. The values stay when a
  // later step fails.
  output_rate_ = output_rate;
  output_channels_ = output_channels;
  publish_recorder_enabled_ = publish_recorder_enabled;
  rtc::Thread* worker = voice_engine_access_->WorkerThread();
  // voice_engine_ is still null here, so init can be tried again without a close.
  if (!worker) {
    RTC_LOG(LS_ERROR) << " instream failed to create VoiceEngine!";
    return -4;
  }
  const int result = worker->Invoke<int>(RTC_FROM_HERE, [this] { return SetUpPlayoutChannel_w(); });
  if (result == 0) {
    // The logged ref is the last handle given out, not the number of live streams: after three
    // creates and two frees it is still 3.
    int32_t handles;
    {
      rtc::PriorityInheritingMutexLock hold(&lock_);
      handles = handle_counter_;
    }
    RTC_LOG(LS_INFO) << " audioInputStreamImpl::start succ ref:" << handles
                     << " sampleRate:" << output_rate << " channels:" << output_channels;
  }
  return result;
}

// Runs on the worker thread, as the suffix of the names passed to Invoke marks. It returns at the
// first step that fails and undoes nothing itself; TearDownPlayoutChannel_w, run by close, tests
// each member and releases what was obtained.
int audioOutputStreamImpl::SetUpPlayoutChannel_w() {
  webrtc::VoiceEngine* voice_engine = voice_engine_access_->VoiceEngine();
  if (!voice_engine) {
    RTC_LOG(LS_ERROR) << " instream failed to create VoiceEngine!";
    RTC_LOG(LS_ERROR) << " instream failed to GetInterface VoEBase!";
    return -4;
  }
  // Marked initialised from here on: what is obtained stays until close.
  voice_engine_ = voice_engine;
  base_ = webrtc::VoEBase::GetInterface(voice_engine);
  if (!base_) {
    RTC_LOG(LS_ERROR) << " instream failed to GetInterface VoEBase!";
    return -4;
  }
  if (base_->Init2(0, 0) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to Init VoEBase!";
    return -5;
  }
  file_ = webrtc::VoEFile::GetInterface(voice_engine);
  if (!file_) {
    RTC_LOG(LS_ERROR) << " instream failed to GetInterface VoEFile!";
    return -6;
  }
  playout_channel_ = base_->CreateChannel();
  // -1 doubles as the mark for no channel, so after this failure the teardown skips its channel
  // calls and just releases the interfaces.
  if (playout_channel_ == -1) {
    RTC_LOG(LS_ERROR) << " instream failed to create channel VoEFile!";
    return -7;
  }
  const auto format =
      static_cast<webrtc::FileFormats>(audioRawDataRecorder::PcmFileFormat(output_rate_));
  // Attached before StartPlayout, so the channel has its source from the first frame it plays. The
  // engine gets `this` as the stream to read, and Read must be ready to run from here on.
  if (file_->StartPlayingFileLocally(playout_channel_, this, format, 1.0f, 0, 0) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to StartPlayingFileLocally VoEFile!";
    return -8;
  }
  if (base_->StartPlayout(playout_channel_) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to StartPlayout VoEFile!";
    return -9;
  }
  return 0;
}

void audioOutputStreamImpl::close() {
  RTC_LOG(LS_INFO) << " audioOutputStreamImpl::close begin ";
  rtc::MutexLock ordered(&recorder_mutex_);
  // Makes a second close, or one without an init, do nothing. A partly failed init counts as
  // initialised and is cleaned up.
  if (!initialised()) return;
  rtc::Thread* worker = voice_engine_access_->WorkerThread();
  if (worker) {
    // Invoke waits for the teardown, so the channel is gone when close returns. lock_ is not held,
    // which lets a Read in progress finish.
    worker->Invoke<void>(RTC_FROM_HERE, [this] { TearDownPlayoutChannel_w(); });
  } else {
    // The worker thread went with the provider, and the engine with it.
    RTC_LOG(LS_WARNING) << " audioOutputStreamImpl::close without a worker thread";
    // Dropped without Release, since the engine behind them no longer exists. Clearing
    // voice_engine_ lets init run again.
    file_ = nullptr;
    base_ = nullptr;
    voice_engine_ = nullptr;
  }
  RTC_LOG(LS_INFO) << " audioOutputStreamImpl::close succ";
}

// Undoes the set-up in reverse: playout stops before its source is taken away, and the channel
// goes after both. The interfaces are released last because the calls above go through them.
// voice_engine_ is cleared at the very end, as it is what initialised() tests.
void audioOutputStreamImpl::TearDownPlayoutChannel_w() {
  if (base_ && playout_channel_ != -1) base_->StopPlayout(playout_channel_);
  if (file_ && playout_channel_ != -1) file_->StopPlayingFileLocally(playout_channel_);
  if (base_ && playout_channel_ != -1) base_->DeleteChannel(playout_channel_);
  if (file_) file_->Release();
  if (base_) base_->Release();
  file_ = nullptr;
  base_ = nullptr;
  playout_channel_ = -1;
  voice_engine_ = nullptr;
}

// Works in three steps: reserve a place and a handle under lock_, build the stream without it,
// then insert the finished stream under it again.
int audioOutputStreamImpl::createStream(int32_t sample_rate, int32_t channels,
                                        int32_t sample_type) {
  if (sample_rate == 0 || channels == 0) return -1;
  // Copied once, so the format check and the stream's init work with the same values even if
  // another thread runs init meanwhile.
  const int32_t output_rate = output_rate_;
  const int32_t output_channels = output_channels_;
  if (output_rate == 0) {
    RTC_LOG(LS_ERROR) << " audioOutputStreamImpl::createStream before any init: no output layout";
    return -1;
  }
  if (!IsConvertibleStreamFormat(sample_rate, channels, output_rate, output_channels)) {
    RTC_LOG(LS_ERROR) << " audioOutputStreamImpl::createStream refused, samplerate: "
                      << sample_rate << ", ch: " << channels;
    return -1;
  }
  int32_t handle;
  {
    rtc::PriorityInheritingMutexLock hold(&lock_);
    // Streams still being built count too: with 16 in the table and one in the making, the next
    // caller gets -2 rather than becoming the 18th.
    if (streams_.size() + streams_being_made_ >= kMaxStreams) return -2;
    handle_counter_ = handle_counter_ < -1 ? 1 : handle_counter_ + 1;
    handle = handle_counter_;
    ++streams_being_made_;
  }
  RTC_LOG(LS_INFO) << " audioOutputStreamImpl::createStream, samplerate: " << sample_rate
                   << ", ch: " << channels << ", _sampleRate: " << output_rate
                   << ", channels_: " << output_channels;
  // Made outside lock_: the pump does not wait behind its allocation.
  auto stream = std::make_shared<audioStreamObj>(handle);
  // Initialised before Insert, so neither the pump nor a push can find a stream that is half set
  // up.
  stream->init(sample_rate, channels, sample_type, output_rate, output_channels);
  size_t count;
  {
    rtc::PriorityInheritingMutexLock hold(&lock_);
    // The reservation is given back in the same hold that inserts the stream, so no other caller
    // sees the place as free in between.
    --streams_being_made_;
    Insert(handle, std::move(stream));
    count = streams_.size();
  }
  RTC_LOG(LS_INFO) << " audioOutputStreamImpl::create stream count:" << count
                   << " handle:" << handle;
  ReconcilePublishRecorder();
  return handle;
}

int audioOutputStreamImpl::freeStream(int32_t handle) {
  // Lives outside the locked scopes, so if this is the last reference the stream is deleted after
  // lock_ is released and the pump does not wait for it.
  std::shared_ptr<audioStreamObj> removed;
  // An observer may free a stream from inside its callback. The pump's thread then already holds
  // observer_mutex_ and would wait for itself if it took it again. Other threads take it here, and
  // so wait until the running callbacks are over.
  if (InObserverCall()) {
    // Does nothing at run time; it tells the thread-safety analysis that the mutex is held on this
    // path.
    PumpHoldsObserverMutex();
    removed = FreeStreamLocked(handle);
  } else {
    rtc::MutexLock calls(&observer_mutex_);
    removed = FreeStreamLocked(handle);
  }
  if (!removed) return -1;
  RTC_LOG(LS_INFO) << " audioInputStreamImpl::freeStream  handle:" << handle;
  ReconcilePublishRecorder();
  return 0;
}

std::shared_ptr<audioStreamObj> audioOutputStreamImpl::FreeStreamLocked(int32_t handle) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  std::shared_ptr<audioStreamObj> removed = Remove(handle);
  // The stream removed may have been the last one with an observer.
  if (removed) CountObservers();
  return removed;
}

// Outside lock_: the recorder blocks on the worker thread, and the pump must
// not wait behind it.
void audioOutputStreamImpl::ReconcilePublishRecorder() {
  rtc::MutexLock ordered(&recorder_mutex_);
  bool any;
  {
    rtc::PriorityInheritingMutexLock hold(&lock_);
    any = !streams_.empty();
  }
  // Decided from the table as it is now, not from what the caller did. When a create and a free
  // race, whichever comes second through recorder_mutex_ sees the changes of both and leaves the
  // recorder right.
  const bool wanted = any && publish_recorder_enabled_;
  if (wanted && !recorder_.Started()) {
    recorder_.Start(output_rate_, output_channels_);
  } else if (!wanted && recorder_.Started()) {
    recorder_.Stop();
  }
}

// The pointer is good only while lock_ is held, since a free on another thread may drop the
// table's reference afterwards.
audioStreamObj* audioOutputStreamImpl::Find(int32_t handle) {
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second.get();
}

// The reference is copied under the mutex, so it is taken before Remove can erase the entry.
std::shared_ptr<audioStreamObj> audioOutputStreamImpl::Share(int32_t handle) {
  rtc::MutexLock hold(&push_table_mutex_);
  auto it = push_table_.find(handle);
  return it == push_table_.end() ? nullptr : it->second;
}

void audioOutputStreamImpl::Insert(int32_t handle, std::shared_ptr<audioStreamObj> stream) {
  rtc::MutexLock hold(&push_table_mutex_);
  // Copied here because the next line moves the pointer away.
  push_table_[handle] = stream;
  streams_[handle] = std::move(stream);
}

std::shared_ptr<audioStreamObj> audioOutputStreamImpl::Remove(int32_t handle) {
  auto it = streams_.find(handle);
  if (it == streams_.end()) return nullptr;
  // Taken out before the erase, so erasing the entry does not delete the stream under lock_.
  std::shared_ptr<audioStreamObj> removed = std::move(it->second);
  streams_.erase(it);
  rtc::MutexLock hold(&push_table_mutex_);
  push_table_.erase(handle);
  return removed;
}

// Keeps whether there is an observer, not how many. Read tests the flag without a lock and skips
// the whole observer pass, and its mutex, when it is false.
void audioOutputStreamImpl::CountObservers() {
  bool any = false;
  for (auto& entry : streams_) any = any || entry.second->data_request_observer;
  observers_installed_ = any;
}

int audioOutputStreamImpl::PushStreamData(int32_t handle, const void* bytes, size_t length) {
  const std::shared_ptr<audioStreamObj> stream = Share(handle);
  if (!stream) return -1;
  // The raw bytes go to the stream only: writing them to the publish FIFO
  // as well would publish them twice, once unconverted.
  return stream->pushData(bytes, length);
}

int audioOutputStreamImpl::pushRawStreamData(int32_t handle, const void* bytes, size_t length,
                                             int32_t sample_rate, int32_t channels) {
  if (sample_rate == 0 || channels == 0) {
    RTC_LOG(LS_ERROR) << "audioOutputStreamImpl::pushRawStreamData, sampleRate :" << sample_rate
                      << ", ch: " << channels << ", objHandle: " << handle;
    return -1;
  }
  const std::shared_ptr<audioStreamObj> stream = Share(handle);
  if (!stream) {
    RTC_LOG(LS_ERROR) << "audioOutputStreamImpl::pushRawStreamData, objhandle not found!, objHandle = "
                      << handle;
    return -1;
  }
  return stream->pushRawDataWithFormat(bytes, length, sample_rate, channels);
}

int audioOutputStreamImpl::ClearAudioCache(int32_t handle) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // lock_ keeps Read away from the stream while it is cleared.
  stream->Clear();
  return 0;
}

int audioOutputStreamImpl::SetStreamVolScal(int32_t handle, int32_t scale) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // A scale of 150 stores 100 in all three. Setting the publish scale to 30 afterwards leaves the
  // overall and playout scales at 100, so GetStreamVolScal still answers 100. Read multiplies by
  // the publish and playout scales, not by the overall one.
  stream->overall_scale = stream->publish_scale = stream->playout_scale = ClampScale(scale);
  return 0;
}

int audioOutputStreamImpl::GetStreamVolScal(int32_t handle) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  return stream ? stream->overall_scale.load() : -1;
}

int audioOutputStreamImpl::SetStreamPublishVolScal(int32_t handle, int32_t scale) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // Read holds lock_ for its whole frame, so a new scale starts with a frame and does not change
  // in the middle of one.
  stream->publish_scale = ClampScale(scale);
  return 0;
}

int audioOutputStreamImpl::GetStreamPublishVolScal(int32_t handle) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  return stream ? stream->publish_scale : -1;
}

int audioOutputStreamImpl::SetStreamPlayoutVolScal(int32_t handle, int32_t scale) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  stream->playout_scale = ClampScale(scale);
  return 0;
}

int audioOutputStreamImpl::GetStreamPlayoutVolScal(int32_t handle) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  return stream ? stream->playout_scale : -1;
}

int audioOutputStreamImpl::SetAudioStreamState(int32_t handle, bool publish) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // An unpublished stream is still read every frame, so its buffer keeps draining and publishing
  // resumes with current audio.
  stream->publish = publish;
  return 0;
}

int audioOutputStreamImpl::SetAudioStreamPlayoutState(int32_t handle, bool playout) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // Independent of publish: a stream can be sent without being heard here, or the reverse.
  stream->playout = playout;
  return 0;
}

int audioOutputStreamImpl::SetStreamIsMedia(int32_t handle, bool media) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // From the next frame on, the stream's published share goes to the other of the two publish
  // mixes.
  stream->media = media;
  return 0;
}

int audioOutputStreamImpl::UpdateAudioStreamConfig(int32_t handle, int32_t kind,
                                                   AudioStreamDataRequestObserver* observer) {
  // The same split as in freeStream: an observer may change its own registration from inside the
  // callback.
  if (InObserverCall()) {
    PumpHoldsObserverMutex();
    return UpdateAudioStreamConfigLocked(handle, kind, observer);
  }
  rtc::MutexLock calls(&observer_mutex_);
  return UpdateAudioStreamConfigLocked(handle, kind, observer);
}

int audioOutputStreamImpl::UpdateAudioStreamConfigLocked(int32_t handle, int32_t kind,
                                                         AudioStreamDataRequestObserver* observer) {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  audioStreamObj* stream = Find(handle);
  if (!stream) return -1;
  // Null takes the observer away. Other kinds change nothing and still answer 0 for a known
  // handle.
  if (kind == 1) stream->data_request_observer = observer;
  CountObservers();
  return 0;
}

int audioOutputStreamImpl::setMixedWithMic(bool mixed) {
  if (!publish_recorder_enabled_) return -1;
  rtc::Thread* worker = voice_engine_access_->WorkerThread();
  // The recorder's base is looked up inside the task, on the same thread that uses it. The setting
  // is not remembered here: a call that finds no mixer answers -1 and leaves nothing to apply
  // later.
  const int result = worker ? worker->Invoke<int>(RTC_FROM_HERE, [this, mixed] {
    webrtc::VoEBase* base = recorder_.base();
    webrtc::TransmitMixer* mixer = base ? base->transmit_mixer() : nullptr;
    if (!mixer) return -1;
    mixer->SetMixWithMicrophone(mixed);
    return 0;
  }) : -1;
  if (result != 0) RTC_LOG(LS_ERROR) << "webrtc::voe::TransmitMixer is null";
  return result;
}

int audioOutputStreamImpl::limiter_gain() {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  return limiter_gain_;
}

size_t audioOutputStreamImpl::stream_count() {
  rtc::PriorityInheritingMutexLock hold(&lock_);
  return streams_.size();
}

// Collects the observers under lock_ and calls them after releasing it. observer_mutex_ is held
// throughout, so no other thread can take an observer away between the two steps. An observer
// installed on two short streams is called twice.
void audioOutputStreamImpl::CallDataRequestObservers(size_t frame_bytes) {
  rtc::MutexLock calls(&observer_mutex_);
  AudioStreamDataRequestObserver* asked[kMaxStreams];
  size_t count = 0;
  {
    rtc::PriorityInheritingMutexLock hold(&lock_);
    for (auto& entry : streams_) {
      audioStreamObj* stream = entry.second.get();
      // With a frame of 960 bytes, a stream holding 500 is asked for more and one holding exactly
      // 960 is not.
      if (stream->data_request_observer && stream->length() < frame_bytes && count < kMaxStreams)
        asked[count++] = stream->data_request_observer;
    }
  }
  // Without lock_: an observer pushes, which takes lock_ and its stream's
  // push lock, which another pusher may hold while it waits for lock_.
  observer_thread_ = std::this_thread::get_id();
  for (size_t i = 0; i < count; ++i) asked[i]->OnAudioStreamDataRequest();
  // A default id matches no running thread, so InObserverCall is false again everywhere.
  observer_thread_ = std::thread::id();
}

void audioOutputStreamImpl::WritePublishFrames(const int16_t* capture, const int16_t* media,
                                               size_t frame_bytes) {
  if (!publish_recorder_enabled_) return;
  // Both FIFOs are given the same number of bytes for each frame, silence included, which keeps
  // capture and media in step.
  recorder_.Dump(capture, frame_bytes);
  recorder_.fifo()->WriteBuffer(capture, static_cast<int32_t>(frame_bytes));
  recorder_.media_fifo()->WriteBuffer(media, static_cast<int32_t>(frame_bytes));
}

// One gain for both mixes: it drops as far as a sample needs and climbs
// back by 3/128 per sample.
void audioOutputStreamImpl::LimitInto(const int32_t* mix, int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int64_t a = mix[i];
    // The gain counts in 128ths, so 128 leaves a sample as it is. The product is formed in 64 bits
    // and cannot overflow.
    int64_t y = (a * limiter_gain_) >> 7;
    if (y < -32768 || y > 32767) {
      int32_t g = limiter_gain_ - 1;
      // Searches downwards for the largest gain that fits. For a sum of 40000 at gain 128, 105
      // still gives 32812, while 104 gives 32500 and is taken.
      for (; g >= 1; --g) {
        y = (a * g) >> 7;
        if (y >= -32767 && y <= 32766) break;
      }
      // Seventeen streams at -32768 sum to -557056, which a gain of 7 brings to -30464, so the
      // search ends well above 1 for real mixes.
      if (g >= 1) {
        limiter_gain_ = g;
      } else {
        // Beyond what 17 streams can sum; saturated rather than wrapped.
        y = std::max<int64_t>(-32768, std::min<int64_t>(32767, a >> 7));
      }
    }
    // Climbs after the sample is computed, the peak itself included: from 104 the next sample uses
    // 107, and 128 is reached after eight steps. The slow return avoids a jump in volume.
    if (limiter_gain_ < 128) limiter_gain_ = std::min(limiter_gain_ + 3, 128);
    out[i] = static_cast<int16_t>(y);
  }
}

void audioOutputStreamImpl::LogProgress(size_t length) {
  const int64_t now = rtc::SystemTimeMillis();
  // Zero means no call yet. The first call just starts the clock; after that a line appears at
  // most every five seconds.
  if (last_progress_log_ms_ == 0) {
    last_progress_log_ms_ = now;
  } else if (now - last_progress_log_ms_ >= 5000) {
    RTC_LOG(LS_INFO) << "SendDataToRingBuffer:" << length;
    last_progress_log_ms_ = now;
  }
}

int audioOutputStreamImpl::Read(void* buffer, size_t length) {
  RTC_LOG(LS_VERBOSE) << "audioOutputStreamImpl::Read";
  int16_t* dest = static_cast<int16_t*>(buffer);
  // The pump's frames hold 960 samples; a larger read gets zeros past them.
  const size_t frame_bytes = std::min(length, kMaxFrameSamples * 2) & ~size_t{1};
  // A read of 3840 bytes mixes 1920 and leaves 1920 zeros; an odd read of 961 mixes 960 and zeroes
  // the last byte.
  const size_t samples = frame_bytes / 2;
  if (length > frame_bytes) memset(static_cast<uint8_t*>(buffer) + frame_bytes, 0, length - frame_bytes);
  // Comes before lock_ is taken, so what an observer pushes from its callback can still go into
  // this very frame.
  if (observers_installed_) CallDataRequestObservers(frame_bytes);
  rtc::PriorityInheritingMutexLock hold(&lock_);
  if (length > kMaxFrameSamples * 2 && !oversized_read_logged_) {
    oversized_read_logged_ = true;
    RTC_LOG(LS_WARNING) << "audioOutputStreamImpl::Read of " << length
                        << " bytes: zeros past 960 samples";
  }
  // Silence is answered as full-length data, because the engine plays this object as a file and a
  // short read would look like its end. Nothing is written to the publish FIFOs here.
  if (streams_.empty()) {
    memset(buffer, 0, frame_bytes);
    return static_cast<int>(length);
  }
  // A single stream needs no sum, so it is read straight into the caller's buffer and the limiter
  // is left out; limiter_gain_ keeps its value until streams are mixed again.
  if (streams_.size() == 1) {
    audioStreamObj* stream = streams_.begin()->second.get();
    stream->ReadPumpFrame(dest, frame_bytes);
    // Measured after the frame was taken, so it covers what still waits behind it. Media and
    // unpublished streams report 0.
    recorder_.SetUpstreamQueuedMs(stream->publish && !stream->media ? stream->HeldMs() : 0);
    // One of the two frames carries the stream and the other is filled with zeros, as
    // WritePublishFrames writes both. For a media stream, media_frame_ holds the samples and
    // scratch_frame_ the silence.
    int16_t* published = stream->media ? media_frame_ : scratch_frame_;
    int16_t* silent = stream->media ? scratch_frame_ : media_frame_;
    for (size_t i = 0; i < samples; ++i)
      published[i] = stream->publish ? ScaleByVolume(dest[i], stream->publish_scale) : 0;
    std::fill(silent, silent + samples, 0);
    WritePublishFrames(scratch_frame_, media_frame_, frame_bytes);
    LogProgress(frame_bytes);
    // dest is scaled in place only now, after the publish copy was made from it. Done earlier, a
    // playout scale of 50 would halve the published audio too.
    if (stream->playout) {
      for (size_t i = 0; i < samples; ++i) dest[i] = ScaleByVolume(dest[i], stream->playout_scale);
    } else {
      memset(dest, 0, frame_bytes);
    }
    return static_cast<int>(length);
  }
  // The sums are 32-bit: 17 full-scale samples reach 557056, far beyond 16 bits but well within
  // 32.
  std::fill(playout_mix_, playout_mix_ + samples, 0);
  std::fill(publish_mix_, publish_mix_ + samples, 0);
  std::fill(media_mix_, media_mix_ + samples, 0);
  // The largest backlog counts, not the total, since the streams drain side by side: 20 ms and 50
  // ms held give 50.
  int published_held_ms = 0;
  for (auto& entry : streams_) {
    audioStreamObj* stream = entry.second.get();
    // Every stream is read, even one neither played nor published, so all of them advance by one
    // frame together.
    stream->ReadPumpFrame(scratch_frame_, frame_bytes);
    if (stream->publish && !stream->media)
      published_held_ms = std::max(published_held_ms, stream->HeldMs());
    int32_t* published = stream->media ? media_mix_ : publish_mix_;
    for (size_t i = 0; i < samples; ++i) {
      if (stream->playout) playout_mix_[i] += ScaleByVolume(scratch_frame_[i], stream->playout_scale);
      if (stream->publish) published[i] += ScaleByVolume(scratch_frame_[i], stream->publish_scale);
    }
  }
  recorder_.SetUpstreamQueuedMs(published_held_ms);
  // scratch_frame_ held the last stream's samples, which are in the sums by now, so it is free to
  // take the publish mix. limiter_gain_ carries on from one mix to the next, so this order decides
  // the gain each starts with.
  LimitInto(publish_mix_, scratch_frame_, samples);
  LimitInto(media_mix_, media_frame_, samples);
  WritePublishFrames(scratch_frame_, media_frame_, frame_bytes);
  LimitInto(playout_mix_, dest, samples);
  LogProgress(frame_bytes);
  return static_cast<int>(length);
}
