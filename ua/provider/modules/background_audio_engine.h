#ifndef UA_PROVIDER_MODULES_BACKGROUND_AUDIO_ENGINE_H_
#define UA_PROVIDER_MODULES_BACKGROUND_AUDIO_ENGINE_H_

// What the audio device control asks of the voice engine: a channel of its
// own that sends or plays while no peer connection needs one, and the audio
// state's switches for recorded and played data. Called on the WorkerThread
// only; every int result is the voice engine's own (0 success).
class BackgroundAudioEngine {
 public:
  // A new channel's id, or -1.
  virtual int CreateChannel() = 0;
  virtual int DeleteChannel(int channel) = 0;
  // Starts sending with the background codec record {96, "audio", 16000 Hz,
  // 320 samples, mono, rate 0}.
  virtual int StartBackgroundSend(int channel, int flag) = 0;
  virtual int StopSend(int channel) = 0;
  // Plays the channel in the background: the playout device runs for it
  // only while a call does (a channel sends or another plays).
  virtual int StartPlayout(int channel) = 0;
  virtual int StopPlayout(int channel) = 0;
  virtual bool Sending(int channel) = 0;
  virtual bool Playing(int channel) = 0;
  virtual void EnableRecordedData(bool enable) = 0;
  virtual void EnablePlayoutData(bool enable) = 0;

 protected:
  virtual ~BackgroundAudioEngine() = default;
};

#endif  // UA_PROVIDER_MODULES_BACKGROUND_AUDIO_ENGINE_H_
