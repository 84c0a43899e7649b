// External camera, screen and PCM sources fed from the frame queues, and the
// video watermarks whose images come through the watermark queue.
#include <unistd.h>

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"
#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "webrtc/rtc_base/logging.h"

#define ENGINE_LOG(sev) RTC_LOG_TAG(sev, "LinuxServer", "KivRtcLinuxEngine")

namespace {

// The SDK's video type code of a frame format (0 BGRA, 1 I420, 2 NV21, 3 NV12).
int VideoTypeOfFormat(int format) {
  switch (format) {
    case 0: return 15;
    case 1: return 1;
    case 2: return 13;
    case 3: return 14;
    default: return 0;
  }
}

// The library takes a stride below its row (0 for packed rows) as the row
// width; the input reads the planes with the strides it is given, so it gets
// the ones the frame was checked with.
int32_t RowStride(int32_t stride, int64_t row) {
  return stride < row ? static_cast<int32_t>(row) : stride;
}

void SetCheckedStrides(const KivRTCVideoFrame& frame, ExternalVideoFrame* input) {
  const int64_t width = frame.width;
  const int64_t chroma_width = (width + 1) / 2;
  switch (frame.format) {
    case 0:
      input->stride_y = RowStride(frame.stride_y, 4 * width);
      break;
    case 1:
      input->stride_y = RowStride(frame.stride_y, width);
      input->stride_u = RowStride(frame.stride_u, chroma_width);
      input->stride_v = RowStride(frame.stride_v, chroma_width);
      break;
    default:  // NV21, NV12: one interleaved chroma plane
      input->stride_y = RowStride(frame.stride_y, width);
      input->stride_u = RowStride(frame.stride_u, 2 * chroma_width);
      input->stride_v = frame.stride_v;
      break;
  }
}

}  // namespace

int KivRtcLinuxEngineImpl::SetExternalVideoSource(bool enable, bool use_texture, int source_type,
                                                  int render_mode) {
  ENGINE_LOG(LS_INFO) << "[API]setExternalVideoSource: enable: " << enable
                      << ", useTexture: " << use_texture << ", sourceType: " << source_type
                      << ", renderMode: " << render_mode;
  {
    rtc::MutexLock hold(&_mutex);
    if (source_type == 1) _screen_external_enabled = enable;
    if (source_type == 0) _camera_external_enabled = enable;
  }
  return SetExternalVideoSourceInternal(enable, use_texture, source_type, render_mode);
}

int KivRtcLinuxEngineImpl::SetExternalVideoSourceInternal(bool enable, bool use_texture,
                                                          int source_type, int render_mode) {
  ENGINE_LOG(LS_INFO) << "SetExternalVideoSourceInternal: enable: " << enable
                      << ", useTexture: " << use_texture << ", sourceType: " << source_type
                      << ", renderMode: " << render_mode;
  KivSDKInterfaceImpl* sdk = Sdk();
  int result = 0;
  if (source_type == 0 || source_type == 1) {
    VideoDataInputProxy** input = source_type == 0 ? &_camera_input : &_screen_input;
    std::shared_ptr<MappedShmQueue>* queue = source_type == 0 ? &_camera_queue : &_screen_queue;
    const ShmQueueKind kind = source_type == 0 ? ShmQueueKind::kCamera : ShmQueueKind::kScreen;
    // The SDK core makes and removes inputs on its own threads and waits for
    // them: it is called without the engine mutex. Sources are switched by
    // the carrier's one handler thread, so no other switch runs meanwhile.
    if (enable) {
      VideoDataInputProxy* kept;
      {
        rtc::MutexLock hold(&_mutex);
        kept = *input;
      }
      VideoDataInputProxy* made =
          !kept && sdk ? sdk->AddOrReplaceVideoInputSource(source_type, render_mode) : nullptr;
      if (made) VideoDelivery(source_type).Set(made);
      rtc::MutexLock hold(&_mutex);
      if (made) *input = made;
      // A leave unmapped (and unlinked) the queue but kept the input: the
      // queue is mapped anew, or pushes after a re-join would find none.
      if (*input && !*queue) *queue = MappedShmQueue::MapForReading(kind, getpid());
      result = 0;
    } else {
      {
        rtc::MutexLock hold(&_mutex);
        *input = nullptr;
        ENGINE_LOG(LS_INFO) << "SetExternalVideoSourceInternal: "
                            << _taken_video_frames[source_type] << " frames taken from the "
                            << (source_type == 0 ? "camera" : "screen") << " queue";
        _taken_video_frames[source_type] = 0;
      }
      // The SDK core deletes the input: frames other threads are handing to
      // it are waited for first.
      VideoDelivery(source_type).Clear();
      result = sdk ? sdk->RemoveVideoInputSource(source_type) : -1;
      rtc::MutexLock hold(&_mutex);
      queue->reset();
    }
  }
  ENGINE_LOG(LS_INFO) << "[Result]SetExternalVideoSourceInternal: " << result;
  return result;
}

int KivRtcLinuxEngineImpl::PushExternalVideoFrame(KivRTCVideoFrame* frame, int source_type) {
  RTC_LOG_TAG(LS_VERBOSE, "LinuxServer", "KivRtcLinuxEngine")
      << "PushExternalVideoFrame" << " sourceType: " << source_type;
  if (!frame || source_type > 1 || source_type < 0 || frame->format < 0) {
    ENGINE_LOG(LS_ERROR) << "pushExternalVideoFrame invaild param";
    return -1;
  }
  KivSDKInterfaceImpl* sdk = Sdk();
  bool republish = false;
  SdkPublishConfig config;
  const int result = DeliverExternalVideoFrame(*frame, source_type, &republish, &config);
  // Without the engine mutex: the republish waits for the provider thread.
  if (republish && sdk) {
    ENGINE_LOG(LS_INFO) << "[API]PushExternalVideoFrame: Republish due to resolution changed";
    if (sdk->Republish(config) != 0) {
      ENGINE_LOG(LS_ERROR) << "[API]PushExternalVideoFrame: Republish error";
    }
  }
  return result;
}

int KivRtcLinuxEngineImpl::DeliverExternalVideoFrame(const KivRTCVideoFrame& frame,
                                                     int source_type, bool* republish,
                                                     SdkPublishConfig* config) {
  ExternalVideoFrame input_frame;
  input_frame.video_type = VideoTypeOfFormat(frame.format);
  input_frame.data = frame.data;
  input_frame.length = static_cast<int64_t>(frame.data_length);
  input_frame.width = frame.width;
  input_frame.height = frame.height;
  input_frame.rotation = frame.rotation;
  SetCheckedStrides(frame, &input_frame);
  input_frame.timestamp = frame.timestamp;
  input_frame.hand_over = false;
  // The input copies the frame under its own lock; no lock of the engine is
  // held, and the slot keeps the input from being removed meanwhile.
  int result = -1;
  int old_width = 0;
  int old_height = 0;
  const bool delivered = VideoDelivery(source_type).Call([&](VideoDataInputProxy* input) {
    old_width = input->GetWidth();
    old_height = input->GetHeight();
    result = input->DeliverFrame(input_frame, 0);
  });
  if (!delivered) return -1;
  if (source_type == 0) return result;

  if (frame.width != old_width || frame.height != old_height) {
    ENGINE_LOG(LS_INFO) << "[API]PushExternalVideoFrame: input resolution change cur_width "
                        << old_width << ", cur_height: " << old_height
                        << ", new_width: " << frame.width << ", new_height: " << frame.height;
    rtc::MutexLock hold(&_mutex);
    if (_screen_profile == 0 && Published()) {
      *republish = true;
      *config = MakePublishConfig(false);
    }
  }
  return result;
}

int KivRtcLinuxEngineImpl::ConsumeExternalVideoFrame(int source_type) {
  // Only this (the handler) thread reads the queue: the slot stays put until
  // it is committed, and the queue stays mapped while `queue` holds it.
  std::shared_ptr<MappedShmQueue> queue;
  ShmVideoFrame shm_frame;
  {
    rtc::MutexLock hold(&_mutex);
    queue = source_type == 1 ? _screen_queue : _camera_queue;
    if (!queue) return -1;
    const uint8_t* slot = queue->ring().SlotToRead();
    if (!slot) return -1;
    if ((source_type == 1 && !_screen_external_enabled) ||
        (source_type == 0 && !_camera_external_enabled)) {
      return -2;
    }
    // The head is copied once and checked against the slot: the library may
    // rewrite the slot meanwhile, and a lying length must not make us read
    // past it, nor beyond the part of the slot the library has reserved.
    const char* problem = nullptr;
    if (!ReadShmVideoFrameSlot(slot, &shm_frame, &problem, queue->frame_capacity())) {
      if (_refused_video_frames.Refuse()) {
        ENGINE_LOG(LS_ERROR) << "ConsumeExternalVideoFrame dropped a frame: " << problem
                             << " (format " << shm_frame.format << ", " << shm_frame.width
                             << "x" << shm_frame.height << ", strides " << shm_frame.stride_y
                             << "/" << shm_frame.stride_u << "/" << shm_frame.stride_v << ", "
                             << shm_frame.data_length
                             << " bytes); further drops are counted until a frame is taken";
      }
      queue->ring().CommitRead();
      return 0;
    }
    if (const uint32_t refused = _refused_video_frames.End()) {
      ENGINE_LOG(LS_WARNING) << "ConsumeExternalVideoFrame dropped " << refused
                             << " frames before this one";
    }
  }
  KivRTCVideoFrame frame = {};
  frame.format = static_cast<int32_t>(shm_frame.format);
  frame.buffer_type = static_cast<int32_t>(shm_frame.buffer_type);
  frame.data = const_cast<uint8_t*>(shm_frame.data);
  frame.data_length = shm_frame.data_length;
  frame.stride_y = static_cast<int32_t>(shm_frame.stride_y);
  frame.stride_u = static_cast<int32_t>(shm_frame.stride_u);
  frame.stride_v = static_cast<int32_t>(shm_frame.stride_v);
  frame.width = static_cast<int32_t>(shm_frame.width);
  frame.height = static_cast<int32_t>(shm_frame.height);
  frame.rotation = static_cast<int32_t>(shm_frame.rotation);
  frame.timestamp = static_cast<int64_t>(shm_frame.timestamp);
  if (PushExternalVideoFrame(&frame, source_type == 1 ? 1 : 0) == 0) {
    rtc::MutexLock hold(&_mutex);
    ++_taken_video_frames[source_type == 1 ? 1 : 0];
  }
  queue->ring().CommitRead();
  return 0;
}

int KivRtcLinuxEngineImpl::SetExternalAudioSource(bool enable, unsigned sample_rate,
                                                  unsigned channels) {
  ENGINE_LOG(LS_INFO) << "[API]SetExternalAudioSource: enable: " << enable
                      << ", sampleRate: " << sample_rate << ", channelsPerFrame: " << channels;
  // The audio stream is sized by these, and the blocks are cut by the
  // channels: a rate of 0 Hz or no channels is no source.
  if (enable && !IsUsableShmPcmFormat(sample_rate, channels)) {
    ENGINE_LOG(LS_ERROR) << "SetExternalAudioSource refused: " << sample_rate << " Hz, "
                         << channels << " channels";
    return -1;
  }
  rtc::MutexLock switching(&_audio_source_mutex);
  {
    rtc::MutexLock hold(&_mutex);
    _audio_external_enabled = enable;
    _audio_channels = static_cast<int>(channels);
    _audio_sample_rate = static_cast<int>(sample_rate);
  }
  return SetExternalAudioSourceInternal(enable, sample_rate, channels);
}

// The SDK core's stream calls run without the engine's lock; the switch lock
// keeps another switch out meanwhile.
int KivRtcLinuxEngineImpl::SetExternalAudioSourceInternal(bool enable, unsigned sample_rate,
                                                          unsigned channels) {
  ENGINE_LOG(LS_INFO) << "SetExternalAudioSourceInternal: enable: " << enable
                      << ", sampleRate: " << sample_rate << ", channelsPerFrame: " << channels;
  KivSDKInterfaceImpl* sdk = Sdk();
  AudioStream current = CurrentAudioStream();
  int result = -1;
  if (enable && current.streams) {
    // Enabled already: refused, unless a leave unmapped the queue and kept
    // the stream. Then the queue is mapped anew and the enable succeeds, or
    // the library (which maps a fresh queue) would be told -1 and its pushes
    // after a re-join would reach nobody.
    rtc::MutexLock hold(&_mutex);
    if (!_pcm_queue) {
      _pcm_queue = MappedShmQueue::MapForReading(ShmQueueKind::kPcm, getpid());
      if (_pcm_queue) result = 0;
    }
  } else if (enable) {
    MediaInputStreamManager* streams = sdk ? sdk->GetMediaInputStreamInterface() : nullptr;
    int handle = -1;
    if (streams) {
      AudioStreamConfig config;
      config.channels = static_cast<int32_t>(channels);
      config.sample_rate = static_cast<int32_t>(sample_rate);
      config.reserved = 1;
      handle = streams->AddAudioStream(config);
      if (handle >= 1) {
        streams->SetAudioStreamPlayoutState(handle, false);
        streams->SetStreamVolScal(handle, 100);
        result = 0;
      }
    }
    rtc::MutexLock hold(&_mutex);
    _audio_input_manager = streams;
    if (streams) _audio_stream_handle = handle;
    if (!_pcm_queue) _pcm_queue = MappedShmQueue::MapForReading(ShmQueueKind::kPcm, getpid());
  } else if (current.streams) {
    result = current.streams->RemoveAudioStream(current.handle);
    rtc::MutexLock hold(&_mutex);
    if (result == 0) {
      _audio_input_manager = nullptr;
      _audio_stream_handle = -1;
    }
    _pcm_queue.reset();
  }
  ENGINE_LOG(LS_INFO) << "[Result]SetExternalAudioSource: " << result;
  return result;
}

KivRtcLinuxEngineImpl::AudioStream KivRtcLinuxEngineImpl::CurrentAudioStream() {
  rtc::MutexLock hold(&_mutex);
  return AudioStream{_audio_input_manager, _audio_stream_handle, Published()};
}

int KivRtcLinuxEngineImpl::PushToAudioStream(const AudioStream& stream, const void* data,
                                             unsigned length) {
  if (!stream.streams || stream.handle < 0) return -1;
  if (!stream.published) return 0;
  return stream.streams->PushAudioStreamData(stream.handle, length,
                                            static_cast<const int16_t*>(data));
}

int KivRtcLinuxEngineImpl::PushExternalAudioFrame(const void* data, unsigned length,
                                                  uint64_t /*stamp*/) {
  if (!data || length == 0) {
    ENGINE_LOG(LS_ERROR) << "pushExternalAudioFrame invaild param";
    return -1;
  }
  return PushToAudioStream(CurrentAudioStream(), data, length);
}

int KivRtcLinuxEngineImpl::SetExternalAudioVolume(int volume) {
  AudioStream current;
  int applied;
  {
    rtc::MutexLock hold(&_mutex);
    if (!_audio_input_manager || _audio_stream_handle < 0) return -1;
    _external_volume = volume <= 0 ? 0 : (volume > 100 ? 100 : volume);
    applied = _external_volume;
    current = AudioStream{_audio_input_manager, _audio_stream_handle, false};
  }
  return current.streams->SetStreamVolScal(current.handle, applied);
}

int KivRtcLinuxEngineImpl::GetExternalAudioVolume() {
  rtc::MutexLock hold(&_mutex);
  if (!_audio_input_manager || _audio_stream_handle < 0) return -1;
  return _external_volume;
}

int KivRtcLinuxEngineImpl::ConsumeExternalAudioFrame() {
  // As for video: only this thread reads the queue, which `queue` keeps mapped.
  std::shared_ptr<MappedShmQueue> queue;
  ShmPcmFrame block;
  AudioStream stream;
  {
    rtc::MutexLock hold(&_mutex);
    queue = _pcm_queue;
    if (!queue) return -1;
    const uint8_t* slot = queue->ring().SlotToRead();
    if (!slot) return -1;
    if (!_audio_external_enabled) return -2;
    // Copied once and bounded by the slot, as for video, and cut into whole
    // sample frames of the source's channels.
    const char* problem = "more bytes than a slot holds";
    if (!ReadShmPcmFrameSlot(slot, &block) ||
        (problem = ShmPcmBlockProblem(block.data_length,
                                      static_cast<uint32_t>(_audio_channels))) != nullptr) {
      if (_refused_pcm_blocks.Refuse()) {
        ENGINE_LOG(LS_ERROR) << "ConsumeExternalAudioFrame dropped a block: " << problem << " ("
                             << block.data_length << " bytes, " << _audio_channels
                             << " channels); further drops are counted until a block is taken";
      }
      queue->ring().CommitRead();
      return 0;
    }
    if (const uint32_t refused = _refused_pcm_blocks.End()) {
      ENGINE_LOG(LS_WARNING) << "ConsumeExternalAudioFrame dropped " << refused
                             << " blocks before this one";
    }
    stream = AudioStream{_audio_input_manager, _audio_stream_handle, Published()};
  }
  if (!block.data || block.data_length == 0) {
    ENGINE_LOG(LS_ERROR) << "pushExternalAudioFrame invaild param";
    return -1;
  }
  const int result = PushToAudioStream(stream, block.data, block.data_length);
  if (result != 0) return result;
  queue->ring().CommitRead();
  return 0;
}

// ---- Watermarks ----

namespace {

SdkWatermarkConfig MakeWatermarkConfig(const LinuxWatermarkOptions& options) {
  SdkWatermarkConfig config;
  config.visible_in_preview = false;
  config.landscape_x = options.x;
  config.landscape_y = options.y;
  config.landscape_w = options.width;
  config.landscape_h = options.height;
  config.alpha = options.alpha;
  config.normalized = options.normalized;
  return config;
}

}  // namespace

int KivRtcLinuxEngineImpl::AddVideoWatermark(int source_type, const std::string& image_url,
                                             const LinuxWatermarkOptions& options) {
  ENGINE_LOG(LS_INFO) << "AddVideoWatermark" << ", sourceType=" << source_type
                      << ", image_url=" << image_url;
  if (image_url.empty() || source_type > 1 || source_type < 0) {
    ENGINE_LOG(LS_INFO) << "AddVideoWatermark" << " params error.";
    return -1;
  }
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->AddVideoWatermark(source_type, image_url, MakeWatermarkConfig(options)) : -1;
}

int KivRtcLinuxEngineImpl::AddVideoWatermark(int source_type, int64_t image_data,
                                             int image_length,
                                             const LinuxWatermarkOptions& options) {
  ENGINE_LOG(LS_INFO) << "AddVideoWatermark" << ", sourceType=" << source_type
                      << ", imageLength=" << image_length;
  // A length above the slot would read past it.
  if (source_type > 1 || source_type < 0 || image_data == 0 || image_length <= 0 ||
      static_cast<uint32_t>(image_length) > kShmWatermarkCapacity) {
    ENGINE_LOG(LS_INFO) << "AddVideoWatermark" << " params error.";
    return -1;
  }
  KivSDKInterfaceImpl* sdk = Sdk();
  // Read on this (the handler) thread only, kept mapped by `queue`.
  std::shared_ptr<MappedShmQueue> queue;
  {
    rtc::MutexLock hold(&_mutex);
    if (!_watermark_queue) {
      _watermark_queue = MappedShmQueue::MapForReading(ShmQueueKind::kWatermark, getpid());
    }
    queue = _watermark_queue;
  }
  if (!queue) return -1;
  const uint8_t* slot = queue->ring().SlotToRead();
  if (!slot) return -1;
  const int result =
      sdk ? sdk->AddVideoWatermark(source_type, slot + kShmWatermarkHeadSize, image_length,
                                   MakeWatermarkConfig(options))
          : -1;
  queue->ring().CommitRead();
  return result;
}

int KivRtcLinuxEngineImpl::ClearVideoWatermark(int source_type) {
  if (source_type > 1 || source_type < 0) {
    ENGINE_LOG(LS_INFO) << "ClearVideoWatermark" << " params error.";
    return -1;
  }
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->ClearVideoWatermark(source_type) : -1;
}
