#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_KIV_RTC_LINUX_ENGINE_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_KIV_RTC_LINUX_ENGINE_H_

#include <cstdint>
#include <string>

#include "ua/api/linux_api/linux_client_api/linux_engine_records.h"

class LinuxEngineEventListener;
struct KivRTCVideoFrame;

// Completion of an asynchronous engine operation: (user value, result code).
using LinuxEngineCompletion = void (*)(void* user, int code);

// The service-side engine as the IPC front sees it. One instance per process;
// every operation is called on the front's worker thread "LinuxEngineHandler".
// Results are 0 on success, -1 on failure, or an SDK result code.
class KivRtcLinuxEngine {
 public:
  // Builds the process-wide engine; replaceable so tests can stand a fake in.
  using Factory = KivRtcLinuxEngine* (*)(LinuxEngineEventListener* listener,
                                         const std::string& global_config);

  // Keeps the h5 compatibility flag for the SDK core's creation.
  static void SetH5Mode(bool h5_mode);
  static bool H5Mode();
  // The process-wide engine, built on the first call; later calls ignore the
  // arguments.
  static KivRtcLinuxEngine* GetInstance(LinuxEngineEventListener* listener,
                                        const std::string& global_config);
  // Deletes the process-wide engine, if any, and forgets it.
  static void DestroyInstance();
  // Installs the factory used by the next GetInstance that builds an engine.
  static void SetFactory(Factory factory);

  virtual int SetPublishAndRecordingMode(bool auto_publish, bool recording) = 0;
  virtual int SetAudioOnly(bool audio_only) = 0;
  virtual int SetChannelProfile(int profile) = 0;
  virtual int SetClientRole(int role) = 0;
  // Calls `completion` exactly once: before returning when the join is
  // refused at once, otherwise when the join result arrives.
  virtual void JoinChannel(const LinuxAuthInfo& auth, const std::string& display_name,
                           LinuxEngineCompletion completion, void* user) = 0;
  // 0: the result follows as OnLeaveChannelResult. Any other value: the leave
  // was refused at once and no result follows.
  virtual int LeaveChannel() = 0;
  virtual int StartRecording() = 0;
  virtual int StopRecording() = 0;
  virtual int ApplyJoinConfig(const LinuxJoinConfig& config) = 0;
  virtual void SetPublishConfig(const LinuxPublishConfig& config) = 0;
  // The outcome arrives as OnPublishChangeNotify (and through `completion`
  // when one is given).
  virtual void Publish(LinuxEngineCompletion completion, void* user) = 0;
  virtual void Unpublish() = 0;
  virtual int SetExternalVideoSource(bool enable, bool use_texture, int source_type,
                                     int render_mode) = 0;
  virtual int PushExternalVideoFrame(KivRTCVideoFrame* frame, int source_type) = 0;
  virtual int SetExternalAudioSource(bool enable, unsigned sample_rate, unsigned channels) = 0;
  virtual int PushExternalAudioFrame(const void* data, unsigned length, uint64_t stamp) = 0;
  virtual int SetExternalAudioVolume(int volume) = 0;
  virtual int GetExternalAudioVolume() = 0;
  // Takes one frame from the frame queue of the source type and pushes it.
  virtual int ConsumeExternalVideoFrame(int source_type) = 0;
  // Takes one block from the PCM frame queue and pushes it.
  virtual int ConsumeExternalAudioFrame() = 0;
  virtual int SetSubscribeVideoUids(const char* const* user_ids, int count) = 0;
  virtual int SetSubscribeAudioUids(const char* const* user_ids, int count) = 0;
  virtual int AddVideoWatermark(int source_type, const std::string& image_url,
                                const LinuxWatermarkOptions& options) = 0;
  virtual int AddVideoWatermark(int source_type, int64_t image_data, int image_length,
                                const LinuxWatermarkOptions& options) = 0;
  virtual int ClearVideoWatermark(int source_type) = 0;
  // The SDK core's audio mixing and sound-effect operations; their results.
  virtual int StartAudioMixing(const std::string& path, bool local_play, bool replace_microphone,
                               int cycles) = 0;
  virtual int StopAudioMixing() = 0;
  virtual int PlayAudioEffect(int sound_id, const std::string& path, int cycles,
                              bool publish) = 0;
  virtual int StopAudioEffect(int sound_id) = 0;
  virtual int MediaPlayerCreate(int index) = 0;
  virtual int MediaPlayerDestroy(int index) = 0;
  virtual int MediaPlayerLoadResource(int index, const std::string& url) = 0;
  virtual int MediaPlayerStart(int index) = 0;
  virtual int MediaPlayerStop(int index) = 0;
  virtual int MediaPlayerPause(int index) = 0;
  virtual int MediaPlayerResume(int index) = 0;
  virtual int MediaPlayerSeek(int index, uint64_t position_ms) = 0;
  virtual int MediaPlayerSetVideoSource(int index, bool enable, int source_type,
                                        int render_mode) = 0;
  virtual int MediaPlayerEnableAudioSource(int index, bool enable) = 0;
  virtual int MediaPlayerSetVolume(int index, int volume) = 0;
  virtual int SetAudioProfile(int audio_type) = 0;

  virtual ~KivRtcLinuxEngine() = default;
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_KIV_RTC_LINUX_ENGINE_H_
