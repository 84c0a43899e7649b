/*
 * Both DecodePNG overloads turn a PNG, from a path or from memory, into packed BGRA pixels through
 * libpng's simplified API. Each zeroes a png_image, sets its version, reads the header and hands
 * over to FinishRead, which bounds the size, reads the pixels and frees libpng's state. The
 * caller's PngImage is written only after the whole read has succeeded, so a failed call leaves it
 * as it was.
 */
#include "ua/video_process/water_mark/png_image.h"

#include <png.h>
#include <string.h>

#include "webrtc/rtc_base/logging.h"

namespace {

// Images beyond this many pixels are refused before their pixels are
// allocated: a hostile header may claim any size.
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;

int FinishRead(png_image* png, PngImage* image) {
  // Must come before PNG_IMAGE_SIZE and the read, which both take the bytes per pixel from it: 4
  // here, so 200x100 needs 80000 bytes.
  png->format = PNG_FORMAT_BGRA;
  // Widened before multiplying: 65536 x 65536 is 0 in 32 bits and would pass the limit.
  if (static_cast<uint64_t>(png->width) * png->height > kMaxPixels) {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "DecodePNG")
        << "DecodePNG error: " << png->width << "x" << png->height << " is too large";
    png_image_free(png);
    return -1;
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(*png));
  // A row stride of 0 asks libpng for rows packed without gaps.
  if (pixels.empty() || !png_image_finish_read(png, nullptr, pixels.data(), 0, nullptr)) {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "DecodePNG") << "DecodePNG error";
    png_image_free(png);
    return -1;
  }
  image->width = static_cast<int32_t>(png->width);
  image->height = static_cast<int32_t>(png->height);
  image->format = static_cast<int32_t>(png->format);
  image->pixels = std::move(pixels);
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "DecodePNG") << "DecodePNG image type:" << image->format;
  png_image_free(png);
  return 0;
}

}  // namespace

int DecodePNG(const std::string& path, PngImage* image) {
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "DecodePNG png fname: ") << path;
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "DecodePNG")
        << "read png head failed:" << path << ",message:" << png.message;
    png_image_free(&png);
    return -1;
  }
  return FinishRead(&png, image);
}

int DecodePNG(const uint8_t* bytes, int length, PngImage* image) {
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "DecodePNG png imageData: ") << length;
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  // Null or empty input never reaches libpng. png.message is still zeroed then, so the log below
  // prints a terminated string.
  if (!bytes || length <= 0 ||
      !png_image_begin_read_from_memory(&png, bytes, static_cast<size_t>(length))) {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "DecodePNG") << "read png head failed:message:" << png.message;
    png_image_free(&png);
    return -1;
  }
  return FinishRead(&png, image);
}
