/*
 * Turns one frame of packed words into speech samples. WebRtcIlbcfix_DecodeImpl unpacks the words
 * and decodes filters and residual, or has both concealed when the frame is missing or damaged;
 * either way the residual then goes through the optional enhancer, the synthesis filter and the
 * output high-pass filter. The IlbcDecoder carries filter memories, lags and old filters from
 * frame to frame, so frames must be decoded in order, after WebRtcIlbcfix_DecoderInitMode.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

#include <string.h>

#include "webrtc/common_audio/sig_proc_filters.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_enhancer.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_residual.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

constexpr size_t kInitialLastLag = 20;
constexpr size_t kInitialPrevLag = 120;
constexpr int16_t kInitialSeed = 777;
constexpr size_t kInitialEnhancerPeriod = 160;  // 40 samples in quarter samples
constexpr size_t kMinLag = 20;

// 4096 is 1.0 in Q12; with the other coefficients zero, such a filter passes its input through
// unchanged.
void SetFlatFilters(int16_t* filters, size_t count) {
  memset(filters, 0, count * kIlbcLpcLength * sizeof(int16_t));
  for (size_t i = 0; i < count; ++i) filters[i * kIlbcLpcLength] = 4096;
}

// A frame is damaged when its start block cannot be, or its last bit is set.
bool Damaged(const IlbcBits& bits, const IlbcFrameMode& mode) {
  // The start block spans two neighbouring subframes, so four subframes offer 3 positions and six
  // offer 5.
  const int16_t last_start = mode.mode == 20 ? 3 : 5;
  return bits.empty_frame != 0 || bits.startIdx < 1 || bits.startIdx > last_start;
}

// Without the enhancer: the lag (20 up to the window's end) whose past best
// predicts the residual's last `window` samples, among positive correlations.
size_t PlainLag(const int16_t* residual, const IlbcFrameMode& mode) {
  // Window plus longest lag stays inside the block: 60 + 99 of 160 samples, 80 + 119 of 240.
  const size_t window = mode.mode == 20 ? 60 : 80;
  const size_t max_lag = mode.mode == 20 ? 99 : 119;
  const int16_t* target = residual + mode.blockl - window;
  const int shift = WebRtcIlbcfix_ProductShift(
      webrtc::SigProcMaxAbsValue16(residual, mode.blockl), window);
  // The shortest lag is the answer when nothing correlates, as in silence. ConcealFrame subtracts
  // its search radius from this value, so it must not be zero.
  size_t best = kMinLag;
  int64_t best_c = 0, best_e = 1;
  bool found = false;
  for (size_t lag = kMinLag; lag <= max_lag; ++lag) {
    const int64_t c = WebRtcIlbcfix_Dot(target, target - lag, window, shift);
    const int64_t e = WebRtcIlbcfix_Dot(target - lag, target - lag, window, shift);
    if (c <= 0 || e <= 0) continue;
    if (!found || WebRtcIlbcfix_BetterNormalised(c, e, best_c, best_e)) {
      found = true;
      best = lag;
      best_c = c;
      best_e = e;
    }
  }
  return best;
}

// Runs the synthesis filter over `count` subframes of `signal`.
void Synthesise(int16_t* signal, size_t count, const int16_t* filters, int16_t* synt_mem) {
  // The filter reads its own past outputs, so the last ones of the previous frame are placed just
  // before the new ones.
  int16_t buffer[kIlbcLpcOrder + kIlbcMaxBlockLength];
  memcpy(buffer, synt_mem, kIlbcLpcOrder * sizeof(int16_t));
  for (size_t sub = 0; sub < count; ++sub) {
    int16_t* out = buffer + kIlbcLpcOrder + sub * kIlbcSubframeLength;
    webrtc::SigProcFilterArQ12(signal + sub * kIlbcSubframeLength, out,
                               filters + sub * kIlbcLpcLength, kIlbcLpcLength, kIlbcSubframeLength);
  }
  const size_t length = count * kIlbcSubframeLength;
  memcpy(signal, buffer + kIlbcLpcOrder, length * sizeof(int16_t));
  // After 160 samples this saves buffer[160] to buffer[169], the last ten outputs.
  memcpy(synt_mem, buffer + length, kIlbcLpcOrder * sizeof(int16_t));
}

}  // namespace

void WebRtcIlbcfix_DecoderInitMode(IlbcDecoder* decoder, const IlbcFrameMode& mode,
                                   int use_enhancer) {
  // This clears the decoder before `mode` is read, so `mode` must not refer to the decoder's own
  // `frame`.
  memset(decoder, 0, sizeof(*decoder));
  decoder->frame = mode;
  memcpy(decoder->lsfdeqold, kIlbcLsfMean, sizeof(decoder->lsfdeqold));
  SetFlatFilters(decoder->old_syntdenum, kIlbcMaxSubframes);
  decoder->last_lag = kInitialLastLag;
  decoder->prevLag = kInitialPrevLag;
  SetFlatFilters(decoder->prevLpc, 1);
  decoder->seed = kInitialSeed;
  decoder->use_enhancer = use_enhancer;
  for (size_t& period : decoder->enh_period) period = kInitialEnhancerPeriod;
}

int WebRtcIlbcfix_DecodeImpl(int16_t* out, const uint16_t* words, IlbcDecoder* decoder,
                             int data_present) {
  // A copy, not a reference, because the failure path below passes it to
  // WebRtcIlbcfix_DecoderInitMode, which wipes the decoder first.
  const IlbcFrameMode mode = decoder->frame;
  int16_t filters[kIlbcMaxSubframes * kIlbcLpcLength];
  int16_t residual[kIlbcMaxBlockLength];
  IlbcBits bits{};
  bool concealed = data_present == 0;
  if (!concealed) {
    uint16_t host[kIlbcMaxFrameWords];
    WebRtcIlbcfix_SwapBytes(words, mode.no_of_words, host);
    WebRtcIlbcfix_UnpackBits(host, &bits, mode);
    concealed = Damaged(bits, mode);
  }
  if (!concealed) {
    WebRtcIlbcfix_IndexConvDec(bits.cb_index);
    int16_t lsf[kIlbcMaxLsfSets * kIlbcLpcOrder];
    WebRtcIlbcfix_SimpleLsfDeQ(lsf, bits.lsf, mode.lpc_n);
    WebRtcIlbcfix_LsfCheck(lsf, mode.lpc_n);
    // Interpolation starts from the previous good frame's last LSF set, so lsfdeqold may be
    // replaced only afterwards. Concealed frames leave it alone.
    WebRtcIlbcfix_InterpolateFilters(filters, decoder->lsfdeqold, lsf, mode);
    if (!WebRtcIlbcfix_DecodeResidual(residual, bits, filters, mode)) {
      WebRtcIlbcfix_DecoderInitMode(decoder, mode, decoder->use_enhancer);
      return -1;
    }
    memcpy(decoder->lsfdeqold, lsf + (mode.lpc_n - 1) * kIlbcLpcOrder,
           kIlbcLpcOrder * sizeof(int16_t));
    WebRtcIlbcfix_RememberGoodFrame(decoder, residual,
                                    filters + (mode.nsub - 1) * kIlbcLpcLength);
  } else {
    int16_t filter[kIlbcLpcLength];
    WebRtcIlbcfix_ConcealFrame(decoder, residual, filter);
    for (size_t sub = 0; sub < mode.nsub; ++sub) {
      memcpy(filters + sub * kIlbcLpcLength, filter, sizeof(filter));
    }
  }

  if (decoder->use_enhancer == 1) {
    // The value 2 comes from WebRtcIlbcfix_NetEqPlc. The history was cleared, so the old filters
    // give way to this frame's first one.
    if (decoder->prev_enh_pl == 2) {
      for (size_t sub = 0; sub < mode.nsub; ++sub) {
        memcpy(decoder->old_syntdenum + sub * kIlbcLpcLength, filters, kIlbcLpcLength * sizeof(int16_t));
      }
    }
    decoder->last_lag = WebRtcIlbcfix_Enhance(out, residual, decoder);
    // The enhanced residual lags by one (20 ms) or two (30 ms) subframes:
    // those take the previous frame's last filters.
    const size_t delayed = mode.mode == 20 ? 1 : 2;
    int16_t shifted[kIlbcMaxSubframes * kIlbcLpcLength];
    // With six subframes and a delay of two, the order becomes old 4 and 5, then new 0 to 3.
    memcpy(shifted, decoder->old_syntdenum + (mode.nsub - delayed) * kIlbcLpcLength,
           delayed * kIlbcLpcLength * sizeof(int16_t));
    memcpy(shifted + delayed * kIlbcLpcLength, filters,
           (mode.nsub - delayed) * kIlbcLpcLength * sizeof(int16_t));
    Synthesise(out, mode.nsub, shifted, decoder->syntMem);
  } else {
    decoder->last_lag = PlainLag(residual, mode);
    memcpy(out, residual, mode.blockl * sizeof(int16_t));
    Synthesise(out, mode.nsub, filters, decoder->syntMem);
  }

  // Shifting the Q12 accumulator by 11 instead of 12 also doubles the output.
  WebRtcIlbcfix_HpFilter(out, mode.blockl, kIlbcHpOutZero, kIlbcHpOutPole, decoder->hpimemx,
                         decoder->hpimemy, 11);
  // The old filters and prev_enh_pl describe the previous frame to the steps above, so both are
  // updated last.
  memcpy(decoder->old_syntdenum, filters, mode.nsub * kIlbcLpcLength * sizeof(int16_t));
  decoder->prev_enh_pl = concealed ? 1 : 0;
  return 0;
}
