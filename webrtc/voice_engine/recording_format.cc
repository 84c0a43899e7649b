/*
 * Chooses a recording's container and codec from the requested codec's name, ignoring case, so
 * "pcmu" also gives WAV; the requested codec itself is passed on unchanged.
 */
#include "webrtc/voice_engine/recording_format.h"

#include <strings.h>

namespace webrtc {

RecordingFormat RecordingFormatFor(const CodecInst* requested) {
  if (requested == nullptr) {
    return {kFileFormatPcm16kHzFile, {100, "L16", 16000, 320, 1, 320000}};
  }
  const bool wav = strcasecmp(requested->plname, "L16") == 0 ||
                   strcasecmp(requested->plname, "PCMU") == 0 ||
                   strcasecmp(requested->plname, "PCMA") == 0;
  return {wav ? kFileFormatWavFile : kFileFormatCompressedFile, *requested};
}

}  // namespace webrtc
