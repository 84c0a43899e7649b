/*
 * Checks the encoder against a separate bitwise decoder and from hand-set register states.
 * ArithmeticDecoder starts from the same context bytes and reads the bins back, so a coding error
 * shows as the first differing bin. Other tests place a carry in the register by hand, rewind
 * after a measuring run and fill a buffer that is too small. Decoder and encoder use the same
 * range and transition tables, so the round trip tests the coding and not the tables' values.
 */
#include "codec/encoder/cabac_engine.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <random>
#include <vector>

#include "codec/common/h264_tables.h"

namespace wels {
namespace {

// The arithmetic decoder of clause 9.3.3.2, bit by bit.
class ArithmeticDecoder {
 public:
  ArithmeticDecoder(const uint8_t* data, size_t size, const uint8_t* states) : data_(data), size_(size) {
    for (int i = 0; i < kCabacContextCount; ++i) {
      state_[i] = states[i] >> 1;
      mps_[i] = states[i] & 1;
    }
    // offset_ is the code value less the interval's low end, and nine bits fill it, as range_
    // starts at 510. The member initialisers have already run, so reading starts at bit 0.
    offset_ = ReadBits(9);
  }
  uint32_t Decision(int ctx) {
    const uint32_t lps = g_kuiCabacRangeLps[state_[ctx]][(range_ >> 6) & 3];
    range_ -= lps;
    uint32_t bin;
    if (offset_ >= range_) {
      bin = 1 - mps_[ctx];
      offset_ -= range_;
      range_ = lps;
      // Must look at the index before the next line moves it: the symbols swap only when the old
      // index was 0.
      if (state_[ctx] == 0) mps_[ctx] = 1 - mps_[ctx];
      state_[ctx] = g_kuiCabacTransIdx[state_[ctx]][0];
    } else {
      bin = mps_[ctx];
      state_[ctx] = g_kuiCabacTransIdx[state_[ctx]][1];
    }
    Renorm();
    return bin;
  }
  uint32_t Bypass() {
    offset_ = (offset_ << 1) | ReadBits(1);
    if (offset_ >= range_) {
      offset_ -= range_;
      return 1;
    }
    return 0;
  }
  uint32_t Terminate() {
    range_ -= 2;
    // Returns without renormalising, so BitsRead stays at the bits that the slice's last bin
    // needed.
    if (offset_ >= range_) return 1;
    Renorm();
    return 0;
  }
  uint32_t UegkSuffix(int k) {
    uint32_t value = 0;
    while (Bypass() == 1) {
      value += 1u << k;
      ++k;
    }
    while (k-- > 0) value += Bypass() << k;
    return value;
  }
  size_t BitsRead() const { return bit_; }

 private:
  void Renorm() {
    while (range_ < 256) {
      range_ <<= 1;
      offset_ = (offset_ << 1) | ReadBits(1);
    }
  }
  uint32_t ReadBits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) {
      // Past the end zeros are read while bit_ still counts, so the caller can see that too many
      // bits were needed.
      const uint32_t bit = bit_ / 8 < size_ ? (data_[bit_ / 8] >> (7 - bit_ % 8)) & 1 : 0;
      v = (v << 1) | bit;
    }
    return v;
  }
  const uint8_t* data_;
  size_t size_;
  size_t bit_ = 0;
  uint32_t range_ = 510;
  uint32_t offset_ = 0;
  int state_[kCabacContextCount];
  int mps_[kCabacContextCount];
};

TEST(CabacEngineTest, InitialStates) {
  // For (20, -15) at QP 26, 520 >> 4 is 32, 32 - 15 is 17 and 2 * (63 - 17) is 92. (0, 127) is cut
  // to 126, which gives 2 * 62 + 1 = 125.
  struct Case {
    int m, n, qp;
    uint8_t state;
  } cases[] = {{0, 0, 0, 124}, {0, 0, 26, 124}, {0, 0, 51, 124}, {20, -15, 26, 92}, {0, 64, 30, 1}, {0, 127, 12, 125}};
  for (const Case& c : cases) EXPECT_EQ(c.state, CabacInitState(c.m, c.n, c.qp)) << c.m << " " << c.n << " " << c.qp;
  static SCabacInitTable table;
  CabacBuildInitTable(&table);
  // The contexts past the standard's start from (0, 0).
  for (int model = 0; model < kCabacModels; ++model) EXPECT_EQ(124, table.uiStates[model][40][470]);
  EXPECT_EQ(CabacInitState(g_kiCabacInitMn[11][2], g_kiCabacInitMn[11][3], 33), table.uiStates[1][33][11]);
}

// What the random sequence coded, so the decoder can check it back.
struct SOp {
  int kind;  // 0 decision, 1 bypass, 2 suffix, 3 terminate 0
  int ctx;
  uint32_t value;
  int k;
};

// Codes random operations, then decodes them in the same order; the fixed seed makes a failure
// repeatable.
TEST(CabacEngineTest, RandomBinsReadBackExactly) {
  static SCabacInitTable table;
  CabacBuildInitTable(&table);
  std::mt19937 random(1234);
  for (int round = 0; round < 4; ++round) {
    const bool intra = round == 0;
    const int qp = static_cast<int>(random() % 52);
    SCabacEncEngine engine;
    std::vector<uint8_t> buffer(1 << 20);
    CabacEngineReset(&engine, buffer.data(), buffer.data() + buffer.size());
    // Round 0 uses model 0; rounds 1, 2 and 3 pass idc 1, 2 and 0, that is models 2, 3 and 1, so
    // all four models occur.
    CabacLoadContexts(&table, &engine, intra, round % 3, qp);
    uint8_t initial[kCabacContextCount];
    // Coding adapts uiStates, so the decoder needs the bytes from before the first bin.
    memcpy(initial, engine.uiStates, sizeof initial);
    std::vector<SOp> ops;
    const int count = round == 3 ? 1000000 : 100000;
    for (int i = 0; i < count; ++i) {
      SOp op{static_cast<int>(random() % 16), static_cast<int>(random() % kCabacContextCount), 0, 0};
      // Mostly decisions, skewed so that contexts keep a probable symbol.
      op.kind = op.kind < 12 ? 0 : op.kind < 14 ? 1 : op.kind < 15 ? 2 : 3;
      if (op.kind == 0) {
        // Few contexts, so that each sees many bins and moves through its states.
        op.ctx %= 24;
        // The live state gives the probable symbol, which is chosen in six of eight draws.
        op.value = (random() % 8) < 6 ? engine.uiStates[op.ctx] & 1 : 1 - (engine.uiStates[op.ctx] & 1);
        CabacCodeDecision(&engine, op.ctx, op.value);
      } else if (op.kind == 1) {
        op.value = random() & 1;
        CabacCodeBypass(&engine, op.value);
      } else if (op.kind == 2) {
        op.k = static_cast<int>(random() % 4);
        op.value = random() % 5000;
        CabacCodeUegkSuffix(&engine, op.k, op.value);
      } else {
        CabacCodeTerminateBin(&engine, 0);
      }
      ops.push_back(op);
    }
    CabacFinishSlice(&engine);
    ASSERT_FALSE(engine.bOverflow);
    const size_t bytes = static_cast<size_t>(CabacWritePos(&engine) - buffer.data());
    ArithmeticDecoder decoder(buffer.data(), bytes, initial);
    for (size_t i = 0; i < ops.size(); ++i) {
      const SOp& op = ops[i];
      switch (op.kind) {
        case 0:
          ASSERT_EQ(op.value, decoder.Decision(op.ctx)) << "round " << round << " bin " << i;
          break;
        case 1:
          ASSERT_EQ(op.value, decoder.Bypass()) << "round " << round << " bin " << i;
          break;
        case 2:
          ASSERT_EQ(op.value, decoder.UegkSuffix(op.k)) << "round " << round << " bin " << i;
          break;
        default:
          ASSERT_EQ(0u, decoder.Terminate()) << "round " << round << " bin " << i;
          break;
      }
    }
    EXPECT_EQ(1u, decoder.Terminate());
    // The flush ends the slice on the stop bit and zeros to the byte.
    EXPECT_LE(decoder.BitsRead(), bytes * 8) << "round " << round;
    // The last byte holds the stop bit, so it cannot be zero.
    EXPECT_NE(0, buffer[bytes - 1]);
  }
}

TEST(CabacEngineTest, TerminateOnlySlice) {
  SCabacEncEngine engine;
  uint8_t buffer[16] = {};
  CabacEngineReset(&engine, buffer, buffer + sizeof buffer);
  CabacFinishSlice(&engine);
  const size_t bytes = static_cast<size_t>(CabacWritePos(&engine) - buffer);
  // Range 510 - 2 = 508 goes into low; seven doublings and the stop bit make 0xFE80, 16 valid bits
  // and so two bytes. The decoder's first nine bits are then 509, which is not below 508.
  ASSERT_EQ(2u, bytes);
  uint8_t states[kCabacContextCount] = {};
  ArithmeticDecoder decoder(buffer, bytes, states);
  EXPECT_EQ(1u, decoder.Terminate());
}

// A carry runs back over 0xFF bytes into the byte before them; at the
// buffer's first byte it stops; while estimating it changes nothing.
TEST(CabacEngineTest, CarryPropagation) {
  struct Case {
    std::vector<uint8_t> written;
    bool estimation;
    std::vector<uint8_t> after;
  } cases[] = {
      {{0x12, 0xFF, 0xFF}, false, {0x13, 0x00, 0x00}},
      {{0xFF, 0xFF}, false, {0x00, 0x00}},
      {{0x12, 0xFF, 0xFF}, true, {0x12, 0xFF, 0xFF}},
      {{0x12, 0x34}, false, {0x12, 0x35}},
  };
  for (const Case& c : cases) {
    // A guard byte before the buffer's start must stay.
    std::vector<uint8_t> memory(1 + c.written.size() + 16, 0xEE);
    uint8_t* start = memory.data() + 1;
    std::copy(c.written.begin(), c.written.end(), start);
    SCabacEncEngine engine;
    CabacEngineReset(&engine, start, memory.data() + memory.size());
    // Coding continues after the prepared bytes, as if the engine had written them.
    engine.pBufCur = start + c.written.size();
    engine.bEstimation = c.estimation;
    // A full register with its carry set: the next bin writes six bytes.
    engine.iLowBitCnt = 63;
    engine.uiLow = uint64_t{1} << 63;
    // The doubling of the bypass bin would pass 63 bits, which sends the carry back and writes the
    // register out.
    CabacCodeBypass(&engine, 0);
    EXPECT_EQ(0xEE, memory[0]);
    EXPECT_EQ(c.after, std::vector<uint8_t>(start, start + c.written.size()));
    // Estimation holds back the carry alone; the six bytes still go out.
    EXPECT_EQ(start + c.written.size() + 6, CabacWritePos(&engine));
  }
}

TEST(CabacEngineTest, SaveCodeRestore) {
  static SCabacInitTable table;
  CabacBuildInitTable(&table);
  SCabacEncEngine engine;
  std::vector<uint8_t> buffer(4096);
  CabacEngineReset(&engine, buffer.data(), buffer.data() + buffer.size());
  CabacLoadContexts(&table, &engine, false, 1, 30);
  for (int i = 0; i < 500; ++i) CabacCodeDecision(&engine, i % 30, (i * 7) % 3 == 0);
  CabacSaveEngine(&engine);
  const SCabacEngineState before = engine;
  const std::vector<uint8_t> bytes_before(buffer.begin(), buffer.end());
  engine.bEstimation = true;
  for (int i = 0; i < 3000; ++i) CabacCodeDecision(&engine, i % 40, (i * 5) % 4 == 0);
  // Six 1 bins take 504 off 777, then come a 0 and 273 in nine bits.
  CabacCodeUegkSuffix(&engine, 3, 777);
  CabacRestoreEngine(&engine);
  EXPECT_TRUE(engine.bEstimation);  // not part of the saved state
  EXPECT_EQ(before.uiLow, engine.uiLow);
  EXPECT_EQ(before.iLowBitCnt, engine.iLowBitCnt);
  EXPECT_EQ(before.iRenormCnt, engine.iRenormCnt);
  EXPECT_EQ(before.uiRange, engine.uiRange);
  EXPECT_EQ(0, memcmp(before.uiStates, engine.uiStates, kCabacContextCount));
  EXPECT_EQ(before.pBufCur, engine.pBufCur);
  // Estimating, the bytes before the saved position were never touched.
  EXPECT_TRUE(std::equal(buffer.data(), before.pBufCur, bytes_before.data()));
}

// A buffer too small keeps every write inside it and says so.
TEST(CabacEngineTest, FullBufferIsSticky) {
  std::vector<uint8_t> memory(8 + 4, 0xEE);
  SCabacEncEngine engine;
  CabacEngineReset(&engine, memory.data(), memory.data() + 8);
  // 2000 bins of one bit each need about 250 bytes, far beyond the 8 given; the second group of
  // six already runs into the end.
  for (int i = 0; i < 2000; ++i) CabacCodeBypass(&engine, i & 1);
  CabacFinishSlice(&engine);
  EXPECT_TRUE(engine.bOverflow);
  EXPECT_EQ(memory.data() + 8, CabacWritePos(&engine));
  for (int i = 8; i < 12; ++i) EXPECT_EQ(0xEE, memory[i]);
}

}  // namespace
}  // namespace wels
