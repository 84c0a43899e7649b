#ifndef WEBRTC_VOICE_ENGINE_VOE_FILE_IMPL_H_
#define WEBRTC_VOICE_ENGINE_VOE_FILE_IMPL_H_

#include "webrtc/voice_engine/engine_facet.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace webrtc {

// The file interface over the channels (channel -1: the engine's mixers).
class VoEFileImpl : public VoEFile, private EngineFacet {
 public:
  explicit VoEFileImpl(VoiceEngineImpl* engine);
  ~VoEFileImpl() override;
  VoEFileImpl(const VoEFileImpl&) = delete;
  VoEFileImpl& operator=(const VoEFileImpl&) = delete;

  int Release() override { return ReleaseEngine(); }
  int StartPlayingFileLocally(int channel, const char file_name_utf8[1024], bool loop,
                              FileFormats format, float volume_scaling, int start_point_ms,
                              int stop_point_ms) override;
  int StartPlayingFileLocally(int channel, InStream* stream, FileFormats format,
                              float volume_scaling, int start_point_ms, int stop_point_ms) override;
  int StopPlayingFileLocally(int channel) override;
  int LocalFilePlaying(int channel) override;
  int SetLocalFileVolume(int channel, float scale) override;
  int StartPlayingFileAsMicrophone(int channel, const char file_name_utf8[1024], bool loop,
                                   bool mix_with_microphone, FileFormats format,
                                   float volume_scaling) override;
  int StartPlayingFileAsMicrophone(int channel, InStream* stream, bool mix_with_microphone,
                                   FileFormats format, float volume_scaling) override;
  int StopPlayingFileAsMicrophone(int channel) override;
  int IsPlayingFileAsMicrophone(int channel) override;
  int SetMicFileVolume(int channel, float scale) override;
  int StartRecordingPlayout(int channel, const char* file_name_utf8, CodecInst* compression,
                            int max_size_bytes) override;
  int StopRecordingPlayout(int channel) override;
  int StartRecordingPlayout(int channel, OutStream* stream, CodecInst* compression) override;
  int StartRecordingMicrophone(const char* file_name_utf8, CodecInst* compression,
                               int max_size_bytes) override;
  int StartRecordingMicrophone(OutStream* stream, CodecInst* compression) override;
  int StopRecordingMicrophone() override;

 private:
  int StartDeviceRecording();
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOE_FILE_IMPL_H_
