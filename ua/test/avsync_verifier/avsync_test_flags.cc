/*
 * Defines the flag variables that the header declares as extern, so each flag's name and type must
 * match there.
 */
#include "ua/test/avsync_verifier/avsync_test_flags.h"

#include "webrtc/rtc_base/flags.h"

DEFINE_int(yuv_fps, 15, "the desired fps of YUV video");
DEFINE_string(wav_file, nullptr, "the full path of WAV file used as the audio source");
DEFINE_string(force_avsv_trials, "",
              "Field trials control experimental feature code which can be forced. "
              "Accepted for A/V sync test runs and not used.");
