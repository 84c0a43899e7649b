#ifndef WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_DEFINES_H_
#define WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_DEFINES_H_

#include <stdint.h>

namespace webrtc {

// The audio file formats of the file players and recorders.
enum FileFormats {
  kFileFormatWavFile = 1,
  kFileFormatCompressedFile = 2,
  kFileFormatPreencodedFile = 4,
  kFileFormatPcm16kHzFile = 7,
  kFileFormatPcm8kHzFile = 8,
  kFileFormatPcm32kHzFile = 9,
  kFileFormatPcm48kHzFile = 10,
};

// Told about notification times and the end of a played or recorded file,
// with the id of the object that plays or records. Called with no lock of
// the media file held.
class FileCallback {
 public:
  virtual void PlayNotification(int32_t id, uint32_t durationMs) = 0;
  virtual void RecordNotification(int32_t id, uint32_t durationMs) = 0;
  virtual void PlayFileEnded(int32_t id) = 0;
  virtual void RecordFileEnded(int32_t id) = 0;

 protected:
  virtual ~FileCallback() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_MEDIA_FILE_MEDIA_FILE_DEFINES_H_
