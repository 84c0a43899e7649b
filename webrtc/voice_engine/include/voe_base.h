#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOE_BASE_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOE_BASE_H_

#include <stdint.h>

#include <atomic>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/modules/audio_coding/acm2/module/acm_config.h"
#include "webrtc/modules/rtp_rtcp/include/red_level_source.h"
#include "webrtc/voice_engine/channel_audio_coding.h"
#include "webrtc/voice_engine/include/voice_engine.h"
#include "webrtc/voice_engine/include/voice_engine_observer.h"

namespace webrtc {

class AudioDeviceModuleImpl;
class AudioProcessing;
class AudioTransport;
class OutputMixer;
class TransmitMixer;

// What a voice channel is made from.
struct ChannelConfig {
  AcmConfig acm_config;
  bool enable_voice_pacing = false;
  // The web-compatibility switch the send path follows (on: plain audio
  // packets, no RED); null: the process-wide flag as it stands when the
  // channel is made.
  const std::atomic<bool>* h5_compatible = nullptr;
  // The audio bandwidth adaptation switch the send path follows (and turns
  // to 0 when the peer negotiated no transport-wide-cc); null: the process's
  // server switch.
  std::atomic<int>* enable_audio_bw_adpt = nullptr;
  // How many older packets each RED packet carries (the process's audio
  // dynamic control in production); null: every frame goes alone.
  const RedLevelSource* red_level = nullptr;
  // Makes the channel's coding module; empty: the built-in one.
  ChannelAudioCodingFactory audio_coding_factory;
};

// The base interface: initialises the engine over an audio device module
// and an audio processing module, creates and deletes channels and starts
// and stops their playout and sending. Every call answers 0 or -1 (or a
// value) and leaves the reason in LastError.
class VoEBase {
 public:
  // The engine's base interface with one more reference, or null.
  static VoEBase* GetInterface(VoiceEngine* voice_engine);

  // Drops the reference the lookup took; the count that remains.
  virtual int Release() = 0;

  virtual int RegisterVoiceEngineObserver(VoiceEngineObserver& observer) = 0;
  virtual int DeRegisterVoiceEngineObserver() = 0;

  // Default devices (index 0). Null module: the engine makes its own. A
  // second Init answers 0 and changes nothing.
  virtual int Init(AudioDeviceModuleImpl* external_adm = nullptr,
                   AudioProcessing* audio_processing = nullptr,
                   const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory = nullptr) = 0;
  virtual int Init2(int playout_device, int recording_device,
                    AudioDeviceModuleImpl* external_adm = nullptr,
                    AudioProcessing* audio_processing = nullptr,
                    const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory = nullptr) = 0;
  // The processing module the engine made itself (null for an external one).
  virtual AudioProcessing* audio_processing() = 0;
  virtual AudioDeviceModuleImpl* audio_device_module() = 0;
  virtual TransmitMixer* transmit_mixer() = 0;
  virtual OutputMixer* output_mixer() = 0;
  // Destroys every channel and stops the devices.
  virtual int Terminate() = 0;

  // The new channel's id, or -1.
  virtual int CreateChannel() = 0;
  virtual int CreateChannel(const ChannelConfig& config) = 0;
  virtual int DeleteChannel(int channel) = 0;

  virtual int StartReceive(int channel) = 0;
  virtual int StopReceive(int channel) = 0;
  virtual int StartPlayout(int channel) = 0;
  // StartPlayout for a channel that only keeps the mixed playout flowing
  // (to the device's taps) while a call runs: the playout device starts for
  // it once a channel sends, and stops when it is all that plays and nothing
  // sends. Until then a joined participant without a call plays nothing.
  virtual int StartBackgroundPlayout(int channel) = 0;
  virtual bool IsPlaying(int channel) = 0;
  virtual int StopPlayout(int channel) = 0;
  virtual int StartSend(int channel) = 0;
  // StartSend; with `encode` false capture runs through the engine (taps,
  // processing) but the channel posts no encode task.
  virtual int StartSendWithEncoding(int channel, bool encode) = 0;
  virtual int StopSend(int channel) = 0;
  virtual bool IsSending(int channel) = 0;

  // "VoiceEngine 4.1.0\n" into a buffer of 1024 bytes.
  virtual int GetVersion(char version[1024]) = 0;
  virtual int LastError() = 0;
  // Asks the echo canceller to start over.
  virtual void ReinitAec() = 0;
  virtual AudioTransport* audio_transport() = 0;
  // The receive-only `channel` borrows the RTT of `accociate_send_channel`.
  virtual int AssociateSendChannel(int channel, int accociate_send_channel) = 0;

 protected:
  VoEBase() = default;
  virtual ~VoEBase() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOE_BASE_H_
