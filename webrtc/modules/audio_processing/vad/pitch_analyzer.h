#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PITCH_ANALYZER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PITCH_ANALYZER_H_

namespace webrtc {

// Pitch analysis of 30 ms blocks of the 8 kHz lower band: a weighting and
// whitening LPC filter, an initial lag search over a correlation surface of
// the two block halves at half rate, and two Newton steps that fit the four
// gains of a fractional-delay pitch filter. Lags are in samples at 8 kHz
// (20..140), gains 0..0.45, one per 60-sample sub-frame.
class PitchAnalyzer {
 public:
  static constexpr int kFrame = 240;
  static constexpr int kSubFrames = 4;

  PitchAnalyzer();
  void Analyze(const double* in, double lags[kSubFrames], double gains[kSubFrames]);

  // The correlation surface: 25 rows of 69 columns (two margin columns on
  // each side), zero rows above and below so that every read of the peak
  // refinement stays inside it.
  static constexpr int kSurfaceRows = 25;
  static constexpr int kSurfaceColumns = 69;
  static constexpr int kSurfaceAbove = 2 * kSurfaceColumns;
  static constexpr int kSurfaceSize = kSurfaceAbove + (kSurfaceRows + 1) * kSurfaceColumns;
  // The initial lags (half-rate search, 8 kHz result) from a surface whose
  // row 0 starts at `rows` and its maximum; exposed for tests of the search.
  static void LagsFromSurface(const double* rows, double maximum, int max_row, int max_column,
                              double lags[kSubFrames]);

 private:
  static constexpr int kLookAhead = 24;
  static constexpr int kOrder = 6;
  static constexpr int kFilterBuffer = 190;
  static constexpr int kDecimatedHistory = 72;

  struct PitchFilterState {
    double buffer[kFilterBuffer] = {};
    double damping[5] = {};
    double lag = 50.0;
    double gain = 0;
  };

  void HighPass(const double* in, double* out);
  void Weight(const double* in, double* weighted, double* whitened);
  void InitialLags(const double* weighted, double lags[kSubFrames]);
  // Runs the pitch filter; with derivatives (the 24 look-ahead samples
  // included, state kept) or updating the state over one frame.
  void Filter(const double* in, const double lags[kSubFrames], const double gains[kSubFrames],
              double* out, double (*derivatives)[kFrame + kLookAhead]);

  double decimated_history_[kDecimatedHistory] = {};
  double decimator_states_[4] = {};
  double decimator_delayed_ = 0;
  double high_pass_[2] = {};
  double whitened_history_[kLookAhead] = {};
  PitchFilterState filter_;
  double weighting_input_[kFrame] = {};
  double weighted_state_[kOrder] = {};
  double window_[kFrame];
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PITCH_ANALYZER_H_
