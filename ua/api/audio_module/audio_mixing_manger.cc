/*
 * Maps each sound id to a file path and an accompaniment, and turns calls made by id into calls on
 * that accompaniment. Preload only records the path, Play starts the accompaniment with it, and
 * RemoveStream stops it and drops the entry. The remaining calls look the id up first and answer
 * -1 when it has no entry. Volume reads, and the playout volume's write, go to the shared stream
 * object under the accompaniment's stream handle. That object is set up in the constructor and
 * closed last in the destructor.
 */
#include "ua/api/audio_module/audio_mixing_manger.h"

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"

#define MGR_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "AudioMixingManger")

AudioMixingManger::AudioMixingManger(std::shared_ptr<audioOutputStreamImpl> streams,
                                     SDKEventListener* listener,
                                     AudioFileDecoderFactory make_decoder)
    : streams_(std::move(streams)),
      listener_(listener),
      make_decoder_(std::move(make_decoder)),
      worker_(rtc::Thread::CreateWithSocketServer()) {
  // The thread must be running before a playing id is removed, because RemoveStream blocks in
  // Invoke until the worker has run the stop.
  worker_->Start();
  // The layout used by modes not listed below: mode 1, for example, gives 16000 Hz mono, while 17
  // gives 48000 Hz with two channels.
  int32_t rate = 16000, channels = 1;
  switch (webrtc::KivGlobalConfig::GetEngineMode()) {
    case 16:
      rate = 48000;
      break;
    case 17:
      rate = 48000;
      channels = 2;
      break;
    default:
      break;
  }
  // The result is only logged. A failed init does not stop the construction, so ids can still be
  // preloaded afterwards.
  const int result = streams_->init(rate, channels, true);
  MGR_LOG(LS_INFO) << "AudioMixingManger: stream object init, samplerate: " << rate
                   << ", ch: " << channels << ", ret: " << result;
}

// The order matters. The accompaniments were given raw pointers to the worker and the stream
// object, so they go first, while both still exist; the streams are closed once no worker is left
// to use them. Entries dropped here get no removed record from this class, unlike those that go
// through RemoveStream.
AudioMixingManger::~AudioMixingManger() {
  entries_.clear();
  worker_->Stop();
  worker_.reset();
  streams_->close();
}

int32_t AudioMixingManger::Preload(int32_t sound_id, const std::string& path) {
  auto found = entries_.find(sound_id);
  if (found != entries_.end()) {
    if (sound_id != -1) {
      MGR_LOG(LS_ERROR) << "sound id has been used, change a new one.";
      return -1;
    }
    MGR_LOG(LS_INFO) << "replace new filename for sound id -1.";
    // Only the path changes. The accompaniment and the playing flag stay, and the new file is
    // opened by the next Play.
    found->second.path = path;
    return 0;
  }
  // Handed to the decoder all the same, whose open fails.
  if (path.find("http:") != std::string::npos || path.find("https:") != std::string::npos) {
    MGR_LOG(LS_INFO) << "The fileUrl is from network!";
  }
  // Nothing is opened yet, so a path that cannot be read still preloads with 0 and fails in Play.
  Entry entry;
  entry.path = path;
  entry.accompaniment = std::make_unique<Accompaniment>(streams_.get(), worker_.get(), listener_,
                                                        sound_id, true, make_decoder_);
  entries_.emplace(sound_id, std::move(entry));
  return 0;
}

int32_t AudioMixingManger::Play(int32_t sound_id, bool local_play, bool replace_microphone,
                                int32_t cycles) {
  auto found = entries_.find(sound_id);
  if (found == entries_.end()) {
    MGR_LOG(LS_INFO) << "please preupload file first";
    return -1;
  }
  Entry& entry = found->second;
  MGR_LOG(LS_INFO) << "add audio input stream " << entry.path;
  if (entry.accompaniment->StartAudioMixing(entry.path, local_play, replace_microphone, cycles) <
      0) {
    MGR_LOG(LS_ERROR) << " start audio mixing error";
    return -1;
  }
  // Set after a successful start and cleared only by RemoveStream, so it tells that the id was
  // started, not that sound is coming out now.
  entry.playing = true;
  return 0;
}

int32_t AudioMixingManger::RemoveStream(int32_t sound_id) {
  MGR_LOG(LS_INFO) << "AudioMixingManger::RemoveStream: soudeid: " << sound_id;
  auto found = entries_.find(sound_id);
  if (found == entries_.end()) {
    MGR_LOG(LS_INFO) << "sound id does not exist";
    return -1;
  }
  Entry& entry = found->second;
  if (entry.playing) {
    MGR_LOG(LS_INFO) << "RemoveStream: StopAudioMixing!";
    Accompaniment* accompaniment = entry.accompaniment.get();
    // Invoke waits for the worker, so the stop has finished before the entry, and the
    // accompaniment behind the raw pointer, is erased below.
    worker_->Invoke<int32_t>(RTC_FROM_HERE_WITH_FUNCTION("StopAudioMixing"),
                             [accompaniment] { return accompaniment->StopAudioMixingInternal(); });
    entry.playing = false;
    // Reported on the caller's thread, after the stop and while the entry still holds the path. An
    // id that was preloaded but not started is removed without a record.
    if (listener_) {
      AudioPlayingState state;
      state.state = kAudioPlayingRemoved;
      state.file_path = entry.path;
      state.sound_id = sound_id;
      listener_->OnAudioPlayingStateChanged(state);
    }
  }
  // Destroys the accompaniment; entry and pointers taken from Lookup are invalid from here on.
  entries_.erase(found);
  return 0;
}

bool AudioMixingManger::Find(int32_t sound_id) const { return entries_.count(sound_id) != 0; }

std::string AudioMixingManger::GetFilePath(int32_t sound_id) const {
  auto found = entries_.find(sound_id);
  if (found == entries_.end()) {
    MGR_LOG(LS_INFO) << "sound_id is not exisit";
    return std::string();
  }
  return found->second.path;
}

// The map keeps ownership, so the pointer is good only until the id is removed.
Accompaniment* AudioMixingManger::Lookup(int32_t sound_id) {
  auto found = entries_.find(sound_id);
  if (found == entries_.end()) {
    MGR_LOG(LS_ERROR) << "sound_id is not exisit";
    return nullptr;
  }
  return found->second.accompaniment.get();
}

// Before the first start this answers -1, yet the accompaniment keeps the volume and applies it
// when Play starts the stream.
int32_t AudioMixingManger::SetPublishVolume(int32_t sound_id, int32_t volume) {
  Accompaniment* accompaniment = Lookup(sound_id);
  return accompaniment ? accompaniment->SetAudioMixingPublishVolume(volume) : -1;
}

int32_t AudioMixingManger::GetPublishVolume(int32_t sound_id) {
  Accompaniment* accompaniment = Lookup(sound_id);
  if (!accompaniment) return -1;
  return streams_->GetStreamPublishVolScal(static_cast<int32_t>(accompaniment->stream_handle()));
}

int32_t AudioMixingManger::SetPlayoutVolume(int32_t sound_id, int32_t volume) {
  Accompaniment* accompaniment = Lookup(sound_id);
  if (!accompaniment) return -1;
  // Stored before the stream is tried, because without a started stream the call below fails. A 60
  // set before Play returns -1 and is still in force after it.
  accompaniment->StorePlayoutVolume(volume);
  return streams_->SetStreamPlayoutVolScal(static_cast<int32_t>(accompaniment->stream_handle()),
                                           volume);
}

int32_t AudioMixingManger::GetPlayoutVolume(int32_t sound_id) {
  Accompaniment* accompaniment = Lookup(sound_id);
  if (!accompaniment) return -1;
  return streams_->GetStreamPlayoutVolScal(static_cast<int32_t>(accompaniment->stream_handle()));
}

// Also works before Play: the file then starts held, and is not read until Resume.
int32_t AudioMixingManger::Pause(int32_t sound_id) {
  Accompaniment* accompaniment = Lookup(sound_id);
  return accompaniment ? accompaniment->PauseAudioMixing() : -1;
}

int32_t AudioMixingManger::Resume(int32_t sound_id) {
  Accompaniment* accompaniment = Lookup(sound_id);
  return accompaniment ? accompaniment->ResumeAudioMixing() : -1;
}

// The value is narrowed to 32 bits; -1 stands for an unknown id.
int32_t AudioMixingManger::GetDuration(int32_t sound_id) {
  Accompaniment* accompaniment = Lookup(sound_id);
  return accompaniment ? static_cast<int32_t>(accompaniment->GetAudioMixingDuration()) : -1;
}

int32_t AudioMixingManger::GetCurrentPosition(int32_t sound_id) {
  Accompaniment* accompaniment = Lookup(sound_id);
  return accompaniment ? static_cast<int32_t>(accompaniment->GetAudioMixingCurrentPosition()) : -1;
}

int32_t AudioMixingManger::SetPosition(int32_t sound_id, int32_t position) {
  Accompaniment* accompaniment = Lookup(sound_id);
  return accompaniment ? accompaniment->SetAudioMixingPosition(position) : -1;
}
