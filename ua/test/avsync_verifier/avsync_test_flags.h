#ifndef UA_TEST_AVSYNC_VERIFIER_AVSYNC_TEST_FLAGS_H_
#define UA_TEST_AVSYNC_VERIFIER_AVSYNC_TEST_FLAGS_H_

// The service's command-line inputs of an A/V sync test run beside the YUV
// source's (yuv_file, yuv_width, yuv_height, with the local video source): a
// WAV file as the audio source; yuv_fps and force_avsv_trials are accepted
// and not used.
namespace rtc_flags_yuv_fps {
extern int FLAG_yuv_fps;
}
namespace rtc_flags_wav_file {
extern const char* FLAG_wav_file;
}
namespace rtc_flags_force_avsv_trials {
extern const char* FLAG_force_avsv_trials;
}
using rtc_flags_force_avsv_trials::FLAG_force_avsv_trials;
using rtc_flags_wav_file::FLAG_wav_file;
using rtc_flags_yuv_fps::FLAG_yuv_fps;

#endif  // UA_TEST_AVSYNC_VERIFIER_AVSYNC_TEST_FLAGS_H_
