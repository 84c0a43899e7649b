/*
 * Chooses a published size in two ways: with no configured size the long side drops to a fixed
 * step, otherwise the areas of frame and configuration decide which of them wins. Dimensions that
 * are not positive return the frame untouched, which also keeps the divisions below from dividing
 * by zero.
 */
#include "ua/provider/modules/screen_resolution_rule.h"

namespace {

// One more than the 4K area, so the strict comparisons still count exactly 3840 x 2160 as small.
constexpr int32_t kAreaLimit = 3840 * 2160 + 1;

// The rule's products are 32-bit: they wrap, as unsigned arithmetic does,
// instead of overflowing.
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t Down16(int32_t x) { return x & ~15; }
int32_t Down2(int32_t x) { return x & ~1; }
int32_t LongSideTarget(int32_t side) { return side <= 2880 ? 1920 : side <= 3840 ? 2880 : 3840; }

ScreenSize Unconfigured(ScreenSize frame) {
  const int32_t w = frame.width;
  const int32_t h = frame.height;
  if (w > h) {
    if (w <= 1920) return frame;
    const int32_t t = LongSideTarget(w);
    // Multiplying first keeps the precision: 2560 x 1440 gives 1440 * 1920 / 2560 = 1080, so 1920
    // x 1080.
    return {t, Down2(Mul(h, t) / w)};
  }
  if (h <= 1920) return frame;
  const int32_t t = LongSideTarget(h);
  return {Down16(Mul(w, t) / h), t};
}

ScreenSize Configured(ScreenSize frame, ScreenSize configured) {
  const int32_t w = frame.width;
  const int32_t h = frame.height;
  const bool landscape = w > h;
  const int32_t configured_area = Mul(configured.width, configured.height);
  const int32_t frame_area = Mul(w, h);
  const bool configured_small = configured_area < kAreaLimit;
  const bool frame_small = frame_area < kAreaLimit;
  // The frame keeps about its own size when the configuration would enlarge it: 1280 x 720 stays
  // so under 1920 x 1080.
  if ((configured_small && configured_area > frame_area) || (!configured_small && frame_small)) {
    if (landscape) return {Down16(w), Down2(Mul(h, Down16(w)) / w)};
    return {Down16(Mul(w, Down2(h)) / h), Down2(h)};
  }
  if (configured_small) {
    if (landscape) return {Down16(configured.width), Down2(configured.height)};
    return {Down2(configured.width), Down16(configured.height)};
  }
  if (landscape) return {3840, Down2(Mul(h, 3840) / w)};
  return {Down16(Mul(w, 3840) / h), 3840};
}

}  // namespace

ScreenSize ScreenResolution(ScreenSize frame, ScreenSize configured) {
  if (frame.width <= 0 || frame.height <= 0) return frame;
  if (configured.width == 0 && configured.height == 0) return Unconfigured(frame);
  if (configured.width <= 0 || configured.height <= 0) return frame;
  return Configured(frame, configured);
}
