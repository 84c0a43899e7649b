#ifndef UA_PROVIDER_MODULES_SHARED_DATA_H_
#define UA_PROVIDER_MODULES_SHARED_DATA_H_

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <memory>

#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread_annotations.h"

class audioOutputStreamImpl;
class ExternalVideoDecoderSource;
class ExternalVideoEncoderSource;
struct ExternalVideoFactories;
class RoutineThreadHolder;
class VoiceEngineBackgroundAudio;
struct GlobalConfigRecord;
namespace webrtc {
struct AudioConfig;
class AudioTransportProxy;
class VoEBase;
}  // namespace webrtc
namespace rtc {
class GuardedThread;
class Thread;
}  // namespace rtc

// The codec record of the SDK core: 4 external encoder, 5 external encoder
// and decoder, 6 external decoder, anything else none; with the
// application's codec sources (each possibly absent), of which Init moves
// out the ones the mode uses.
struct ExternalCodecConfig {
  // Out of line: the sources are complete only there.
  ExternalCodecConfig();
  ~ExternalCodecConfig();

  int32_t codec_mode = 0;
  std::unique_ptr<ExternalVideoDecoderSource> decoder_factory;
  std::unique_ptr<ExternalVideoEncoderSource> encoder_factory;
};

// The process-wide state behind the media provider: the SignalingThread,
// WorkerThread, NetworkThread and RoutineThread, the peer connection factory
// and the audio device control. Set up once by Init, torn down by Uninit.
class SharedData {
 public:
  using FactoryCreator =
      std::function<rtc::scoped_refptr<ProviderPeerConnectionFactory>(
          rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling)>;

  // The one instance of the process.
  static SharedData* Instance();

  SharedData(const SharedData&) = delete;
  SharedData& operator=(const SharedData&) = delete;

  // Applies the audio profile (the given one, else the defaults) and the
  // global configuration, then starts the threads and the factory: 0 (also
  // when already running: nothing changes), or 0x01010101 when no peer
  // connection factory was built; the threads are then stopped again.
  int Init(const webrtc::AudioConfig* audio_config,
           ExternalCodecConfig* codec_config,
           const GlobalConfigRecord* global_config);
  // Releases the factory and the routine thread on the SignalingThread, then
  // stops and deletes the network, worker and signalling threads; always 0.
  int Uninit();

  // Null while no factory exists.
  rtc::GuardedThread* GetSignalingThread() const;
  rtc::Thread* GetWorkerThread() const;
  rtc::Thread* GetNetworkThread() const { return network_thread_.get(); }
  rtc::scoped_refptr<ProviderPeerConnectionFactory>
  GetPeerConnectionFactory() const {
    return factory_;
  }
  RoutineThreadHolder* GetRoutineThread() const {
    return routine_thread_.get();
  }
  // The audio device control, not owned by the caller; null: the audio
  // device module does not exist yet.
  AudioDeviceCtl* GetAudioDeviceCtl() const { return audio_device_ctl_.get(); }

  // The media engine's voice engine, WorkerThread; null without a factory
  // or before the engine initialised.
  cricket::WebRtcVoiceEngine* GetVoiceEngine() const {
    cricket::WebRtcVoiceEngine* engine = factory_ ? factory_->voice_engine() : nullptr;
    return engine && engine->initialized() ? engine : nullptr;
  }
  // The voice engine's base interface (a test's, else the media engine's),
  // WorkerThread; null without a voice engine.
  webrtc::VoEBase* GetVoiceEngineBase() const {
    if (voice_engine_base_) return voice_engine_base_;
    cricket::WebRtcVoiceEngine* engine = GetVoiceEngine();
    return engine ? engine->voe() : nullptr;
  }

  // The audio state's transport proxy, WorkerThread; null while the media
  // engine gives its calls no audio state.
  webrtc::AudioTransportProxy* GetAudioTransportProxy() const;

  // The one external PCM engine of the process, made on first request:
  // its streams exist with or without a running provider (they are drained
  // only while its playout channel runs); Uninit closes that channel.
  std::shared_ptr<audioOutputStreamImpl> GetAudioOutputStream();
  // Lends the provider a voice engine (null: none), for tests.
  void SetVoiceEngineBaseForTesting(webrtc::VoEBase* base) { voice_engine_base_ = base; }

  // Applies an audio profile: engine and scene mode, software 3A on for the
  // music and media scenes, the default audio profile again. WorkerThread.
  void AuidoConfiguration(int engine_mode, int scene_mode);

  // Replaces the factory construction (null: the default one), for tests of
  // the failure path.
  static void SetFactoryCreatorForTesting(FactoryCreator creator);

 private:
  SharedData() = default;
  ~SharedData();

  enum class State { kStopped, kChanging, kRunning };
  // False when the state is `target` already; else waits while another
  // thread changes it, then marks it changing.
  bool BeginStateChange(State target);
  void EndStateChange(State reached);
  int StartThreadsAndFactory(ExternalVideoFactories video_factories);
  // The audio device control with its module, watched by the monitor.
  void StartAudioDevice();
  void StopAudioDevice();

  // Makes Init and Uninit one step against another without a lock held
  // across their thread starts and stops. The members below are written
  // only by the thread that holds the changing state.
  rtc::Mutex state_mutex_;
  std::condition_variable_any state_changed_;
  State state_ RTC_GUARDED_BY(state_mutex_) = State::kStopped;
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory_;
  rtc::scoped_refptr<AudioDeviceCtl> audio_device_ctl_;
  // The background modes' engine over the voice engine of the moment.
  std::unique_ptr<VoiceEngineBackgroundAudio> background_audio_;
  // Owned here (the factory only borrows it).
  std::unique_ptr<rtc::GuardedThread> signaling_thread_;
  std::unique_ptr<rtc::Thread> worker_thread_;
  std::unique_ptr<rtc::Thread> network_thread_;
  std::unique_ptr<RoutineThreadHolder> routine_thread_;
  webrtc::VoEBase* voice_engine_base_ = nullptr;
  rtc::Mutex audio_output_stream_mutex_;
  std::shared_ptr<audioOutputStreamImpl> audio_output_stream_ RTC_GUARDED_BY(audio_output_stream_mutex_);
};

#endif  // UA_PROVIDER_MODULES_SHARED_DATA_H_
