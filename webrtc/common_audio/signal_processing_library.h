#ifndef WEBRTC_COMMON_AUDIO_SIGNAL_PROCESSING_LIBRARY_H_
#define WEBRTC_COMMON_AUDIO_SIGNAL_PROCESSING_LIBRARY_H_

// The whole fixed-point signal-processing library in one include.
#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_energy.h"
#include "webrtc/common_audio/sig_proc_extremes.h"
#include "webrtc/common_audio/sig_proc_fft.h"
#include "webrtc/common_audio/sig_proc_filters.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/common_audio/sig_proc_qmf.h"
#include "webrtc/common_audio/sig_proc_random.h"
#include "webrtc/common_audio/sig_proc_sqrt.h"
#include "webrtc/common_audio/sig_proc_vector.h"

#endif  // WEBRTC_COMMON_AUDIO_SIGNAL_PROCESSING_LIBRARY_H_
