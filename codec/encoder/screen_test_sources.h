#ifndef CODEC_ENCODER_SCREEN_TEST_SOURCES_H_
#define CODEC_ENCODER_SCREEN_TEST_SOURCES_H_

// Screen content made by ffmpeg at test time, for the tests and benchmarks
// of intra block copy: a text window on a still desktop, its text drawn from
// six glyphs of 6x8 samples in cells of 8x12 (the first glyph a space).

#include <string>

namespace wels_test {

// The lavfi graph of a w x h text page whose text moves `speed` rows up per
// frame, in ink of luma `ink` on paper of luma `paper`.
inline std::string TextPage(int w, int h, int speed, int paper = 235, int ink = 30) {
  const std::string row = "(Y+" + std::to_string(speed) + "*N)";
  const std::string glyph = "mod(floor(X/8)*7+floor(" + row + "/12)*13+floor(X/8)*floor(" + row + "/12)\\,6)";
  const std::string y = "mod(" + row + "\\,12)";
  const std::string p = std::to_string(paper), i = std::to_string(ink);
  return "nullsrc=s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=30,format=yuv420p,geq=lum='if(eq(" +
         glyph + "\\,0)+gt(mod(X\\,8)\\,5)+lt(" + y + "\\,2)+gt(" + y + "\\,9)\\," + p +
         "\\,if(gt(mod(sin(mod(X\\,8)*12.9898+" + y + "*78.233+" + glyph + "*37.719)*43758.5453\\,1)\\,0.55)\\," + i +
         "\\," + p + "))':cb=128:cr=128";
}

// A 256x192 text window scrolling 3 rows a frame at (48, 48) of a still
// 352x288 desktop.
inline std::string ScrollingTextWindow() {
  return "color=c=0x3a6ea5:s=352x288:r=30[d];" + TextPage(256, 192, 3) + "[w];[d][w]overlay=x=48:y=48";
}

// A still 160x120 text window moved 6 right and 3 down a frame across a
// still 352x288 desktop.
inline std::string MovedTextWindow() {
  return "color=c=0x3a6ea5:s=352x288:r=30[d];" + TextPage(160, 120, 0) + "[w];[d][w]overlay=x='16+6*n':y='24+3*n'";
}

// A still 160x120 text window on a still 352x288 desktop, where on the
// second frame a 192x144 window of light text on dark opens at (144, 120):
// new content that only the picture itself holds again.
inline std::string OpeningTextWindow() {
  return "color=c=0x3a6ea5:s=352x288:r=30[d];" + TextPage(160, 120, 0) + "[w];" + TextPage(192, 144, 0, 30, 235) +
         "[n];[d][w]overlay=x=16:y=24[s];[s][n]overlay=x=144:y=120:enable='gte(n\\,1)'";
}

}  // namespace wels_test

#endif  // CODEC_ENCODER_SCREEN_TEST_SOURCES_H_
