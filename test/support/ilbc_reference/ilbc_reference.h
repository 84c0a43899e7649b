#ifndef TEST_SUPPORT_ILBC_REFERENCE_ILBC_REFERENCE_H_
#define TEST_SUPPORT_ILBC_REFERENCE_ILBC_REFERENCE_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace kiv_test {

// iLBC frames (38 bytes each for 20 ms, 50 for 30 ms, concatenated) against
// ffmpeg's own iLBC decoder, an independent implementation:
//
//   const std::vector<int16_t> ours = IlbcDecodeFrames(30, frames, false);
//   const std::vector<int16_t> theirs = FfmpegIlbcDecode(30, frames, &error);
//   const double db = IlbcSegmentalSnrDb(ours, theirs, IlbcBestLag(ours, theirs), ours);
//
// ffmpeg runs no enhancer: its output lines up with our decoder's plain path.

// Our decoder's output of the frames, each decoded as it stands from a
// decoder made for `frame_ms` (20 or 30), with or without the enhancer.
std::vector<int16_t> IlbcDecodeFrames(int frame_ms, const std::string& frames, bool enhancer);

// ffmpeg's decode of the frames as an RFC 3952 storage file ("#!iLBC20\n" or
// "#!iLBC30\n", then the frames); empty with `error` set when ffmpeg failed
// or printed anything.
std::vector<int16_t> FfmpegIlbcDecode(int frame_ms, const std::string& frames, std::string* error);

// The lag within +-80 samples at which `b` best matches `a` (b[n + lag] ~ a[n]).
int IlbcBestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

// Segmental SNR (dB) of `test` (shifted by `lag`) against `reference` over
// the 20 ms segments (at 8 kHz) where `active` is speech (above -45 dBFS),
// each segment's SNR limited to -10..60 dB; -100 when no segment is active.
double IlbcSegmentalSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test,
                          int lag, const std::vector<int16_t>& active);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_ILBC_REFERENCE_ILBC_REFERENCE_H_
