#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOICE_ENGINE_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOICE_ENGINE_H_

namespace webrtc {

// The voice engine object: one reference-counted engine behind the base,
// codec, file, network and RTP/RTCP interfaces. Each interface lookup adds a
// reference and the interface's Release drops it; the last release
// terminates the engine (all channels destroyed, devices stopped) and
// deletes it.
class VoiceEngine {
 public:
  // A new engine holding one reference for the caller.
  static VoiceEngine* Create();
  // Drops the caller's reference and empties it; false for an empty one.
  // True also when other holders keep the engine alive (a warning names
  // how many references remain).
  static bool Delete(VoiceEngine*& voice_engine);

  // Drops one reference; the count that remains.
  virtual int Release() = 0;

 protected:
  VoiceEngine() = default;
  virtual ~VoiceEngine() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOICE_ENGINE_H_
