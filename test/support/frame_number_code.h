#ifndef TEST_SUPPORT_FRAME_NUMBER_CODE_H_
#define TEST_SUPPORT_FRAME_NUMBER_CODE_H_

#include <stdint.h>

#include <optional>
#include <string>

namespace kiv_test {

// A frame's own number written into its picture as a 2-D block code at the
// middle of its top edge, so that a receiver matches every frame it gets to
// the frame pushed: two rows of 16 cells of 16x16 pixels, the first row the
// number's 16 bits (most significant first), the second a check word made
// from them, each cell black (luma 16) for 0 and white (235) for 1, its
// chroma grey.
// Large, flat cells survive a lossy encoder and a rescaled picture, and the
// middle survives a sender's crop to another aspect (640x360 sent as 4:3).
constexpr int kFrameCodeCell = 16;
constexpr int kFrameCodeWidth = 16 * kFrameCodeCell;
constexpr int kFrameCodeHeight = 2 * kFrameCodeCell;

// Stamps `number` into the packed I420 picture `i420` of width x height
// (at least kFrameCodeWidth x kFrameCodeHeight).
void StampFrameNumber(uint8_t* i420, int width, int height, uint16_t number);

// The number of a packed I420 picture of width x height that was stamped
// at sent_width x sent_height; the cells are read where a crop of the sent
// picture's middle to the received aspect and a rescale put them. None when
// the code does not check (a damaged or unstamped picture).
std::optional<uint16_t> ReadFrameNumber(const uint8_t* i420, int width, int height,
                                        int sent_width, int sent_height);

// The part of a sent_width x sent_height picture that a sender keeps for a
// picture of width x height: its middle at that aspect (all of it when the
// aspects are within 5 %: a stretch), as ffmpeg's crop filter takes it.
struct SentRegion {
  int x = 0, y = 0, width = 0, height = 0;
};
SentRegion VisibleRegion(int width, int height, int sent_width, int sent_height);

// Makes `frames` pictures of ffmpeg's lavfi `pattern` ("testsrc2",
// "mandelbrot") at width x height and 30 fps as packed I420 in
// `dir`/`name`, each stamped with its index; the path, or empty when ffmpeg
// failed (the reason in *why).
std::string MakeNumberedVideo(const std::string& dir, const std::string& name,
                              const std::string& pattern, int width, int height, int frames,
                              std::string* why);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FRAME_NUMBER_CODE_H_
