#ifndef UA_PROVIDER_MODULES_AUDIO_DUMP_FILE_H_
#define UA_PROVIDER_MODULES_AUDIO_DUMP_FILE_H_

#include <stdio.h>

#include <atomic>

// The audio dump switch (off unless set): with it on, the device tests, the
// external streams and the publish recorder write raw PCM to fixed files
// under /tmp/.
class AudioDumpSwitch {
 public:
  static void SetAudioDumpEnabled(bool on) { enabled_ = on; }
  static bool IsAudioDumpEnabled() { return enabled_; }

 private:
  static std::atomic<bool> enabled_;
};

// Opens a dump file for writing without following a planted link: a fixed
// name in /tmp/ may be anyone's. The file is made 0600, or, when it exists,
// emptied only once fstat shows a regular file of ours with one link.
// Null (and a line) otherwise.
FILE* OpenAudioDumpFile(const char* path);

#endif  // UA_PROVIDER_MODULES_AUDIO_DUMP_FILE_H_
