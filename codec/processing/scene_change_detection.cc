/*
 * Counts the 8x8 luma blocks that differ strongly from the reference and turns the count into a
 * change class. Set loads the report with the caller's map pointer and scroll result, Process
 * fills in the results, and Get copies the report out. The detector type picks the ratios at
 * compile time and decides whether blocks go through MapScreenBlock.
 */
#include "codec/processing/scene_change_detection.h"

namespace WelsVP {

namespace {

// The comparison is strict: 64 samples each off by 5 give 320 and do not count, while off by 6
// they give 384 and do.
constexpr int32_t kMotionBlockSad = 320;

}  // namespace

// Rounds to the nearest count: 99 blocks at 0.5 give 49.5 + 0.5 = 50. The last addition is done in
// double because a float near 4080 cannot hold a step of 0.000001.
int32_t SceneChangeThreshold(int32_t blocks, float ratio) {
  const float product = static_cast<float>(blocks) * ratio + 0.5f;
  return static_cast<int32_t>(static_cast<double>(product) + 0.000001);
}

template <typename Detector>
int32_t CSceneChangeDetection<Detector>::Set(int32_t, void* param) {
  return CopyRecordIn(param, &report_);
}

template <typename Detector>
int32_t CSceneChangeDetection<Detector>::Get(int32_t, void* param) {
  return CopyRecordOut(report_, param);
}

template <typename Detector>
int32_t CSceneChangeDetection<Detector>::Process(int32_t, VpPicture* src, VpPicture* ref) {
  const int32_t width = src->sRect.iRectWidth, height = src->sRect.iRectHeight;
  // Partial blocks at the right and bottom edges are dropped and never compared.
  const int32_t blocks_across = width >> 3, blocks_down = height >> 3;
  const int32_t blocks = blocks_across * blocks_down;
  const int32_t large = SceneChangeThreshold(blocks, Detector::kLargeRatio);
  const int32_t medium = SceneChangeThreshold(blocks, Detector::kMediumRatio);
  // Just the results are reset; the map pointer and scroll result from the last Set stay in use.
  report_.eSceneChangeIdc = kSceneChangeSimilar;
  report_.iMotionBlockNum = 0;
  report_.iFrameComplexity = 0;
  // Without pictures there is nothing to compare (the framework lets a pair
  // of empty records through).
  if (src->pPixel[0] != nullptr && ref->pPixel[0] != nullptr) {
    // A local cursor, so report_ keeps the start of the map. The map needs one byte for each whole
    // block, in raster order.
    uint8_t* map = report_.pStaticBlockIdc;
    for (int32_t j = 0; j < blocks_down; ++j) {
      for (int32_t i = 0; i < blocks_across; ++i) {
        const int32_t x = 8 * i, y = 8 * j;
        const int32_t sad =
            kernels_.pfSad8x8(SampleAt(*src, 0, x, y), src->iStride[0], SampleAt(*ref, 0, x, y), ref->iStride[0]);
        if constexpr (Detector::kScreen) {
          MapScreenBlock(*src, *ref, x, y, sad, map);
          if (map != nullptr)
            ++map;
        } else if (sad > kMotionBlockSad) {
          ++report_.iMotionBlockNum;
        }
      }
    }
  }
  if (report_.iMotionBlockNum >= large)
    report_.eSceneChangeIdc = kSceneChangeLarge;
  else if (report_.iMotionBlockNum >= medium)
    report_.eSceneChangeIdc = kSceneChangeMedium;
  return kVpSuccess;
}

template <typename Detector>
void CSceneChangeDetection<Detector>::MapScreenBlock(const VpPicture& cur, const VpPicture& ref, int32_t x, int32_t y,
                                                     int32_t sad, uint8_t* map) {
  uint8_t mark = kBlockChanged;
  if (sad == 0) {
    mark = kBlockStatic;
  } else {
    const ScrollReport& scroll = report_.sScrollResult;
    const int32_t width = cur.sRect.iRectWidth, height = cur.sRect.iRectHeight;
    const int32_t rx = x + scroll.iScrollMvX, ry = y + scroll.iScrollMvY;
    // The displaced block must lie wholly inside the picture: at width 320, rx may be at most 312.
    // These tests stand before the SAD call so that it never reads outside the picture.
    if (scroll.bScrollDetectFlag && (scroll.iScrollMvX == 0 || scroll.iScrollMvY == 0) && rx >= 0 && rx < width - 7 &&
        ry >= 0 && ry < height - 7 &&
        kernels_.pfSad8x8(SampleAt(cur, 0, x, y), cur.iStride[0], SampleAt(ref, 0, rx, ry), ref.iStride[0]) == 0)
      mark = kBlockScrolled;
  }
  // Static and scrolled blocks add to neither sum. A changed block with a SAD of 320 or less adds
  // to the complexity but not to the motion count.
  if (mark == kBlockChanged) {
    report_.iFrameComplexity += sad;
    if (sad > kMotionBlockSad)
      ++report_.iMotionBlockNum;
  }
  // The map is the caller's; a report without one still gets its class.
  if (map != nullptr)
    *map = mark;
}

// The template bodies live in this file and the header declares both instantiations extern, so
// users of either detector link against these two.
template class CSceneChangeDetection<CSceneChangeDetectorVideo>;
template class CSceneChangeDetection<CSceneChangeDetectorScreen>;

}  // namespace WelsVP
