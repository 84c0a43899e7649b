#include "ua/api/sdk_impl/sdk_media_io.h"

#include <string.h>

#include <algorithm>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_log.h"

namespace {

bool KnownSampleRate(int rate) {
  static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
  return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

}  // namespace

int MediaInputStreamManager::AddAudioStream(const AudioStreamConfig& config) {
  if ((config.channels != 1 && config.channels != 2) || !KnownSampleRate(config.sample_rate)) {
    SDK_LOG_CLASS(LS_ERROR, "MediaInputStreamManager")
        << "AddAudioStream invalid format, channels: " << config.channels
        << ", sample rate: " << config.sample_rate;
    return -1;
  }
  rtc::MutexLock hold(&mutex_);
  const int handle = next_handle_++;
  streams_[handle].config = config;
  return handle;
}

int MediaInputStreamManager::RemoveAudioStream(int handle) {
  rtc::MutexLock hold(&mutex_);
  return streams_.erase(handle) ? 0 : -1;
}

int MediaInputStreamManager::PushAudioStreamData(int handle, unsigned length, const void* data) {
  if (!data || length == 0) return -1;
  rtc::MutexLock hold(&mutex_);
  auto it = streams_.find(handle);
  if (it == streams_.end()) return -1;
  Stream& stream = it->second;
  // One second of audio at most waits for the mixer.
  const size_t limit = static_cast<size_t>(stream.config.sample_rate) * stream.config.channels * 2;
  if (stream.bytes.size() + length > limit) return SDK_RESULT_STREAM_BUFFER_FULL;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  stream.bytes.insert(stream.bytes.end(), bytes, bytes + length);
  return 0;
}

int MediaInputStreamManager::SetAudioStreamVolume(int handle, int volume) {
  rtc::MutexLock hold(&mutex_);
  auto it = streams_.find(handle);
  if (it == streams_.end()) return -1;
  it->second.volume = std::min(100, std::max(0, volume));
  return 0;
}

int MediaInputStreamManager::SetAudioStreamPlayoutState(int handle, bool playout) {
  rtc::MutexLock hold(&mutex_);
  auto it = streams_.find(handle);
  if (it == streams_.end()) return -1;
  it->second.playout = playout;
  return 0;
}

size_t MediaInputStreamManager::ReadAudioStreamData(int handle, void* out, size_t capacity) {
  rtc::MutexLock hold(&mutex_);
  auto it = streams_.find(handle);
  if (it == streams_.end()) return 0;
  std::deque<uint8_t>& bytes = it->second.bytes;
  const size_t count = std::min(capacity, bytes.size());
  std::copy(bytes.begin(), bytes.begin() + count, static_cast<uint8_t*>(out));
  bytes.erase(bytes.begin(), bytes.begin() + count);
  return count;
}

VideoDataInputProxy* SdkMediaIo::AddOrReplaceVideoInput(int source_type, int32_t adapt_mode) {
  std::shared_ptr<VideoDataInputProxy> input =
      DeviceManager::GetInstance()->GetSourceManager()->GetOrCreatDataInputProxy(source_type);
  if (!input) return nullptr;
  // No profile limit: frames keep the size the application pushes.
  input->SetTargetResolution(0, 0);
  input->SetExternalInputSource(true, adapt_mode);
  rtc::MutexLock hold(&mutex_);
  video_inputs_[source_type] = input;
  return input.get();
}

void SdkMediaIo::RemoveVideoInput(int source_type) {
  std::shared_ptr<VideoDataInputProxy> input;
  {
    rtc::MutexLock hold(&mutex_);
    auto it = video_inputs_.find(source_type);
    if (it == video_inputs_.end()) return;
    input = std::move(it->second);
    video_inputs_.erase(it);
  }
  input->RemoveAllVideoSink();
  DeviceManager::GetInstance()->GetSourceManager()->RemoveAndDeleteSource(source_type);
}

VideoDataInputProxy* SdkMediaIo::video_input(int source_type) {
  rtc::MutexLock hold(&mutex_);
  auto it = video_inputs_.find(source_type);
  return it == video_inputs_.end() ? nullptr : it->second.get();
}

void SdkMediaIo::SetVideoDataObserver(VideoDataObserver* observer) {
  rtc::MutexLock hold(&mutex_);
  video_data_observer_ = observer;
}

VideoDataObserver* SdkMediaIo::video_data_observer() {
  rtc::MutexLock hold(&mutex_);
  return video_data_observer_;
}

// ---- The SDK core's operations ----

namespace {

int NotAvailableYet(const char* operation) {
  SDK_LOG(LS_ERROR) << operation << "---not available yet: no media stack in this build";
  return -1;
}

}  // namespace

SdkMediaIo* KivSDKInterfaceImpl::media_io() {
  rtc::MutexLock hold(&api_mutex_);
  if (!media_io_) media_io_ = std::make_shared<SdkMediaIo>();
  return media_io_.get();
}

namespace {

// The adapt mode of an input's source for the application's render mode.
int32_t AdaptModeOfRenderMode(int render_mode) {
  switch (render_mode) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    default:
      return 4;
  }
}

}  // namespace

VideoDataInputProxy* KivSDKInterfaceImpl::AddOrReplaceVideoInputSource(int source_type,
                                                                       int render_mode) {
  SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource Start type:" << source_type
                   << ", renderMode=" << render_mode;
  if (state() == SDK_STATE_DESTROYED || (source_type != 0 && source_type != 1)) return nullptr;
  VideoDataInputProxy* input =
      media_io()->AddOrReplaceVideoInput(source_type, AdaptModeOfRenderMode(render_mode));
  SDK_LOG(LS_INFO) << "AddOrReplaceVideoInputSource end:" << input;
  return input;
}

int KivSDKInterfaceImpl::RemoveVideoInputSource(int source_type) {
  SDK_LOG(LS_INFO) << "RemoveVideoInputSource---sourceType=" << source_type;
  if (state() == SDK_STATE_DESTROYED) return SDK_RESULT_WRONG_STATE_ERROR;
  media_io()->RemoveVideoInput(source_type);
  return 0;
}

MediaInputStreamManager* KivSDKInterfaceImpl::GetMediaInputStreamInterface() {
  return media_io()->input_streams();
}

int KivSDKInterfaceImpl::RegistVideoDataObserver(VideoDataObserver* observer) {
  media_io()->SetVideoDataObserver(observer);
  return 0;
}

int KivSDKInterfaceImpl::EnableBackGroundPlayout(bool enable) {
  SDK_LOG(LS_INFO) << "EnableBackGroundPlayout---enable=" << enable;
  const int result = NotAvailableYet("EnableBackGroundPlayout");
  SDK_LOG(LS_INFO) << "EnableBackGroundPlayout---ret=" << result;
  return result;
}

int KivSDKInterfaceImpl::AddVideoWatermark(int, const std::string&, const SdkWatermarkConfig&) {
  return NotAvailableYet("AddVideoWatermark");
}

int KivSDKInterfaceImpl::AddVideoWatermark(int, const uint8_t*, int, const SdkWatermarkConfig&) {
  return NotAvailableYet("AddVideoWatermark");
}

int KivSDKInterfaceImpl::ClearVideoWatermark(int) { return NotAvailableYet("ClearVideoWatermark"); }
