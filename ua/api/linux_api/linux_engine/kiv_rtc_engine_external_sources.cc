// External video and audio sources, frame pushing and watermarks: the bulk
// data goes into the shared-memory queues, a short command tells the service.
#include <atomic>

#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_shm_queue.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int32_t kQueueFullResult = 0x1070101;
constexpr int kPcmFullLogEvery = 20;
constexpr int32_t kMaxWatermarkLength = static_cast<int32_t>(kShmWatermarkCapacity);
const char kHasLeftText[] = "Has leaved, please recreate engine first.";

std::atomic<uint32_t> g_pcm_queue_full_count{0};

}  // namespace

int32_t KivRTCEngineImpl::SetExternalVideoSource(bool enable, bool /*use_texture*/,
                                                 int32_t source_type, int32_t render_mode) {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (source_type != 0 && source_type != 1) return -1;
  const bool camera = source_type == 0;
  (camera ? camera_external_ : screen_external_) = enable;
  (camera ? camera_render_mode_ : screen_render_mode_) = render_mode;
  void*& queue = camera ? camera_queue_ : screen_queue_;
  uint8_t*& last_slot = camera ? camera_last_slot_ : screen_last_slot_;
  if (enable && queue == nullptr) {
    queue = camera ? MapExternalCameraQueue(queue_pid_) : MapExternalScreenQueue(queue_pid_);
    last_slot = nullptr;
  } else if (!enable && queue != nullptr) {
    if (camera) {
      UnmapExternalCameraQueue(queue_pid_, queue);
    } else {
      UnmapExternalScreenQueue(queue_pid_, queue);
    }
    queue = nullptr;
    last_slot = nullptr;
  }
  SendCommand(AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE,
              BuildExternalVideoSourceBody(source_type, enable, render_mode));
  return 0;
}

int32_t KivRTCEngineImpl::PushExternalVideoFrame(const KivRTCVideoFrame* frame,
                                                 int32_t source_type) {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (frame == nullptr || frame->data == nullptr) return -1;
  const bool camera = source_type == 0;
  if ((source_type != 0 && source_type != 1) || !(camera ? camera_external_ : screen_external_)) {
    return -1;
  }
  if (!joined_) return 0;
  void* base = camera ? camera_queue_ : screen_queue_;
  uint8_t*& last_slot = camera ? camera_last_slot_ : screen_last_slot_;
  if (base == nullptr || frame->data_length > kShmVideoFrameCapacity) return -1;
  ShmQueue queue(base, kShmVideoQueueLayout);
  uint8_t* slot = queue.SlotToWrite();
  if (slot == nullptr) {
    last_slot = nullptr;
    RTC_LOG(LS_ERROR) << "PushExternalVideoFrame" << "camera queue is full";
    return -1;
  }
  ShmVideoFrame shm_frame;
  shm_frame.format = static_cast<uint32_t>(frame->format);
  shm_frame.buffer_type = static_cast<uint32_t>(frame->buffer_type);
  shm_frame.stride_y = static_cast<uint32_t>(frame->stride_y);
  shm_frame.stride_u = static_cast<uint32_t>(frame->stride_u);
  shm_frame.stride_v = static_cast<uint32_t>(frame->stride_v);
  shm_frame.width = static_cast<uint32_t>(frame->width);
  shm_frame.height = static_cast<uint32_t>(frame->height);
  shm_frame.rotation = static_cast<uint32_t>(frame->rotation);
  shm_frame.timestamp = static_cast<uint64_t>(frame->timestamp);
  shm_frame.data_length = static_cast<uint32_t>(frame->data_length);
  shm_frame.data = frame->data;
  if (!WriteShmVideoFrameSlot(slot, shm_frame)) return -1;
  last_slot = slot;
  queue.CommitWrite();
  SendCommand(AGENT_CMD_PUSH_VIDEO_FRAME, BuildPushVideoFrameBody(source_type));
  return 0;
}

int32_t KivRTCEngineImpl::SetExternalAudioSource(bool enable, uint32_t sample_rate,
                                                 uint32_t channels) {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  audio_external_ = enable;
  external_audio_sample_rate_ = sample_rate;
  external_audio_channels_ = channels;
  if (enable && pcm_queue_ == nullptr) {
    pcm_queue_ = MapExternalPcmQueue(queue_pid_);
    pcm_last_slot_ = nullptr;
  } else if (!enable && pcm_queue_ != nullptr) {
    UnmapExternalPcmQueue(queue_pid_, pcm_queue_);
    pcm_queue_ = nullptr;
    pcm_last_slot_ = nullptr;
  }
  SendCommand(AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE,
              BuildExternalAudioSourceBody(enable, sample_rate, channels));
  return 0;
}

int32_t KivRTCEngineImpl::PushExternalAudioFrameRawData(const void* data, uint32_t length,
                                                        uint64_t opaque) {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (data == nullptr) return -1;
  if (!joined_) return 0;
  if (pcm_queue_ == nullptr || length > kShmPcmFrameCapacity) return -1;
  ShmQueue queue(pcm_queue_, kShmPcmQueueLayout);
  uint8_t* slot = queue.SlotToWrite();
  if (slot == nullptr) {
    pcm_last_slot_ = nullptr;
    if (g_pcm_queue_full_count.fetch_add(1) % kPcmFullLogEvery == 0) {
      RTC_LOG(LS_ERROR) << "PushExternalAudioFrameRawData" << " audio queue is full";
    }
    SendCommand(AGENT_CMD_PUSH_AUDIO_FRAME, kAgentPushAudioFrameBody);
    return kQueueFullResult;
  }
  if (!WriteShmPcmFrameSlot(slot, opaque, data, length)) return -1;
  pcm_last_slot_ = slot;
  queue.CommitWrite();
  SendCommand(AGENT_CMD_PUSH_AUDIO_FRAME, kAgentPushAudioFrameBody);
  return 0;
}

int32_t KivRTCEngineImpl::SetExternalAudioVolume(int32_t volume) {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  external_volume_ = volume < 1 ? 0 : (volume > 100 ? 100 : volume);
  if (joined_) {
    SendCommand(AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, BuildExternalAudioVolumeBody(external_volume_));
  }
  return 0;
}

int32_t KivRTCEngineImpl::GetExternalAudioVolume() {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  return external_volume_;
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
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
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
  RTC_LOG(LS_INFO) << "WatermarkInfo: " << body;
  SendCommand(AGENT_CMD_ADD_WATERMARK, body);
  return 0;
}

int32_t KivRTCEngineImpl::AddVideoWatermark(int32_t source_type, const uint8_t* image_data,
                                            int32_t length,
                                            const KivRTCWatermarkConfig* config) {
  RTC_LOG(LS_INFO) << "AddVideoWatermark";
  if (image_data == nullptr || config == nullptr || length < 1 || length > kMaxWatermarkLength) {
    return -1;
  }
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (has_left_) {
    RTC_LOG(LS_ERROR) << kHasLeftText;
    return -1;
  }
  AgentWatermarkInfo info = WatermarkInfo(source_type, *config);
  info.image_data = static_cast<int64_t>(reinterpret_cast<intptr_t>(image_data));
  info.image_length = length;
  if (watermark_queue_ == nullptr) watermark_queue_ = MapWatermarkQueue(queue_pid_);
  if (watermark_queue_ == nullptr) return -1;
  ShmQueue queue(watermark_queue_, kShmWatermarkQueueLayout);
  uint8_t* slot = queue.SlotToWrite();
  if (slot == nullptr) {
    RTC_LOG(LS_ERROR) << "AddVideoWatermark" << " watermark queue is full";
    return -1;
  }
  if (!WriteShmWatermarkSlot(slot, image_data, static_cast<uint32_t>(length))) return -1;
  queue.CommitWrite();
  const std::string body = BuildWatermarkInfoBody(info);
  RTC_LOG(LS_INFO) << "WatermarkInfo: " << body;
  SendCommand(AGENT_CMD_ADD_WATERMARK, body);
  return 0;
}

int32_t KivRTCEngineImpl::ClearVideoWatermark(int32_t source_type) {
  RTC_LOG(LS_INFO) << "ClearVideoWatermark";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (has_left_) {
    RTC_LOG(LS_ERROR) << kHasLeftText;
    return -1;
  }
  SendCommand(AGENT_CMD_CLEAR_WATERMARK, BuildClearWatermarkBody(source_type));
  return 0;
}
