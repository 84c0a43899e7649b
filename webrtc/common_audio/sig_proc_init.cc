/*
 * Fills the process-wide table of function pointers that the inline wrappers call through.
 * SigProcInit hands SigProcInitOnce to pthread_once, which asks the processor for SSE2 once and
 * writes every entry. The counter is raised after the last entry, so a test can tell that racing
 * callers led to one installation.
 */
#include "webrtc/common_audio/sig_proc_init.h"

#include <pthread.h>

#include <atomic>

#include "webrtc/common_audio/sig_proc_energy.h"
#include "webrtc/common_audio/sig_proc_extremes.h"
#include "webrtc/common_audio/sig_proc_vector.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {

// The portable forms serve until SigProcInit runs, so a caller that forgot it
// still computes the right results.
SigProcDispatchTable sig_proc_dispatch = {
    SigProcMaxAbsValue16C,    SigProcMaxAbsValue32C,  SigProcMaxValue16C,
    SigProcMaxValue32C,       SigProcMinValue16C,     SigProcMinValue32C,
    SigProcCrossCorrelationC, SigProcDownsampleFastC, SigProcScaleAndAddVectorsWithRoundC,
};

namespace {

pthread_once_t init_once = PTHREAD_ONCE_INIT;
std::atomic<int> install_count{0};

// SSE2 decides only the 16-bit extremes and the cross-correlation. The other entries get the
// portable form again.
void SigProcInitOnce() {
  const bool sse2 = CpuHasFeature(kSSE2) != 0;
  sig_proc_dispatch.max_abs_value16 = sse2 ? SigProcMaxAbsValue16Sse2 : SigProcMaxAbsValue16C;
  sig_proc_dispatch.max_abs_value32 = SigProcMaxAbsValue32C;
  sig_proc_dispatch.max_value16 = sse2 ? SigProcMaxValue16Sse2 : SigProcMaxValue16C;
  sig_proc_dispatch.max_value32 = SigProcMaxValue32C;
  sig_proc_dispatch.min_value16 = sse2 ? SigProcMinValue16Sse2 : SigProcMinValue16C;
  sig_proc_dispatch.min_value32 = SigProcMinValue32C;
  sig_proc_dispatch.cross_correlation = sse2 ? SigProcCrossCorrelationSse2 : SigProcCrossCorrelationC;
  sig_proc_dispatch.downsample_fast = SigProcDownsampleFastC;
  sig_proc_dispatch.scale_and_add_vectors_with_round = SigProcScaleAndAddVectorsWithRoundC;
  install_count.fetch_add(1);
}

}  // namespace

void SigProcInit() {
  // A caller that arrives during the first run waits here until it ends, so nobody returns to a
  // half-written table.
  pthread_once(&init_once, SigProcInitOnce);
}

int SigProcInstallCount() {
  return install_count.load();
}

}  // namespace webrtc
