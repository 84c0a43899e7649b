#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_CORELESS_LINUX_ENGINE_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_CORELESS_LINUX_ENGINE_H_

#include <string>

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine.h"

// The service-side engine of a build without an SDK core: it refuses
// everything that needs the core. A join completes at once with kNoSdkCore,
// a leave is refused at once, media operations answer -1; settings that need
// no core (modes, publish configuration, subscription lists) are accepted
// and have nothing to act on.
class CorelessLinuxEngine : public KivRtcLinuxEngine {
 public:
  // The SDK's wrong-state code: there is no core to be in any state.
  static constexpr int kNoSdkCore = 0x01030204;

  CorelessLinuxEngine(LinuxEngineEventListener* listener, const std::string& global_config);
  ~CorelessLinuxEngine() override;

  int SetPublishAndRecordingMode(bool auto_publish, bool recording) override;
  int SetAudioOnly(bool audio_only) override;
  int SetChannelProfile(int profile) override;
  int SetClientRole(int role) override;
  void JoinChannel(const LinuxAuthInfo& auth, const std::string& display_name,
                   LinuxEngineCompletion completion, void* user) override;
  int LeaveChannel() override;
  int StartRecording() override;
  int StopRecording() override;
  int ApplyJoinConfig(const LinuxJoinConfig& config) override;
  void SetPublishConfig(const LinuxPublishConfig& config) override;
  void Publish(LinuxEngineCompletion completion, void* user) override;
  void Unpublish() override;
  int SetExternalVideoSource(bool enable, bool use_texture, int source_type,
                             int render_mode) override;
  int PushExternalVideoFrame(KivRTCVideoFrame* frame, int source_type) override;
  int SetExternalAudioSource(bool enable, unsigned sample_rate, unsigned channels) override;
  int PushExternalAudioFrame(const void* data, unsigned length, uint64_t stamp) override;
  int SetExternalAudioVolume(int volume) override;
  int GetExternalAudioVolume() override;
  int ConsumeExternalVideoFrame(int source_type) override;
  int ConsumeExternalAudioFrame() override;
  int SetSubscribeVideoUids(const char* const* user_ids, int count) override;
  int SetSubscribeAudioUids(const char* const* user_ids, int count) override;
  int AddVideoWatermark(int source_type, const std::string& image_url,
                        const LinuxWatermarkOptions& options) override;
  int AddVideoWatermark(int source_type, int64_t image_data, int image_length,
                        const LinuxWatermarkOptions& options) override;
  int ClearVideoWatermark(int source_type) override;
  int MediaPlayerCreate(int index) override;
  int MediaPlayerDestroy(int index) override;
  int MediaPlayerLoadResource(int index, const std::string& url) override;
  int MediaPlayerStart(int index) override;
  int MediaPlayerStop(int index) override;
  int MediaPlayerPause(int index) override;
  int MediaPlayerResume(int index) override;
  int MediaPlayerSeek(int index, uint64_t position_ms) override;
  int MediaPlayerSetVideoSource(int index, bool enable, int source_type,
                                int render_mode) override;
  int MediaPlayerEnableAudioSource(int index, bool enable) override;
  int MediaPlayerSetVolume(int index, int volume) override;
  int SetAudioProfile(int audio_type) override;

 private:
  LinuxEngineEventListener* const listener_;
  int external_volume_ = 50;
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_CORELESS_LINUX_ENGINE_H_
