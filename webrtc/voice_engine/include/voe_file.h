#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOE_FILE_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOE_FILE_H_

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/system_wrappers/include/stream.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {

// Playing files into a channel's playout or microphone and recording its
// playout or the microphone. Channel -1 means the engine-wide mixers where
// the operation says so. 0 or -1, the reason in the engine's last error.
class VoEFile {
 public:
  static VoEFile* GetInterface(VoiceEngine* voice_engine);
  virtual int Release() = 0;

  virtual int StartPlayingFileLocally(int channel, const char file_name_utf8[1024],
                                      bool loop = false, FileFormats format = kFileFormatPcm16kHzFile,
                                      float volume_scaling = 1.0, int start_point_ms = 0,
                                      int stop_point_ms = 0) = 0;
  virtual int StartPlayingFileLocally(int channel, InStream* stream,
                                      FileFormats format = kFileFormatPcm16kHzFile,
                                      float volume_scaling = 1.0, int start_point_ms = 0,
                                      int stop_point_ms = 0) = 0;
  virtual int StopPlayingFileLocally(int channel) = 0;
  // 1 while the channel plays a file locally.
  virtual int LocalFilePlaying(int channel) = 0;
  virtual int SetLocalFileVolume(int channel, float scale) = 0;

  // Channel -1: the transmit mixer's file, heard by every sending channel.
  virtual int StartPlayingFileAsMicrophone(int channel, const char file_name_utf8[1024],
                                           bool loop = false, bool mix_with_microphone = false,
                                           FileFormats format = kFileFormatPcm16kHzFile,
                                           float volume_scaling = 1.0) = 0;
  virtual int StartPlayingFileAsMicrophone(int channel, InStream* stream,
                                           bool mix_with_microphone = false,
                                           FileFormats format = kFileFormatPcm16kHzFile,
                                           float volume_scaling = 1.0) = 0;
  virtual int StopPlayingFileAsMicrophone(int channel) = 0;
  virtual int IsPlayingFileAsMicrophone(int channel) = 0;
  virtual int SetMicFileVolume(int channel, float scale) = 0;

  // Channel -1: the mixed playout. The size is only traced.
  virtual int StartRecordingPlayout(int channel, const char* file_name_utf8,
                                    CodecInst* compression = nullptr, int max_size_bytes = -1) = 0;
  virtual int StopRecordingPlayout(int channel) = 0;
  virtual int StartRecordingPlayout(int channel, OutStream* stream,
                                    CodecInst* compression = nullptr) = 0;

  // Records the microphone; starts device recording when needed.
  virtual int StartRecordingMicrophone(const char* file_name_utf8, CodecInst* compression = nullptr,
                                       int max_size_bytes = -1) = 0;
  virtual int StartRecordingMicrophone(OutStream* stream, CodecInst* compression = nullptr) = 0;
  // Stops device recording too unless a channel sends.
  virtual int StopRecordingMicrophone() = 0;

 protected:
  VoEFile() = default;
  virtual ~VoEFile() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOE_FILE_H_
