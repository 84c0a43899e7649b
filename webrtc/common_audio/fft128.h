#ifndef WEBRTC_COMMON_AUDIO_FFT128_H_
#define WEBRTC_COMMON_AUDIO_FFT128_H_

namespace webrtc {

// In-place real FFT of exactly 128 floats with tables fixed at build time:
// the same layout and results as SigProcRealDftFloat for n = 128. The SSE2
// path is chosen once, at construction, from CpuHasFeature.
class Fft128 {
 public:
  Fft128();

  // a: 128 samples in, the packed spectrum out (a[0] = R[0], a[1] = R[64],
  // a[2k] = R[k], a[2k+1] = I[k], the sine entering positively).
  void Forward(float* a) const;
  // The packed spectrum in, 64 times the time signal out.
  void Inverse(float* a) const;

  bool use_vector_path() const { return use_vector_path_; }

 private:
  bool use_vector_path_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FFT128_H_
