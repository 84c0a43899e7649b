/*
 * Checks the predictors and update functions in two ways: on hand-built caches with vectors worked
 * out beforehand, and on random caches against a second derivation of the rules. A cache starts
 * with every entry unavailable, and a case switches on the neighbours it needs. The model
 * functions build on one another: an entry is read into a partition, three partitions are gathered
 * around a block, and the median, directional and skip rules choose among them. The update tests
 * fill cache and macroblock with marker values, so that a write outside the expected blocks shows
 * up.
 */
#include "codec/encoder/mv_pred.h"

#include <string.h>

#include <algorithm>

#include "codec/encoder/macroblock.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {

// For the comparisons below (found by argument-dependent lookup).
static bool operator==(const SMVUnitXY& a, const SMVUnitXY& b) { return a.iMvX == b.iMvX && a.iMvY == b.iMvY; }
// Lets gtest print a mismatching vector. It has to sit in wels itself, since argument-dependent
// lookup does not reach into the unnamed namespace.
static std::ostream& operator<<(std::ostream& os, const SMVUnitXY& mv) {
  return os << "(" << mv.iMvX << ", " << mv.iMvY << ")";
}

namespace {

// Entries of the cache around block 0.
constexpr int kTopLeft = 0, kTop = 1, kTopRight16 = 5, kLeft = 6;

// A prediction cache without neighbours. Value initialisation alone would leave reference index 0,
// which counts as an available picture, so the constructor marks each entry REF_NOT_AVAIL.
struct Cache {
  SMvPredCache c;
  Cache() : c() {
    for (int i = 0; i < 30; ++i) Set(i, REF_NOT_AVAIL, 0, 0);
  }
  // Returns the cache so that calls can be chained. Nothing is checked: the caller keeps the
  // vector at zero for REF_NOT_AVAIL and REF_INTRA entries.
  Cache& Set(int entry, int8_t ref, int16_t x, int16_t y) {
    c.iRefIndexCache[entry] = ref;
    c.sMvCache[entry] = {x, y};
    return *this;
  }
};

// The start value (-999, -999) is one that no case expects, so a predictor that leaves its output
// unwritten is caught.
SMVUnitXY Predict(const Cache& cache, int k, int width, int8_t ref, SSlice* slice = nullptr) {
  SMVUnitXY mv = {-999, -999};
  PredictMv(&cache.c, k, width, ref, &mv, slice);
  return mv;
}

TEST(MvPredTest, MedianCasesOfThePredictor) {
  struct Case {
    const char* what;
    Cache cache;
    int8_t ref;
    SMVUnitXY expected;
  };
  // The median is taken per component and may mix neighbours: (4, 0), (8, 4) and (-2, 12) give x =
  // 4 from the left and y = 4 from above. The intra case and the one after it differ only in entry
  // 5. Intra counts as available, so the left is the single match and gives (1, 1); when entry 5
  // is missing, (7, 7) steps in, two match, and the median is (3, 3).
  const Case cases[] = {
      {"no neighbour", Cache(), 0, {0, 0}},
      {"top row, coded left", Cache().Set(kLeft, 0, 5, -3), 0, {5, -3}},
      {"top row, coded left of another reference", Cache().Set(kLeft, 1, 5, -3), 0, {5, -3}},
      {"two of three match: median",
       Cache().Set(kLeft, 0, 4, 0).Set(kTop, 0, 8, 4).Set(kTopRight16, 1, -2, 12),
       0,
       {4, 4}},
      {"only the above-right matches",
       Cache().Set(kLeft, 1, 1, 1).Set(kTop, 1, 2, 2).Set(kTopRight16, 0, 9, 9),
       0,
       {9, 9}},
      {"an intra above-right stays",
       Cache().Set(kLeft, 0, 1, 1).Set(kTop, 1, 3, 3).Set(kTopRight16, REF_INTRA, 0, 0).Set(kTopLeft, 0, 7, 7),
       0,
       {1, 1}},
      {"a missing above-right gives way to the above-left",
       Cache().Set(kLeft, 0, 1, 1).Set(kTop, 1, 3, 3).Set(kTopLeft, 0, 7, 7),
       0,
       {3, 3}},
      {"none matches: median", Cache().Set(kLeft, 2, -5, 6).Set(kTop, 1, 3, -1).Set(kTopRight16, 2, 0, 40), 0, {0, 6}},
  };
  // Block 0 is entry 7, so at width 4 its neighbours are entries 6 (left), 1 (above), 5
  // (above-right) and 0 (above-left).
  for (const Case& c : cases) EXPECT_EQ(c.expected, Predict(c.cache, 0, 4, c.ref)) << c.what;
}

TEST(MvPredTest, DirectionalRulesOfTheHalves) {
  // 8x16 left half: the left neighbour when it has the reference.
  Cache left_half = Cache().Set(kLeft, 0, 6, 6).Set(kTop, 0, 1, 1).Set(2, 0, 1, 1).Set(3, 0, 1, 1);
  SMVUnitXY mv;
  PredictMv8x16(&left_half.c, 0, 0, &mv, nullptr);
  EXPECT_EQ((SMVUnitXY{6, 6}), mv);
  // No entry has reference 1, so the left vector may not be taken directly; the median of (6, 6),
  // (1, 1) and (1, 1) is (1, 1).
  PredictMv8x16(&left_half.c, 0, 1, &mv, nullptr);
  EXPECT_EQ(Predict(left_half, 0, 2, 1), mv) << "another reference falls back to the median";
  // 8x16 right half: the above-right, or the above-left when that is missing.
  Cache right_half = Cache().Set(5, 0, 9, -9).Set(2, 0, 4, 4).Set(8, 1, 0, 0).Set(3, 1, 2, 2);
  // Block 4 is entry 9: its left is entry 8, above is 3, above-right is 5 and above-left is 2.
  PredictMv8x16(&right_half.c, 4, 0, &mv, nullptr);
  EXPECT_EQ((SMVUnitXY{9, -9}), mv);
  right_half.Set(5, REF_NOT_AVAIL, 0, 0);
  PredictMv8x16(&right_half.c, 4, 0, &mv, nullptr);
  EXPECT_EQ((SMVUnitXY{4, 4}), mv);
  // Once entry 5 is available again, entry 2 no longer counts, although it has the wanted
  // reference. The median of (0, 0), (2, 2) and (7, 7) is (2, 2).
  right_half.Set(5, 1, 7, 7);
  PredictMv8x16(&right_half.c, 4, 0, &mv, nullptr);
  EXPECT_EQ(Predict(right_half, 4, 2, 0), mv) << "an available above-right of another reference: the median";
  // 16x8: the top half takes the block above, the bottom half the left one.
  Cache halves = Cache().Set(kTop, 0, 3, 5).Set(18, 0, -8, 2).Set(kLeft, 1, 1, 1);
  PredictMv16x8(&halves.c, 0, 0, &mv, nullptr);
  EXPECT_EQ((SMVUnitXY{3, 5}), mv);
  // Block 8 is entry 19, so its left neighbour is entry 18 and not kLeft, which lies two rows
  // higher.
  PredictMv16x8(&halves.c, 8, 0, &mv, nullptr);
  EXPECT_EQ((SMVUnitXY{-8, 2}), mv);
  // Entry 18 has reference 0 and the other neighbours of block 8 are unavailable. The lone left
  // neighbour then stands for all three, so the median is (-8, 2) again.
  PredictMv16x8(&halves.c, 8, 1, &mv, nullptr);
  EXPECT_EQ(Predict(halves, 8, 4, 1), mv);
}

TEST(MvPredTest, SkipVectorIsZeroBesideStillReferenceZero) {
  SMVUnitXY mv;
  // The plain median of these neighbours would be (8, 8); the zero comes from the still left
  // neighbour alone.
  Cache still_left = Cache().Set(kLeft, 0, 0, 0).Set(kTop, 0, 8, 8).Set(kTopRight16, 0, 8, 8);
  PredictSkipMv(&still_left.c, &mv);
  EXPECT_EQ((SMVUnitXY{0, 0}), mv);
  Cache still_top = Cache().Set(kLeft, 0, 8, 8).Set(kTop, 0, 0, 0).Set(kTopRight16, 0, 8, 8);
  PredictSkipMv(&still_top.c, &mv);
  EXPECT_EQ((SMVUnitXY{0, 0}), mv);
  // A lone left neighbour would give (8, 8) by the median rule, but a skip needs both left and
  // above to be available.
  Cache no_top = Cache().Set(kLeft, 0, 8, 8);
  PredictSkipMv(&no_top.c, &mv);
  EXPECT_EQ((SMVUnitXY{0, 0}), mv);
  Cache moving = Cache().Set(kLeft, 0, 4, 0).Set(kTop, 0, 8, 8).Set(kTopRight16, 0, 0, 2);
  PredictSkipMv(&moving.c, &mv);
  EXPECT_EQ((SMVUnitXY{4, 2}), mv);
  // The intra left holds a zero vector but has no reference 0, so it does not count as still. The
  // above-right is then the single match.
  Cache intra_left = Cache().Set(kLeft, REF_INTRA, 0, 0).Set(kTop, 1, 8, 8).Set(kTopRight16, 0, 6, 6);
  PredictSkipMv(&intra_left.c, &mv);
  EXPECT_EQ((SMVUnitXY{6, 6}), mv) << "an intra left is available";
}

TEST(MvPredTest, IntraBlockCopyGivesOtherReferencesItsDefaultVector) {
  SPicture picture;
  SSlice slice;
  memset(&slice, 0, sizeof slice);
  // Intra block copy is recognised by the reference picture being the coded picture itself, so
  // both pointers must be equal here.
  slice.pRefPic = slice.pCodedPic = &picture;
  const Cache cache = Cache().Set(kLeft, REF_INTRA, 0, 0).Set(kTop, 0, 8, 8).Set(kTopRight16, 0, -4, -4);
  EXPECT_EQ((SMVUnitXY{-4, -4}), Predict(cache, 0, 4, 0, &slice)) << "median of (-64, -64), (8, 8), (-4, -4)";
  SPicture other;
  // With a different reference picture the intra left keeps its zero vector, and the median of (0,
  // 0), (8, 8) and (-4, -4) is (0, 0).
  slice.pRefPic = &other;
  EXPECT_EQ((SMVUnitXY{0, 0}), Predict(cache, 0, 4, 0, &slice)) << "an ordinary reference";
}

TEST(MvPredTest, CollectionAppendsTheNeighboursAndTheMedian) {
  SSlice slice;
  memset(&slice, 0, sizeof slice);
  slice.bCollectMvCandidates = true;
  const Cache median = Cache().Set(kLeft, 0, 4, 0).Set(kTop, 0, 8, 4).Set(kTopRight16, 1, -2, 12);
  // Two neighbours match, so the median (4, 4) follows the left, above and above-right vectors as
  // a fourth candidate.
  Predict(median, 0, 4, 0, &slice);
  ASSERT_EQ(4, slice.uiMvCandidateNum);
  const SMVUnitXY expected[4] = {{4, 0}, {8, 4}, {-2, 12}, {4, 4}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], slice.sMvCandidates[i]) << i;
  // A single match or a lone left neighbour adds no median; the above-left
  // goes in for a missing above-right.
  const Cache single = Cache().Set(kLeft, 1, 1, 1).Set(kTop, 0, 2, 2).Set(kTopLeft, 1, 3, 3);
  // The count carries on from 4: three neighbours bring it to 7, and index 6 is the last of them.
  Predict(single, 0, 4, 0, &slice);
  ASSERT_EQ(7, slice.uiMvCandidateNum);
  EXPECT_EQ((SMVUnitXY{3, 3}), slice.sMvCandidates[6]);
  slice.bCollectMvCandidates = false;
  Predict(median, 0, 4, 0, &slice);
  EXPECT_EQ(7, slice.uiMvCandidateNum);
}

// Every partition prediction of one macroblock fits the candidate array; a
// prediction past it drops its candidates.
TEST(MvPredTest, CandidatesOfEveryPartitionOfAMacroblockStayInTheArray) {
  wels_test::KernelRandom random;
  SSlice slice;
  memset(&slice, 0, sizeof slice);
  slice.bCollectMvCandidates = true;
  Cache cache;
  // Every entry is made available, so that each prediction has three neighbours to offer.
  for (int i = 0; i < 30; ++i) cache.Set(i, static_cast<int8_t>(random.Uniform(0, 1)), 4, 4);
  int predictions = 0;
  SMVUnitXY mv;
  PredictMv(&cache.c, 0, 4, 0, &mv, &slice);
  ++predictions;
  for (int k : {0, 8}) PredictMv16x8(&cache.c, k, 0, &mv, &slice), ++predictions;
  for (int k : {0, 4}) PredictMv8x16(&cache.c, k, 0, &mv, &slice), ++predictions;
  for (int q = 0; q < 4; ++q) {
    PredictMv(&cache.c, 4 * q, 2, 0, &mv, &slice);
    for (int k : {4 * q, 4 * q + 2}) PredictMv(&cache.c, k, 2, 0, &mv, &slice);
    for (int k : {4 * q, 4 * q + 1}) PredictMv(&cache.c, k, 1, 0, &mv, &slice);
    for (int k = 4 * q; k < 4 * q + 4; ++k) PredictMv(&cache.c, k, 1, 0, &mv, &slice);
    // Each quadrant adds one 8x8, two 8x4, two 4x8 and four 4x4 predictions, so the total is 1 + 2
    // + 2 + 4 * 9 = 41.
    predictions += 1 + 2 + 2 + 4;
  }
  EXPECT_EQ(41, predictions);
  EXPECT_GE(slice.uiMvCandidateNum, 3 * predictions);
  EXPECT_LE(slice.uiMvCandidateNum, kMaxMvCandidates);
#ifdef NDEBUG
  // With one slot left, a prediction that offers at least three vectors must stop exactly at the
  // capacity.
  slice.uiMvCandidateNum = kMaxMvCandidates - 1;
  PredictMv(&cache.c, 0, 4, 0, &mv, &slice);
  EXPECT_EQ(kMaxMvCandidates, slice.uiMvCandidateNum);
#endif
}

TEST(MvPredTest, UpdatesWriteTheirBlocksOnly) {
  struct Case {
    const char* what;
    void (*update)(SMvPredCache*, SMB*, int32_t, int8_t, SMVUnitXY);
    int k;
    std::vector<int> entries;    // cache entries written
    std::vector<int> quadrants;  // reference indices written
  };
  // Entries follow from the block's place in the grid. Block 6 lies in the second row and third
  // column of the macroblock, which is entry 6 * 2 + 3 = 15, and an 8x4 partition also covers 16.
  const Case cases[] = {
      {"16x16", UpdateMbMv16x16, 0, {7, 8, 9, 10, 13, 14, 15, 16, 19, 20, 21, 22, 25, 26, 27, 28}, {0, 1, 2, 3}},
      {"16x8 bottom", UpdateMbMv16x8, 8, {19, 20, 21, 22, 25, 26, 27, 28}, {2, 3}},
      {"8x16 left", UpdateMbMv8x16, 0, {7, 8, 13, 14, 19, 20, 25, 26}, {0, 2}},
      {"8x16 right", UpdateMbMv8x16, 4, {9, 10, 15, 16, 21, 22, 27, 28}, {1, 3}},
      {"8x8 third", UpdateMbMv8x8, 8, {19, 20, 25, 26}, {}},
      {"8x4 lower of the second", UpdateMbMv8x4, 6, {15, 16}, {}},
      {"4x8 right of the fourth", UpdateMbMv4x8, 13, {22, 28}, {}},
      {"4x4 last", UpdateMbMv4x4, 15, {28}, {}},
  };
  for (const Case& c : cases) {
    Cache cache;
    // Each entry gets its own vector, so a value copied from another entry is noticed as well as a
    // stray write.
    for (int i = 0; i < 30; ++i) cache.Set(i, 3, static_cast<int16_t>(i), static_cast<int16_t>(-i));
    SMVUnitXY mvs[16];
    int8_t refs[4] = {3, 3, 3, 3};
    for (auto& m : mvs) m = {100, 100};
    SMB mb;
    memset(&mb, 0, sizeof mb);
    mb.sMv = mvs;
    mb.pRefIndex = refs;
    const SMVUnitXY mv = {-7, 11};
    c.update(&cache.c, &mb, c.k, 1, mv);
    for (int i = 0; i < 30; ++i) {
      const bool written = std::find(c.entries.begin(), c.entries.end(), i) != c.entries.end();
      EXPECT_EQ(written ? 1 : 3, cache.c.iRefIndexCache[i]) << c.what << " entry " << i;
      const SMVUnitXY before = {static_cast<int16_t>(i), static_cast<int16_t>(-i)};
      EXPECT_EQ(written ? mv : before, cache.c.sMvCache[i]) << c.what << " entry " << i;
      // The macroblock's vector of the same block, when the entry is its own.
      const int row = i / 6 - 1, column = i % 6 - 1;
      // Row 0 and columns 0 and 5 of the cache belong to neighbours and have no vector in the
      // macroblock. Entry 15 gives row 1, column 2 and so vector 6.
      if (row >= 0 && column >= 0 && column < 4) {
        EXPECT_EQ((written ? mv : SMVUnitXY{100, 100}), mvs[4 * row + column]) << c.what << " entry " << i;
      }
    }
    for (int q = 0; q < 4; ++q) {
      const bool written = std::find(c.quadrants.begin(), c.quadrants.end(), q) != c.quadrants.end();
      EXPECT_EQ(written ? 1 : 3, refs[q]) << c.what << " quadrant " << q;
    }
  }
  // The trial forms cover the same entries and leave the macroblock alone.
  Cache a, b;
  SMVUnitXY mvs[16] = {};
  int8_t refs[4] = {};
  SMB mb;
  memset(&mb, 0, sizeof mb);
  mb.sMv = mvs;
  mb.pRefIndex = refs;
  // Both caches take the same sequence of overlapping updates, so each pair must agree on
  // reference and vector as well as on the blocks covered.
  UpdateMbMv16x8(&a.c, &mb, 0, 2, {5, 5});
  UpdateCacheMv16x8(&b.c, 0, 2, {5, 5});
  UpdateMbMv8x16(&a.c, &mb, 4, 1, {6, 6});
  UpdateCacheMv8x16(&b.c, 4, 1, {6, 6});
  UpdateMbMv8x4(&a.c, &mb, 8, 0, {7, 7});
  UpdateCacheMv8x4(&b.c, 8, 0, {7, 7});
  UpdateMbMv4x8(&a.c, &mb, 12, 0, {8, 8});
  UpdateCacheMv4x8(&b.c, 12, 0, {8, 8});
  UpdateMbMv4x4(&a.c, &mb, 10, 0, {9, 9});
  UpdateCacheMv4x4(&b.c, 10, 0, {9, 9});
  UpdateMbMv8x8(&a.c, &mb, 12, 0, {1, 9});
  UpdateCacheMv8x8(&b.c, 12, 0, {1, 9});
  // Comparing the whole structure also covers the neighbour costs and skip SADs, which must stay
  // equal too.
  EXPECT_EQ(0, memcmp(&a.c, &b.c, sizeof a.c));
}

// ---- H.264 clause 8.4.1.3 over the cache: A left, B above, C above-right
// (D above-left when C is not available); unavailable and intra partitions
// have refIdx -1 and the zero vector.

struct Partition {
  SMVUnitXY mv;
  int8_t ref;
  bool available;
};

// Unavailable and intra entries both get reference -1, which matches no wanted reference; only the
// flag tells them apart, and the above-right replacement and the skip rule depend on it.
Partition ModelAt(const SMvPredCache& cache, int entry) {
  const int8_t ref = cache.iRefIndexCache[entry];
  if (ref == REF_NOT_AVAIL) return {{0, 0}, -1, false};
  if (ref < 0) return {{0, 0}, -1, true};
  return {cache.sMvCache[entry], ref, true};
}

void ModelNeighbours(const SMvPredCache& cache, int k, int width, Partition* a, Partition* b, Partition* c) {
  const int entry = g_kuiCacheIndexOfBlock[k];
  *a = ModelAt(cache, entry - 1);
  *b = ModelAt(cache, entry - 6);
  *c = ModelAt(cache, entry - 6 + width);
  // Availability alone decides: an intra above-right stays, even when the above-left has the
  // wanted reference.
  if (!c->available) *c = ModelAt(cache, entry - 7);
}

SMVUnitXY ModelMedian(const SMvPredCache& cache, int k, int width, int8_t ref) {
  Partition a, b, c;
  ModelNeighbours(cache, k, width, &a, &b, &c);
  // This runs after the above-left replacement, so an available above-left prevents the copying.
  if (!b.available && !c.available && a.available) b = c = a;
  const int matches = (a.ref == ref) + (b.ref == ref) + (c.ref == ref);
  // Exactly one match takes that vector whole; none, two or three go to the median. A copied left
  // neighbour counts three times or not at all, and the median returns its vector either way.
  if (matches == 1) return a.ref == ref ? a.mv : (b.ref == ref ? b.mv : c.mv);
  // For 4, 8 and -2 this is max(4, min(8, -2)) = 4.
  const auto median = [](int p, int q, int r) { return std::max(std::min(p, q), std::min(std::max(p, q), r)); };
  return {static_cast<int16_t>(median(a.mv.iMvX, b.mv.iMvX, c.mv.iMvX)),
          static_cast<int16_t>(median(a.mv.iMvY, b.mv.iMvY, c.mv.iMvY))};
}

SMVUnitXY Model8x16(const SMvPredCache& cache, int k, int8_t ref) {
  Partition a, b, c;
  ModelNeighbours(cache, k, 2, &a, &b, &c);
  if (k == 0 && a.ref == ref) return a.mv;
  // c is already the above-left here if the above-right was unavailable.
  if (k == 4 && c.ref == ref) return c.mv;
  return ModelMedian(cache, k, 2, ref);
}

SMVUnitXY Model16x8(const SMvPredCache& cache, int k, int8_t ref) {
  Partition a, b, c;
  ModelNeighbours(cache, k, 4, &a, &b, &c);
  if (k == 0 && b.ref == ref) return b.mv;
  if (k == 8 && a.ref == ref) return a.mv;
  return ModelMedian(cache, k, 4, ref);
}

// Clause 8.4.1.1.
SMVUnitXY ModelSkip(const SMvPredCache& cache) {
  const Partition a = ModelAt(cache, 6), b = ModelAt(cache, 1);
  // The reference test is needed because an intra neighbour also has a zero vector, yet does not
  // force a zero skip.
  const auto still = [](const Partition& p) { return p.ref == 0 && p.mv.iMvX == 0 && p.mv.iMvY == 0; };
  if (!a.available || !b.available || still(a) || still(b)) return {0, 0};
  return ModelMedian(cache, 0, 4, 0);
}

TEST(MvPredTest, EveryPredictorEqualsTheStandardOnRandomCaches) {
  wels_test::KernelRandom random;
  struct Shape {
    int width;
    std::vector<int> blocks;
  };
  // Blocks are numbered in decoding order, so partitions two blocks wide start at even numbers.
  const Shape shapes[] = {
      {4, {0, 8}}, {2, {0, 2, 4, 6, 8, 10, 12, 14}}, {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}};
  for (int round = 0; round < 3000; ++round) {
    Cache cache;
    for (int i = 0; i < 30; ++i) {
      const int kind = random.Uniform(0, 9);
      // Entry 5 is in the same column but belongs to the row above, so it may be available.
      if (i % 6 == 5 && i > 5) continue;  // never available
      if (kind < 2) continue;             // not available
      if (kind == 2) {
        cache.Set(i, REF_INTRA, 0, 0);
      } else {
        // Few distinct vectors, so that ties and equal components occur.
        cache.Set(i, static_cast<int8_t>(random.Uniform(0, 2)), static_cast<int16_t>(random.Uniform(-3, 3) * 4),
                  static_cast<int16_t>(random.Uniform(-3, 3) * 3));
      }
    }
    // These are the same references the entries are drawn from, so no match, one match and several
    // matches all can occur.
    for (int8_t ref = 0; ref < 3; ++ref) {
      for (const Shape& shape : shapes) {
        for (int k : shape.blocks)
          ASSERT_EQ(ModelMedian(cache.c, k, shape.width, ref), Predict(cache, k, shape.width, ref))
              << "round " << round << " block " << k << " width " << shape.width << " ref " << int(ref);
      }
      SMVUnitXY mv;
      for (int k : {0, 4}) {
        PredictMv8x16(&cache.c, k, ref, &mv, nullptr);
        ASSERT_EQ(Model8x16(cache.c, k, ref), mv) << "8x16 " << k << " round " << round;
      }
      for (int k : {0, 8}) {
        PredictMv16x8(&cache.c, k, ref, &mv, nullptr);
        ASSERT_EQ(Model16x8(cache.c, k, ref), mv) << "16x8 " << k << " round " << round;
      }
    }
    SMVUnitXY mv;
    PredictSkipMv(&cache.c, &mv);
    ASSERT_EQ(ModelSkip(cache.c), mv) << "round " << round;
  }
}

}  // namespace
}  // namespace wels
