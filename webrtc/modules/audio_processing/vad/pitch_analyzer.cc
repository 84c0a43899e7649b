#include "webrtc/modules/audio_processing/vad/pitch_analyzer.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "webrtc/modules/audio_processing/vad/all_pass_section.h"
#include "webrtc/modules/audio_processing/vad/lpc_float.h"

namespace webrtc {
namespace {

constexpr int kCorrelations = 65;  // half-rate lags 8..72
constexpr int kHalfWidth = 11;
constexpr int kMiddleRow = kHalfWidth;
constexpr int kMaxPeaks = 10;
constexpr double kMinLag = 20;
constexpr double kMaxLag = 140;
constexpr double kMaxGain = 0.45;
constexpr double kPeakDecay = 0.85;

constexpr double kInterpolationWindow[8] = {
    -0.0006755602864, 0.02184247643159, -0.12203175715679, 0.6008648410116,
    0.6008648410116,  -0.12203175715679, 0.02184247643159, -0.0006755602864};
constexpr double kDamping[5] = {-0.07, 0.25, 0.64, 0.25, -0.07};
// Fractional-delay interpolation filters, one row per eighth of a sample.
constexpr double kFractionalDelay[8][9] = {
    {-0.02239172, 0.06653315, -0.1651588, 0.60701334, 0.646714, -0.20249, 0.09926548, -0.04765934,
     0.0175416},
    {-0.01985641, 0.05816127, -0.13991265, 0.44560418, 0.79117042, -0.20266134, 0.09585268,
     -0.0453331, 0.01654127},
    {-0.01463301, 0.04229888, -0.09897035, 0.28284326, 0.90385268, -0.1697695, 0.07704272,
     -0.03584219, 0.01295782},
    {-0.00764851, 0.02184036, -0.04985561, 0.13083307, 0.97545012, -0.10177808, 0.04400902,
     -0.02010737, 0.00719783},
    {0, 0, 0, 0, 1, 0, 0, 0, 0},
    {0.00719783, -0.02010737, 0.04400902, -0.10177808, 0.97545012, 0.13083307, -0.04985561,
     0.02184036, -0.00764851},
    {0.01295782, -0.03584219, 0.07704272, -0.1697695, 0.90385268, 0.28284326, -0.09897035,
     0.04229888, -0.01463301},
    {0.01654127, -0.0453331, 0.09585268, -0.20266134, 0.79117042, 0.44560418, -0.13991265,
     0.05816127, -0.01985641},
};
// Weights of the gain-fluctuation penalty (previous gain, then the four).
constexpr double kGainFluctuation[5][5] = {
    {0.29714285714286, -0.30857142857143, -0.05714285714286, 0.05142857142857, 0.01714285714286},
    {-0.30857142857143, 0.67428571428571, -0.27142857142857, -0.14571428571429, 0.05142857142857},
    {-0.05714285714286, -0.27142857142857, 0.65714285714286, -0.27142857142857, -0.05714285714286},
    {0.05142857142857, -0.14571428571429, -0.27142857142857, 0.67428571428571, -0.30857142857143},
    {0.01714285714286, 0.05142857142857, -0.05714285714286, -0.30857142857143, 0.29714285714286},
};
constexpr double kBandwidthExpansion[7] = {1.0, 0.9, 0.81, 0.729, 0.6561, 0.59049, 0.531441};

// The surface seen through lag coordinates; lags are held doubled so that
// the halfway points are whole numbers.
class Surface {
 public:
  explicit Surface(const double* rows) : rows_(rows) {}
  double At(int row, int column) const {
    return rows_[row * PitchAnalyzer::kSurfaceColumns + column];
  }
  // Halfway between columns j and j + 1 of a row (reads may cross rows).
  double Halfway(int row, int j) const {
    double sum = 0;
    for (int t = 0; t < 8; ++t) sum += kInterpolationWindow[t] * At(row, j - 3 + t);
    return sum;
  }
  // The value at half-rate lags (lag1, lag2) given doubled.
  double Value(int lag1_x2, int lag2_x2) const {
    const int row = (lag1_x2 - lag2_x2) / 2 + kHalfWidth;
    const int column_x2 = lag1_x2 - 12;
    if (column_x2 % 2 == 0) return At(row, column_x2 / 2);
    return Halfway(row, (column_x2 - 1) / 2);
  }

 private:
  const double* const rows_;
};

struct Peak {
  double value;
  double lag1, lag2;  // half rate
};

Peak RefinePeak(const Surface& surface, int row, int column) {
  int l1 = 2 * (column + 6);
  int l2 = l1 + 2 * (kHalfWidth - row);
  double centre = surface.At(row, column);
  // Move to the best diagonal halfway point when it is at least the peak.
  const int moves[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  int best = -1;
  double best_value = 0;
  for (int k = 0; k < 4; ++k) {
    const double v = surface.Value(l1 + moves[k][0], l2 + moves[k][1]);
    if (best < 0 || v > best_value) {
      best = k;
      best_value = v;
    }
  }
  if (best_value >= centre) {
    l1 += moves[best][0];
    l2 += moves[best][1];
    centre = best_value;
  }
  const double pp = surface.Value(l1 + 1, l2 + 1), mm = surface.Value(l1 - 1, l2 - 1);
  const double mp = surface.Value(l1 - 1, l2 + 1), pm = surface.Value(l1 + 1, l2 - 1);
  const double t1 = (surface.Value(l1 + 2, l2) + surface.Value(l1 - 2, l2)) / 2 - centre;
  const double t2 = (surface.Value(l1, l2 + 2) + surface.Value(l1, l2 - 2)) / 2 - centre;
  const double e = (pp + mm + mp + pm - 4 * centre - t1 - t2) / 2;
  const double a00 = -t1 - e, a11 = -t2 - e;
  const double a01 = -(pp + mm - mp - pm) / 2;
  const double g1 = (pp + pm - mm - mp) / 2, g2 = (pp + mp - mm - pm) / 2;
  Peak peak = {centre, l1 / 2.0, l2 / 2.0};
  if (a00 < 1e-7 || a00 * a11 - a01 * a01 < 1e-7) return peak;
  const double s = sqrt(a00), q = a01 / s, r = sqrt(a11 - q * q), u = g1 / s;
  double d2 = ((g2 - u * q) / r) / r;
  double d1 = 0.5 * (u - d2 * q) / s;
  d2 = 0.5 * d2;
  const double length = d1 * d1 + d2 * d2;
  if (length > 1) {
    d1 /= length;
    d2 /= length;
  }
  peak.value = centre + 0.5 * (g1 * d1 + g2 * d2);
  peak.lag1 += d1;
  peak.lag2 += d2;
  return peak;
}

double ClampLag(double lag) { return std::min(kMaxLag, std::max(kMinLag, lag)); }

}  // namespace

PitchAnalyzer::PitchAnalyzer() {
  for (int k = 0; k < kFrame; ++k) {
    const double t = k + 0.5;
    const double s = sin(3.14159265 * (0.3 * t / 240 + 0.7 * t * t / 57600));
    window_[k] = s * s;
  }
}

void PitchAnalyzer::LagsFromSurface(const double* rows, double maximum, int max_row,
                                    int max_column, double lags[kSubFrames]) {
  const Surface surface(rows);
  Peak peaks[kMaxPeaks];
  int count = 0;
  const double threshold = 0.6 * maximum;
  for (int m = 1; m <= 21 && count < kMaxPeaks; ++m) {
    const int first = m <= 11 ? 4 : m - 7;
    const int last = m <= 11 ? m + 53 : 64;
    for (int c = first; c <= last && count < kMaxPeaks; ++c) {
      const double v = surface.At(m, c);
      if (v > threshold && v > surface.At(m - 1, c - 1) && v > surface.At(m - 1, c) &&
          v > surface.At(m + 1, c) && v > surface.At(m + 1, c + 1)) {
        peaks[count++] = RefinePeak(surface, m, c);
      }
    }
  }
  if (count == 0) {
    const double lag1 = max_column + 6;
    const double lag2 = lag1 + kHalfWidth - max_row;
    lags[0] = lags[1] = ClampLag(lag1);
    lags[2] = lags[3] = ClampLag(lag2);
    return;
  }
  int winner = 0;
  double best = 0;
  for (int k = 0; k < count; ++k) {
    const double score = peaks[k].value * pow(kPeakDecay, log(peaks[k].lag1 + peaks[k].lag2));
    if (k == 0 || score > best) {
      winner = k;
      best = score;
    }
  }
  lags[0] = lags[1] = ClampLag(2 * peaks[winner].lag1);
  lags[2] = lags[3] = ClampLag(2 * peaks[winner].lag2);
}

void PitchAnalyzer::HighPass(const double* in, double* out) {
  for (int n = 0; n < kFrame; ++n) {
    const double x = in[n];
    out[n] = x + high_pass_[1];
    high_pass_[1] = high_pass_[0] - 1.9952459171827 * x + 1.86864659625574 * out[n];
    high_pass_[0] = 0.996004 * x - 0.8836 * out[n];
  }
}

void PitchAnalyzer::Weight(const double* in, double* weighted, double* whitened) {
  double work[2 * kFrame];
  memcpy(work, weighting_input_, sizeof(weighting_input_));
  memcpy(work + kFrame, in, kFrame * sizeof(double));
  memcpy(weighting_input_, in, kFrame * sizeof(double));
  constexpr int kSub = kFrame / kSubFrames;
  for (int n = 0; n < kSubFrames; ++n) {
    double windowed[kFrame];
    const double* segment = work + kSub * (n + 1);
    for (int k = 0; k < kFrame; ++k) windowed[k] = segment[k] * window_[k];
    double r[kOrder + 1], a[kOrder + 1], expanded[kOrder + 1];
    AutoCorrelationFloat(windowed, kFrame, kOrder, r);
    r[0] = 1.01 * r[0] + 1.0;
    LevinsonDurbinFloat(r, a, kOrder);
    for (int k = 0; k <= kOrder; ++k) expanded[k] = a[k] * kBandwidthExpansion[k];
    for (int i = 0; i < kSub; ++i) {
      const int position = kFrame + kSub * n + i;
      double fir = 0, white = 0;
      for (int k = 0; k <= kOrder; ++k) {
        fir += a[k] * work[position - k];
        white += expanded[k] * work[position - k];
      }
      double y = fir;
      for (int k = 1; k <= kOrder; ++k) y -= expanded[k] * weighted_state_[k - 1];
      if (expanded[0] < 0.9999 || expanded[0] > 1.0001) y /= expanded[0];
      memmove(weighted_state_ + 1, weighted_state_, (kOrder - 1) * sizeof(double));
      weighted_state_[0] = y;
      weighted[kSub * n + i] = y;
      whitened[kSub * n + i] = white;
    }
  }
}

void PitchAnalyzer::InitialLags(const double* weighted, double lags[kSubFrames]) {
  // Decimate by two through the half-band all-pass pair.
  constexpr int kDecimated = kFrame / 2;
  double b[kDecimatedHistory + kDecimated];
  memcpy(b, decimated_history_, sizeof(decimated_history_));
  for (int n = 0; n < kDecimated; ++n) {
    const double even_in = n == 0 ? decimator_delayed_ : weighted[2 * n - 1];
    const double odd_in = weighted[2 * n];
    double even = AllPassSection(even_in, kEvenChainFactors[0], &decimator_states_[2]);
    even = AllPassSection(even, kEvenChainFactors[1], &decimator_states_[3]);
    double odd = AllPassSection(odd_in, kOddChainFactors[0], &decimator_states_[0]);
    odd = AllPassSection(odd, kOddChainFactors[1], &decimator_states_[1]);
    b[kDecimatedHistory + n] = even + odd;
  }
  decimator_delayed_ = weighted[kFrame - 1];
  for (int k = kDecimatedHistory; k < kDecimatedHistory + kDecimated; ++k) {
    b[k] += 0.75 * b[k - 1] - 0.25 * b[k - 2];
  }
  memcpy(decimated_history_, b + kDecimated, sizeof(decimated_history_));

  // Normalised correlations of each half with its lagged past.
  double correlations[2][kCorrelations];
  for (int half = 0; half < 2; ++half) {
    const double* current = b + kDecimatedHistory + 60 * half;
    for (int j = 0; j < kCorrelations; ++j) {
      const double* lagged = current - (j + 8);
      double cross = 0, energy = 1e-13;
      for (int n = 0; n < 60; ++n) {
        cross += current[n] * lagged[n];
        energy += lagged[n] * lagged[n];
      }
      correlations[half][j] = cross / sqrt(energy);
    }
  }
  double* c1 = correlations[0];
  double* c2 = correlations[1];
  const double bias = std::min(0.8, 4 * filter_.gain * filter_.gain);
  const double previous = log(0.5 * filter_.lag);
  for (int k = 0; k < kCorrelations; ++k) {
    const double distance = log(k + 8.0) - previous;
    c1[k] *= 1 + bias * exp(-5 * distance * distance);
  }
  const double taper[3] = {0.2, 0.5, 0.98};
  for (double* c : {c1, c2}) {
    for (int k = 0; k < 3; ++k) {
      c[k] *= taper[k];
      c[kCorrelations - 1 - k] *= taper[k];
    }
  }

  double storage[kSurfaceSize] = {};
  double* rows = storage + kSurfaceAbove;
  auto at = [rows](int row, int column) -> double& { return rows[row * kSurfaceColumns + column]; };
  double maximum = c1[0] + c2[0];
  int max_row = kMiddleRow, max_column = 2;
  if (maximum <= 0) {
    maximum = 0;
    max_row = 0;
    max_column = 0;
  }
  auto put = [&](int row, int column, double value) {
    at(row, column) = value;
    if (value > maximum) {
      maximum = value;
      max_row = row;
      max_column = column;
    }
  };
  for (int k = 0; k < kCorrelations; ++k) put(kMiddleRow, k + 2, c1[k] + c2[k]);
  for (int d = kHalfWidth; d >= 1; --d) {
    const double a = d == 11 ? 0.2 : d == 10 ? 0.9 : 1.0;
    for (int i = 0; i <= kCorrelations - 1 - d; ++i) {
      const double r = (i + 12.0) / (i + d + 12.0);
      const double weight = a * r * (2 - r);
      put(kMiddleRow - d, i + 2, weight * (c1[i] + c2[i + d]));
      put(kMiddleRow + d, i + d + 2, weight * (c1[i + d] + c2[i]));
    }
  }
  LagsFromSurface(rows, maximum, max_row, max_column, lags);
}

void PitchAnalyzer::Filter(const double* in, const double lags[kSubFrames],
                           const double gains[kSubFrames], double* out,
                           double (*derivatives)[kFrame + kLookAhead]) {
  constexpr int kSub = kFrame / kSubFrames;
  const bool with_derivatives = derivatives != nullptr;
  double work[kFilterBuffer + kFrame + kLookAhead] = {};
  memcpy(work, filter_.buffer, sizeof(filter_.buffer));
  double damping[5];
  memcpy(damping, filter_.damping, sizeof(damping));
  double derivative_damping[kSubFrames][5] = {};
  double multipliers[kSubFrames] = {};
  if (with_derivatives) memset(derivatives, 0, kSubFrames * sizeof(derivatives[0]));

  double lag = filter_.lag, gain = filter_.gain;
  if (lags[0] > 1.5 * lag || lags[0] < 0.67 * lag) {
    // A jump restarts the interpolation at the new lag.
    lag = lags[0];
    gain = gains[0];
    multipliers[0] = 1.0;
  }
  int i = 0;
  for (int m = 0; m < kSubFrames; ++m) {
    const double lag_step = (lags[m] - lag) / 5, gain_step = (gains[m] - gain) / 5;
    for (int step = 0; step < 5; ++step) {
      lag += lag_step;
      gain += gain_step;
      const double delay = lag + 1.5;
      int offset = static_cast<int>(floor(delay + 1.0));
      int fraction = static_cast<int>(floor(8 * (offset - delay)));
      if (fraction > 7) {  // a whole delay: the same tap one sample later
        fraction = 0;
        --offset;
      }
      const double* coefficients = kFractionalDelay[fraction];
      if (with_derivatives) {
        multipliers[m] = std::min(1.0, multipliers[m] + 0.2);
        if (m > 0) multipliers[m - 1] -= 0.2;
      }
      const int count = kSub / 5 + (with_derivatives && m == 3 && step == 4 ? kLookAhead : 0);
      for (int s = 0; s < count; ++s, ++i) {
        const int p = i + kFilterBuffer;
        memmove(damping + 1, damping, 4 * sizeof(double));
        double v = 0;
        for (int t = 0; t < 9; ++t) v += work[p - offset + t] * coefficients[t];
        damping[0] = gain * v;
        if (with_derivatives) {
          const int l = i - offset;
          for (int j = 0; j < kSubFrames; ++j) {
            memmove(derivative_damping[j] + 1, derivative_damping[j], 4 * sizeof(double));
            derivative_damping[j][0] = 0;
          }
          for (int j = 0; j <= m; ++j) {
            double w = 0;
            for (int t = std::max(0, -l); t < 9; ++t) w += derivatives[j][l + t] * coefficients[t];
            derivative_damping[j][0] = multipliers[j] * v + gain * w;
            double d = 0;
            for (int t = 0; t < 5; ++t) d -= derivative_damping[j][t] * kDamping[t];
            derivatives[j][i] = d;
          }
        }
        double damped = 0;
        for (int t = 0; t < 5; ++t) damped += damping[t] * kDamping[t];
        out[i] = in[i] - damped;
        work[p] = in[i] + out[i];
      }
    }
  }
  if (!with_derivatives) {
    memcpy(filter_.buffer, work + kFrame, sizeof(filter_.buffer));
    memcpy(filter_.damping, damping, sizeof(damping));
    filter_.lag = lag;
    filter_.gain = gain;
  }
}

void PitchAnalyzer::Analyze(const double* in, double lags[kSubFrames],
                            double gains[kSubFrames]) {
  double high_passed[kFrame], weighted[kFrame];
  double whitened[kFrame + kLookAhead];
  HighPass(in, high_passed);
  memcpy(whitened, whitened_history_, sizeof(whitened_history_));
  Weight(high_passed, weighted, whitened + kLookAhead);
  memcpy(whitened_history_, whitened + kFrame, sizeof(whitened_history_));
  InitialLags(weighted, lags);

  double energy = 0;
  for (double x : whitened) energy += x * x;
  // A silent block has no gain to fit; the penalties alone decide.
  const double norm = energy > 0 ? 1 / energy : 0;
  for (int k = 0; k < kSubFrames; ++k) gains[k] = 0.27;
  double out[kFrame + kLookAhead];
  double derivatives[kSubFrames][kFrame + kLookAhead];
  for (int iteration = 0; iteration < 2; ++iteration) {
    Filter(whitened, lags, gains, out, derivatives);
    double gradient[kSubFrames], hessian[kSubFrames][kSubFrames] = {};
    for (int k = 0; k < kSubFrames; ++k) {
      double g = 0;
      for (int n = 0; n < kFrame + kLookAhead; ++n) g += out[n] * derivatives[k][n];
      gradient[k] = norm * g;
      for (int m = 0; m <= k; ++m) {
        double h = 0;
        for (int n = 0; n < kFrame + kLookAhead; ++n) h += derivatives[m][n] * derivatives[k][n];
        hessian[k][m] = norm * h;
      }
    }
    for (int k = 0; k < kSubFrames; ++k) {
      double penalty = kGainFluctuation[k + 1][0] * filter_.gain;
      for (int m = 0; m < kSubFrames; ++m) penalty += kGainFluctuation[k + 1][m + 1] * gains[m];
      gradient[k] += 3.0 * penalty;
      for (int m = 0; m <= k; ++m) hessian[k][m] += 3.0 * kGainFluctuation[k + 1][m + 1];
      const double t = 1 / (1 - gains[k]);
      const double barrier = 0.005 * t * t;
      if (k < 3) {
        gradient[k] += barrier;
        hessian[k][k] += 2 * t * barrier;
      } else {
        gradient[k] += 1.33 * barrier;
        hessian[k][k] += 2.66 * t * barrier;
      }
    }
    // Solve H·delta = -gradient by H = L·D·L' over the lower triangle.
    double lower[kSubFrames][kSubFrames] = {}, diagonal[kSubFrames];
    for (int j = 0; j < kSubFrames; ++j) {
      double d = hessian[j][j];
      for (int k = 0; k < j; ++k) d -= lower[j][k] * lower[j][k] * diagonal[k];
      diagonal[j] = d;
      for (int r = j + 1; r < kSubFrames; ++r) {
        double v = hessian[r][j];
        for (int k = 0; k < j; ++k) v -= lower[r][k] * lower[j][k] * diagonal[k];
        lower[r][j] = v / d;
      }
    }
    double z[kSubFrames], delta[kSubFrames];
    for (int r = 0; r < kSubFrames; ++r) {
      double v = -gradient[r];
      for (int k = 0; k < r; ++k) v -= lower[r][k] * z[k];
      z[r] = v;
    }
    for (int r = kSubFrames - 1; r >= 0; --r) {
      double v = z[r] / diagonal[r];
      for (int k = r + 1; k < kSubFrames; ++k) v -= lower[k][r] * delta[k];
      delta[r] = v;
    }
    for (int k = 0; k < kSubFrames; ++k) {
      gains[k] = std::min(kMaxGain, std::max(0.0, gains[k] + delta[k]));
    }
  }
  Filter(whitened, lags, gains, out, nullptr);
}

}  // namespace webrtc
