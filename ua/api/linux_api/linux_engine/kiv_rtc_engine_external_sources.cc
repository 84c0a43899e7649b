// External video and audio sources, frame pushing and watermarks: the bulk
// data goes into the shared-memory queues, a short command tells the service.
#include <atomic>
#include <cerrno>
#include <optional>

#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/api/linux_api/linux_engine/logged_text.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int kPcmFullLogEvery = 20;
// Full PCM queue events of every engine of the process, never reset: one
// line per kPcmFullLogEvery of them.
std::atomic<uint32_t> g_pcm_queue_full_count{0};
constexpr int32_t kMaxWatermarkLength = static_cast<int32_t>(kShmWatermarkCapacity);
const char kHasLeftText[] = "Has leaved, please recreate engine first.";

}  // namespace

int32_t KivRTCEngineImpl::MapQueue(int kind, std::unique_ptr<MappedShmQueue>* queue,
                                   uint32_t video_frame_capacity) {
  if (*queue) return 0;
  int error = 0;
  *queue = MappedShmQueue::Map(static_cast<ShmQueueKind>(kind), queue_pid_, &error,
                               video_frame_capacity);
  if (*queue) return 0;
  if (error == ENOSPC) {
    RTC_LOG(LS_ERROR) << "External source refused: its frame queue needs "
                      << MappedShmQueue::ReservedSize(static_cast<ShmQueueKind>(kind),
                                                      video_frame_capacity)
                      << " bytes of shared memory, which /dev/shm does not have";
    return KIV_RTC_ERR_NO_SHARED_MEMORY;
  }
  return -1;
}

VideoSize KivRTCEngineImpl::ProfileSize(bool camera) const {
  return camera ? GetVideoSizeByProfile(camera_profile_)
                : GetScreenResolutionByProfile(screen_profile_);
}

int32_t KivRTCEngineImpl::GrowVideoQueue(bool camera, uint32_t needed) {
  MappedShmQueue* queue = camera ? camera_queue_.get() : screen_queue_.get();
  uint32_t& refused = refused_video_capacity_[camera ? 0 : 1];
  const uint32_t held = queue->frame_capacity();
  // The next of three sizes that holds the frame: the profile's picture in
  // I420, in BGRA, and the largest frame a slot takes.
  const VideoSize size = ProfileSize(camera);
  uint32_t capacity = kShmVideoFrameCapacity;
  for (uint32_t step : {ShmI420FrameCapacity(size.width, size.height),
                        ShmBgraFrameCapacity(size.width, size.height)}) {
    if (step >= needed && step > held) {
      capacity = step;
      break;
    }
  }
  const ShmQueueKind kind = camera ? ShmQueueKind::kCamera : ShmQueueKind::kScreen;
  if (refused == 0 || capacity < refused) {
    // In place: the slots' memory is reserved further, nothing moves.
    const int reserved = queue->Reserve(capacity);
    if (reserved == 0) {
      RTC_LOG(LS_INFO) << (camera ? "Camera" : "Screen") << " frame queue reserved for frames of "
                       << capacity << " bytes (" << MappedShmQueue::ReservedSize(kind, capacity)
                       << " bytes of shared memory): a frame of " << needed
                       << " bytes came, its slots held " << held;
      return 0;
    }
    if (reserved != ENOSPC) return -1;
    refused = capacity;
  }
  if (refused_large_video_frames_.Refuse()) {
    RTC_LOG(LS_ERROR) << "PushExternalVideoFrame refused: a frame of " << needed
                      << " bytes needs a frame queue of "
                      << MappedShmQueue::ReservedSize(kind, refused)
                      << " bytes, for which /dev/shm has no room (enabling the source again"
                         " tries anew); further refusals are counted until a frame is taken";
  }
  return KIV_RTC_ERR_NO_SHARED_MEMORY;
}

int32_t KivRTCEngineImpl::SetExternalVideoSource(bool enable, bool /*use_texture*/,
                                                 int32_t source_type, int32_t render_mode) {
  if (source_type != 0 && source_type != 1) return -1;
  const bool camera = source_type == 0;
  {
    rtc::MutexLock lock(&engine_mutex_);
    std::unique_ptr<MappedShmQueue>& queue = camera ? camera_queue_ : screen_queue_;
    if (enable) {
      // The queue is mapped first: a source whose queue cannot be had is
      // refused, and the service is not told of it.
      // Its memory is reserved for the profile's picture in I420 (a larger
      // frame has it reserved further).
      refused_video_capacity_[camera ? 0 : 1] = 0;
      const VideoSize size = ProfileSize(camera);
      const int32_t mapped = MapQueue(static_cast<int>(camera ? ShmQueueKind::kCamera
                                                              : ShmQueueKind::kScreen),
                                      &queue, ShmI420FrameCapacity(size.width, size.height));
      if (mapped != 0) return mapped;
    } else {
      queue.reset();
    }
    (camera ? sources_.enable_camera_external_source : sources_.enable_screen_external_source) =
        enable;
    (camera ? sources_.camera_external_render_mode : sources_.screen_external_render_mode) =
        render_mode;
  }
  return SendCommand(AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE,
                     BuildExternalVideoSourceBody(source_type, enable, render_mode));
}

namespace {

// The pushed frame as a slot head and the reason it cannot be taken (null
// when it can). The length is checked before it is narrowed to the slot's
// 32 bits; negative fields become sizes no slot holds.
const char* PushedFrameProblem(const KivRTCVideoFrame& frame, ShmVideoFrame* out) {
  if (frame.data_length > kShmVideoFrameCapacity) return "more bytes than a slot holds";
  out->format = static_cast<uint32_t>(frame.format);
  out->buffer_type = static_cast<uint32_t>(frame.buffer_type);
  out->stride_y = static_cast<uint32_t>(frame.stride_y);
  out->stride_u = static_cast<uint32_t>(frame.stride_u);
  out->stride_v = static_cast<uint32_t>(frame.stride_v);
  out->width = static_cast<uint32_t>(frame.width);
  out->height = static_cast<uint32_t>(frame.height);
  out->rotation = static_cast<uint32_t>(frame.rotation);
  out->timestamp = static_cast<uint64_t>(frame.timestamp);
  out->data_length = static_cast<uint32_t>(frame.data_length);
  out->data = frame.data;
  return ShmVideoFrameProblem(*out);
}

}  // namespace

int32_t KivRTCEngineImpl::PushExternalVideoFrame(const KivRTCVideoFrame* frame,
                                                 int32_t source_type) {
  if (frame == nullptr || frame->data == nullptr) return -1;
  const int32_t result = WriteVideoFrameSlot(frame, source_type);
  if (result != 0) return result;
  // Sent without the engine mutex: the send may wait for a packet buffer.
  return SendCommand(AGENT_CMD_PUSH_VIDEO_FRAME, BuildPushVideoFrameBody(source_type));
}

int32_t KivRTCEngineImpl::WriteVideoFrameSlot(const KivRTCVideoFrame* frame, int32_t source_type) {
  // Pushes are serialised under the engine mutex: one producer per queue.
  rtc::MutexLock lock(&engine_mutex_);
  const bool camera = source_type == 0;
  if ((source_type != 0 && source_type != 1) || !(camera ? sources_.enable_camera_external_source
                                                    : sources_.enable_screen_external_source)) {
    return -1;
  }
  // A frame is checked before anything reads it: a head that claims more
  // than its buffer holds would make the copy below read past the buffer.
  ShmVideoFrame shm_frame;
  if (const char* problem = PushedFrameProblem(*frame, &shm_frame)) {
    if (refused_video_frames_.Refuse()) {
      RTC_LOG(LS_ERROR) << "PushExternalVideoFrame refused: " << problem << " (format "
                        << frame->format << ", " << frame->width << "x" << frame->height
                        << ", strides " << frame->stride_y << "/" << frame->stride_u << "/"
                        << frame->stride_v << ", " << frame->data_length
                        << " bytes); further refusals are counted until a frame is taken";
    }
    return -1;
  }
  if (const uint32_t refused = refused_video_frames_.End()) {
    RTC_LOG(LS_WARNING) << "PushExternalVideoFrame refused " << refused
                        << " frames before this one";
  }
  // Before the join has completed the service has no source to feed: the
  // frame is dropped, and the caller is told so.
  if (!joined_) return KIV_RTC_ERR_NOT_JOINED;
  MappedShmQueue* queue = camera ? camera_queue_.get() : screen_queue_.get();
  if (queue == nullptr) return -1;
  // The queue's memory was reserved for a picture of the profile's size; a
  // larger frame (another size or format, wider rows) has it reserved further.
  if (shm_frame.data_length > queue->frame_capacity()) {
    const int32_t grown = GrowVideoQueue(camera, shm_frame.data_length);
    if (grown != 0) return grown;
  }
  if (const uint32_t refused = refused_large_video_frames_.End()) {
    RTC_LOG(LS_WARNING) << "PushExternalVideoFrame refused " << refused
                        << " frames for want of shared memory before this one";
  }
  uint8_t* slot = queue->ring().SlotToWrite();
  if (slot == nullptr) {
    RTC_LOG(LS_ERROR) << "PushExternalVideoFrame" << "camera queue is full";
    return -1;
  }
  if (!WriteShmVideoFrameSlot(slot, shm_frame, queue->frame_capacity())) return -1;
  queue->ring().CommitWrite();
  return 0;
}

int32_t KivRTCEngineImpl::SetExternalAudioSource(bool enable, uint32_t sample_rate,
                                                 uint32_t channels) {
  // The service would size its audio stream by these: a rate of 0 Hz or
  // UINT32_MAX, or no channels, is no PCM source.
  if (enable && !IsUsableShmPcmFormat(sample_rate, channels)) {
    RTC_LOG(LS_ERROR) << "SetExternalAudioSource refused: " << sample_rate << " Hz, " << channels
                      << " channels (8000 to 192000 Hz, 1 to 8 channels)";
    return -1;
  }
  {
    rtc::MutexLock lock(&engine_mutex_);
    if (enable) {
      const int32_t mapped = MapQueue(static_cast<int>(ShmQueueKind::kPcm), &pcm_queue_);
      if (mapped != 0) return mapped;
    } else {
      pcm_queue_.reset();
    }
    sources_.enable_audio_external_source = enable;
    sources_.external_audio_samplerate = sample_rate;
    sources_.external_audio_channels = channels;
  }
  return SendCommand(AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE,
                     BuildExternalAudioSourceBody(enable, sample_rate, channels));
}

int32_t KivRTCEngineImpl::PushExternalAudioFrameRawData(const void* data, uint32_t length,
                                                        uint64_t opaque) {
  if (data == nullptr) return -1;
  const int32_t result = WritePcmSlot(data, length, opaque);
  if (result != 0 && result != KIV_RTC_ERR_QUEUE_FULL) return result;
  // The full queue still tells the service, so that it catches up. Sent
  // without the engine mutex: the send may wait for a packet buffer.
  const int32_t sent = SendCommand(AGENT_CMD_PUSH_AUDIO_FRAME, kAgentPushAudioFrameBody);
  return result != 0 ? result : sent;
}

int32_t KivRTCEngineImpl::WritePcmSlot(const void* data, uint32_t length, uint64_t opaque) {
  rtc::MutexLock lock(&engine_mutex_);
  if (!pcm_queue_) return -1;
  // 1 or 3 bytes of 16-bit PCM are no sample frame: the service would feed
  // half a sample on.
  if (const char* problem =
          ShmPcmBlockProblem(length, static_cast<uint32_t>(sources_.external_audio_channels))) {
    if (refused_pcm_blocks_.Refuse()) {
      RTC_LOG(LS_ERROR) << "PushExternalAudioFrameRawData refused: " << problem << " ("
                        << length << " bytes, " << sources_.external_audio_channels
                        << " channels); further refusals are counted until a block is taken";
    }
    return -1;
  }
  if (const uint32_t refused = refused_pcm_blocks_.End()) {
    RTC_LOG(LS_WARNING) << "PushExternalAudioFrameRawData refused " << refused
                        << " blocks before this one";
  }
  if (!joined_) return KIV_RTC_ERR_NOT_JOINED;
  uint8_t* slot = pcm_queue_->ring().SlotToWrite();
  if (slot == nullptr) {
    if (g_pcm_queue_full_count++ % kPcmFullLogEvery == 0) {
      RTC_LOG(LS_ERROR) << "PushExternalAudioFrameRawData" << " audio queue is full";
    }
    return KIV_RTC_ERR_QUEUE_FULL;
  }
  if (!WriteShmPcmFrameSlot(slot, opaque, data, length)) return -1;
  pcm_queue_->ring().CommitWrite();
  return 0;
}

int32_t KivRTCEngineImpl::SetExternalAudioVolume(int32_t volume) {
  const int32_t clamped = volume < 1 ? 0 : (volume > 100 ? 100 : volume);
  {
    rtc::MutexLock lock(&engine_mutex_);
    sources_.external_volume = clamped;
  }
  if (!joined_) return 0;
  return SendCommand(AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, BuildExternalAudioVolumeBody(clamped));
}

int32_t KivRTCEngineImpl::GetExternalAudioVolume() {
  rtc::MutexLock lock(&engine_mutex_);
  return sources_.external_volume;
}

namespace {

AgentWatermarkInfo WatermarkInfo(int32_t source_type, const KivRTCWatermarkConfig& config) {
  AgentWatermarkInfo info;
  info.source_type = source_type;
  info.alpha = config.alpha;
  info.normalized = config.normalized;
  info.x = config.x;
  info.y = config.y;
  info.w = config.w;
  info.h = config.h;
  return info;
}

}  // namespace

int32_t KivRTCEngineImpl::AddVideoWatermark(int32_t source_type, const char* image_url,
                                            const KivRTCWatermarkConfig* config) {
  RTC_LOG(LS_INFO) << "AddVideoWatermark";
  if (has_left_) {
    RTC_LOG(LS_ERROR) << kHasLeftText;
    return -1;
  }
  if (image_url == nullptr || config == nullptr) {
    RTC_LOG(LS_ERROR) << "SerializeWatermarkInfo error!";
    return -1;
  }
  AgentWatermarkInfo info = WatermarkInfo(source_type, *config);
  info.image_url = image_url;
  const std::string body = BuildWatermarkInfoBody(info);
  RTC_LOG(LS_INFO) << "WatermarkInfo: " << LoggedText(body);
  return SendCommand(AGENT_CMD_ADD_WATERMARK, body);
}

int32_t KivRTCEngineImpl::AddVideoWatermark(int32_t source_type, const uint8_t* image_data,
                                            int32_t length,
                                            const KivRTCWatermarkConfig* config) {
  CallsInProgress::Scope in_call(&calls_);
  RTC_LOG(LS_INFO) << "AddVideoWatermark";
  if (image_data == nullptr || config == nullptr || length < 1 || length > kMaxWatermarkLength) {
    return -1;
  }
  std::string body;
  std::optional<SendTurns::Turn> turn;
  {
    rtc::MutexLock lock(&engine_mutex_);
    if (has_left_) {
      RTC_LOG(LS_ERROR) << kHasLeftText;
      return -1;
    }
    AgentWatermarkInfo info = WatermarkInfo(source_type, *config);
    info.image_data = static_cast<int64_t>(reinterpret_cast<intptr_t>(image_data));
    info.image_length = length;
    const int32_t mapped =
        MapQueue(static_cast<int>(ShmQueueKind::kWatermark), &watermark_queue_);
    if (mapped != 0) return mapped;
    ShmQueue& queue = watermark_queue_->ring();
    uint8_t* slot = queue.SlotToWrite();
    if (slot == nullptr) {
      RTC_LOG(LS_ERROR) << "AddVideoWatermark" << " watermark queue is full";
      return -1;
    }
    if (!WriteShmWatermarkSlot(slot, image_data, static_cast<uint32_t>(length))) return -1;
    queue.CommitWrite();
    body = BuildWatermarkInfoBody(info);
    // The service takes the slots in the order of these commands.
    turn.emplace(send_turns_.Take());
  }
  RTC_LOG(LS_INFO) << "WatermarkInfo: " << LoggedText(body);
  return SendInTurn(std::move(*turn), AGENT_CMD_ADD_WATERMARK, body);
}

int32_t KivRTCEngineImpl::ClearVideoWatermark(int32_t source_type) {
  RTC_LOG(LS_INFO) << "ClearVideoWatermark";
  if (has_left_) {
    RTC_LOG(LS_ERROR) << kHasLeftText;
    return -1;
  }
  return SendCommand(AGENT_CMD_CLEAR_WATERMARK, BuildClearWatermarkBody(source_type));
}
