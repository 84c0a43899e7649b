/*
 * Checks the field arithmetic and the codec against answers found by other means: the gf_mult
 * command, a Python script and plain XOR. Block creates seeded media and encodes it; Received
 * copies the surviving buffers and decodes the copies, so one Block can serve many loss patterns.
 * The larger comparisons hand their cases to a child process and match its answers by position, so
 * cases and answers must keep the same order. The external commands have to be present for those
 * tests to pass.
 */
#include "webrtc/modules/rtp_rtcp/source/rs_codec.h"

#include <stdio.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace webrtc {
namespace {

// Media lengths must stay below this, since Block also writes one byte just past each buffer's
// content.
constexpr int kCapacity = 1500;

std::string SourcePath(const std::string& relative) {
  return kiv_test::FixturePath("../../" + relative);
}

// Runs a command and returns its standard output.
std::string RunCommand(const std::vector<std::string>& argv, const std::string& input = "") {
  kiv_test::ChildProcess child(argv);
  EXPECT_TRUE(child.started()) << argv[0];
  if (!input.empty())
    child.Write(input);
  // Closed even when there is no input, so that a child reading to the end of its input can
  // finish. The output is read before the wait because a child stuck on a full pipe would not
  // exit.
  child.CloseStdin();
  std::string out = child.ReadAll(120000);
  child.Wait(120000);
  return out;
}

// Starts one process per product, too slow for thousands of pairs. std::stoul throws if the output
// does not begin with a number.
uint16_t GfMultTool(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(
      std::stoul(RunCommand({"gf_mult", std::to_string(a), std::to_string(b), "16"})));
}

TEST(RsFieldTest, MultiplyAgreesWithGfMult) {
  // 32768 x 2 is x^16, which reduces to 0x100B = 4107 under this polynomial. Checking it first
  // separates a tool built for another field from an error in Multiply.
  ASSERT_EQ(4107, GfMultTool(32768, 2)) << "gf_mult does not use the polynomial 0x1100B";
  // Hand-picked edges: zero operands, the identity, the largest element, and products that just
  // need reducing, such as 256 x 256 = 2^16, which becomes 4107.
  std::vector<std::pair<uint16_t, uint16_t>> pairs = {
      {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 65535}, {65535, 65535}, {32768, 32768},
      {2, 32768}, {65535, 2}, {0x8805, 2}, {12345, 0}, {256, 256}};
  std::mt19937 rng(20260516);
  std::uniform_int_distribution<int> any(0, 65535);
  while (pairs.size() < 2000 + 12)
    pairs.emplace_back(any(rng), any(rng));
  // gf_mult answers one pair per run: four ordered runs of xargs over a
  // quarter of the pairs each.
  kiv_test::ScopedTempDir dir;
  // Rounded up so that four chunks cover the list: 2012 pairs give 503 each. The std::min bounds
  // keep the last chunk inside the vector if the count stops dividing evenly.
  const size_t quarter = (pairs.size() + 3) / 4;
  std::string script;
  for (size_t q = 0; q < 4; ++q) {
    std::ofstream chunk(dir.File("pairs" + std::to_string(q)));
    // Each line holds the three arguments of one gf_mult run, matching the -n3 given to xargs.
    for (size_t i = q * quarter; i < std::min(pairs.size(), (q + 1) * quarter); ++i)
      chunk << pairs[i].first << ' ' << pairs[i].second << " 16\n";
    script += "xargs -n3 gf_mult < " + dir.File("pairs" + std::to_string(q)) + " > " +
              dir.File("out" + std::to_string(q)) + " &\n";
  }
  // The four runs are background jobs; without the final wait their output files could be read
  // before they are complete.
  RunCommand({"/bin/sh", "-c", script + "wait"});
  for (size_t q = 0; q < 4; ++q) {
    std::ifstream answers(dir.File("out" + std::to_string(q)));
    for (size_t i = q * quarter; i < std::min(pairs.size(), (q + 1) * quarter); ++i) {
      unsigned expected = 0;
      // Stops at the first missing answer, as later answers could no longer be matched to their
      // pairs.
      ASSERT_TRUE(answers >> expected) << "gf_mult gave no answer for pair " << i;
      EXPECT_EQ(expected, RsCodec::Multiply(pairs[i].first, pairs[i].second))
          << pairs[i].first << " x " << pairs[i].second;
    }
  }
}

TEST(RsFieldTest, TablesAgreeWithIndependentOracle) {
  kiv_test::ScopedTempDir dir;
  const std::string file = dir.path() + "/tables.bin";
  RunCommand({"/usr/bin/python3", SourcePath("tools/gf16_oracle.py"), "tables", file});
  FILE* f = fopen(file.c_str(), "rb");
  ASSERT_TRUE(f);
  // The file holds 65535 powers of 2 followed by 65536 inverses, two bytes each with the low byte
  // first, 262142 bytes in all.
  std::vector<uint8_t> bytes(2 * (65535 + 65536));
  ASSERT_EQ(bytes.size(), fread(bytes.data(), 1, bytes.size(), f));
  fclose(f);
  auto word = [&](size_t i) { return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };

  // Follows the powers by repeated multiplication, so Multiply is checked along the whole cycle
  // without access to the private tables.
  uint16_t power = 1;
  for (int e = 0; e < 65535; ++e) {
    ASSERT_EQ(word(e), power) << "2^" << e;
    // Power multiplies e times, so testing it at each exponent would cost about 2^31
    // multiplications. Every 4099th exponent leaves 16 checks.
    if (e % 4099 == 0) {
      ASSERT_EQ(power, RsCodec::Power(2, e)) << "Power(2, " << e << ")";
    }
    power = RsCodec::Multiply(power, 2);
  }
  // The cycle has to close here, because the second copy of the powers in the exp table relies on
  // 2^65535 being 1.
  EXPECT_EQ(1, power) << "2 has order 65535";
  for (int v = 0; v < 65536; ++v) {
    // Inverses start after the 65535 powers, so the one for v is word 65535 + v.
    ASSERT_EQ(word(65535 + v), RsCodec::Inverse(static_cast<uint16_t>(v))) << "inv " << v;
    if (v != 0) {
      ASSERT_EQ(1, RsCodec::Multiply(static_cast<uint16_t>(v), RsCodec::Inverse(v))) << v;
    }
  }
}

TEST(RsFieldTest, EdgeValues) {
  // Doubling 0x8805 gives 0x1100A, and XOR with 0x1100B leaves 1.
  EXPECT_EQ(0x8805, RsCodec::Inverse(2));
  EXPECT_EQ(0x8805, RsCodec::Divide(1, 2));
  // Power looks for a zero base before it looks at n, hence 0 here, while a non-zero base with n =
  // 0 gives the empty product 1.
  EXPECT_EQ(0, RsCodec::Power(0, 0));
  EXPECT_EQ(0, RsCodec::Power(0, 5));
  EXPECT_EQ(1, RsCodec::Power(7, 0));
  EXPECT_EQ(7, RsCodec::Power(7, 1));
  EXPECT_EQ(RsCodec::Multiply(RsCodec::Multiply(7, 7), 7), RsCodec::Power(7, 3));
  for (uint16_t a : {0, 1, 2, 4107, 65535}) {
    EXPECT_EQ(a, RsCodec::Divide(a, 1));
    EXPECT_EQ(0, RsCodec::Divide(a, 0));
    EXPECT_EQ(0, RsCodec::Divide(0, a));
    EXPECT_EQ(0, RsCodec::Multiply(a, 0));
    EXPECT_EQ(a ^ 5, RsCodec::Add(a, 5));
  }
}

// In a fresh process (the threadsafe death-test style runs the test binary
// anew), eight threads make the first multiplications at once.
TEST(RsFieldTest, TablesBuiltOnceUnderConcurrentFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The checks run in the child process, so their outcome comes back as its exit code: 0 only if
  // none of the eight threads saw a wrong value.
  EXPECT_EXIT(
      {
        std::atomic<int> ready{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
          threads.emplace_back([&] {
            // Each thread counts itself in and spins until all eight are there, so that the first
            // calls overlap while the tables are still being built.
            ready.fetch_add(1);
            while (ready.load() < 8) {
            }
            if (RsCodec::Multiply(32768, 2) != 4107 || RsCodec::Inverse(2) != 0x8805)
              wrong.fetch_add(1);
          });
        }
        for (auto& t : threads)
          t.join();
        exit(wrong.load() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RsSymbolBufferTest, RefusesWhatDoesNotFit) {
  RsSymbolBuffer b(4);
  EXPECT_EQ(-1, b.SetRange(0, 5));
  EXPECT_EQ(5, b.length());  // stored anyway
  EXPECT_EQ(-1, b.Clear());
  // Offset 2 plus length 2 ends exactly at the capacity of 4, the largest range that fits, and
  // makes the buffer usable again after the refused one.
  EXPECT_EQ(0, b.SetRange(2, 2));
  EXPECT_EQ(0, b.Clear());
  EXPECT_EQ(0, b.SetWord(0, 0xABCD));
  EXPECT_EQ(0xABCD, b.GetWord(0));
  EXPECT_EQ(-1, b.SetWord(1, 1));  // would write byte 4
  EXPECT_EQ(-1, b.AppendByte(1));
  EXPECT_EQ(-1, b.AppendWord(1));
  // A refused append leaves the length as it was, unlike the refused SetRange above.
  EXPECT_EQ(2, b.length());
  RsSymbolBuffer c(3);
  EXPECT_EQ(0, c.AppendWord(0x0102));
  EXPECT_EQ(0, c.AppendByte(3));
  EXPECT_EQ(-1, c.AppendByte(4));
  EXPECT_EQ(3, c.length());
  EXPECT_EQ(3, c.data()[2]);
}

// One block of k media buffers with seeded content and the m parity views.
class Block {
 public:
  // `lengths` needs at least k entries. The same arguments give the same content, so a failing
  // block can be rebuilt from its seed.
  Block(int k, int m, const std::vector<int>& lengths, uint32_t seed) : k_(k), m_(m) {
    // Fills 48 rows of 100 columns whatever k and m are, as an entry depends only on its row and
    // column.
    RsCodec::BuildGenerator(matrix_.data(), RsCodec::kMaxParityBuffers, RsCodec::kMatrixStride);
    std::mt19937 rng(seed);
    for (int j = 0; j < k; ++j) {
      media_.emplace_back(new RsSymbolBuffer(kCapacity));
      media_[j]->SetRange(0, lengths[j]);
      for (int p = 0; p < lengths[j]; ++p)
        media_[j]->data()[p] = static_cast<uint8_t>(rng());
      // Stale bytes past the end must not reach the parity.
      media_[j]->data()[lengths[j]] = 0xEE;
    }
    // Room for the length symbol, the longest parity and two spare bytes. The 0xCC filling would
    // spoil the parity if Encode did not clear its range before adding to it. The parity views
    // point into these vectors, so they must not be resized afterwards.
    parity_store_.assign(m, std::vector<uint8_t>(2 + kCapacity + 2, 0xCC));
    for (int i = 0; i < m; ++i)
      parity_.emplace_back(new RsSymbolBuffer(parity_store_[i].data(), 0, 0));
  }

  // Call once per Block: the codec expects parity views of length 0, and after the call they cover
  // their parity.
  int Encode() {
    std::vector<RsSymbolBuffer*> media, parity;
    for (auto& b : media_)
      media.push_back(b.get());
    for (auto& b : parity_)
      parity.push_back(b.get());
    return RsCodec::Encode(matrix_.data(), media.data(), k_, parity.data(), m_);
  }

  std::vector<uint8_t> MediaBytes(int j) const {
    return std::vector<uint8_t>(media_[j]->begin(), media_[j]->begin() + media_[j]->length());
  }
  // Includes the length symbol, so the result is two bytes longer than the padded media.
  std::vector<uint8_t> ParityBytes(int i) const {
    return std::vector<uint8_t>(parity_[i]->begin(), parity_[i]->begin() + parity_[i]->length());
  }
  const uint16_t* matrix() const { return matrix_.data(); }
  int k() const { return k_; }
  int m() const { return m_; }

 private:
  const int k_;
  const int m_;
  std::vector<uint16_t> matrix_ =
      std::vector<uint16_t>(RsCodec::kMatrixRows * RsCodec::kMatrixStride);
  std::vector<std::unique_ptr<RsSymbolBuffer>> media_;
  std::vector<std::vector<uint8_t>> parity_store_;
  std::vector<std::unique_ptr<RsSymbolBuffer>> parity_;
};

// What a receiver holds: copies of the surviving buffers in owning buffers.
struct Received {
  std::vector<std::unique_ptr<RsSymbolBuffer>> owned;
  std::vector<RsSymbolBuffer*> slots;
  std::vector<std::unique_ptr<RsSymbolBuffer>> outputs;
  std::vector<RsSymbolBuffer*> output_pointers;
  std::vector<int> missing;

  // `lost` has one entry per slot, k + m in all, media first. Only lost media slots get an output,
  // because Decode does not rebuild parity.
  Received(const Block& block, const std::vector<bool>& lost) {
    const int n = block.k() + block.m();
    for (int s = 0; s < n; ++s) {
      if (lost[s]) {
        slots.push_back(nullptr);
        if (s < block.k())
          missing.push_back(s);
        continue;
      }
      // Decode moves the start of the parity buffers it is given, so it works on copies and leaves
      // the Block fit for the next pattern.
      std::vector<uint8_t> bytes = s < block.k() ? block.MediaBytes(s) : block.ParityBytes(s - block.k());
      owned.emplace_back(new RsSymbolBuffer(kCapacity));
      owned.back()->SetRange(0, static_cast<int>(bytes.size()));
      std::copy(bytes.begin(), bytes.end(), owned.back()->data());
      slots.push_back(owned.back().get());
    }
    for (size_t j = 0; j < missing.size(); ++j) {
      outputs.emplace_back(new RsSymbolBuffer(kCapacity));
      output_pointers.push_back(outputs.back().get());
    }
  }

  // Good for one call, since a second would find the parity buffers already narrowed past their
  // length symbols.
  int Decode(const Block& block) {
    return RsCodec::Decode(block.matrix(), slots.data(), static_cast<int>(slots.size()), block.m(),
                           output_pointers.data());
  }
  // `j` counts the missing media buffers, not the slots; missing[j] gives the slot.
  std::vector<uint8_t> Output(size_t j) const {
    return std::vector<uint8_t>(outputs[j]->begin(), outputs[j]->begin() + outputs[j]->length());
  }
};

std::vector<int> SeededLengths(int k, uint32_t seed, int max_length) {
  std::mt19937 rng(seed);
  std::vector<int> lengths;
  for (int j = 0; j < k; ++j)
    lengths.push_back(1 + static_cast<int>(rng() % max_length));
  // Can exceed max_length by one when that is even: 1200 becomes 1201, still below kCapacity.
  lengths[0] |= 1;  // at least one odd length in every block
  return lengths;
}

TEST(RsCodecTest, EveryErasurePatternUpToMRebuildsExactBytesAndLengths) {
  for (int k = 1; k <= 8; ++k) {
    for (int m = 1; m <= 8; ++m) {
      Block block(k, m, SeededLengths(k, k * 16 + m, 41), k * 100 + m);
      ASSERT_EQ(0, block.Encode());
      const int n = k + m;
      // Bit s of the pattern marks slot s as lost. For k = 2 and m = 1 the patterns 0, 1, 2 and 4
      // are decoded and the other four skipped.
      for (uint32_t pattern = 0; pattern < (1u << n); ++pattern) {
        // More than m losses leave fewer than k buffers, too few to decode.
        if (__builtin_popcount(pattern) > m)
          continue;
        std::vector<bool> lost(n);
        for (int s = 0; s < n; ++s)
          lost[s] = pattern & (1u << s);
        Received received(block, lost);
        ASSERT_EQ(0, received.Decode(block)) << "k " << k << " m " << m << " lost " << pattern;
        for (size_t j = 0; j < received.missing.size(); ++j) {
          ASSERT_EQ(block.MediaBytes(received.missing[j]), received.Output(j))
              << "k " << k << " m " << m << " lost " << pattern << " slot " << received.missing[j];
        }
      }
    }
  }
}

TEST(RsCodecTest, ParityZeroIsTheXorOfTheMedia) {
  const std::vector<int> lengths = {7, 12, 1, 9};
  Block block(4, 2, lengths, 7);
  ASSERT_EQ(0, block.Encode());
  std::vector<uint8_t> parity = block.ParityBytes(0);
  ASSERT_EQ(2u + 12u, parity.size());  // length symbol + longest rounded up to even
  // Generator row 0 is all ones, so the length symbol is 7 ^ 12 ^ 1 ^ 9 = 3.
  uint16_t lengths_xor = 0;
  // Shorter buffers count as padded with zeros to 12 bytes, so each one changes only its own first
  // bytes.
  std::vector<uint8_t> xored(12, 0);
  for (int j = 0; j < 4; ++j) {
    lengths_xor ^= static_cast<uint16_t>(lengths[j]);
    std::vector<uint8_t> bytes = block.MediaBytes(j);
    for (size_t p = 0; p < bytes.size(); ++p)
      xored[p] ^= bytes[p];
  }
  EXPECT_EQ(lengths_xor, (parity[0] << 8) | parity[1]);
  EXPECT_EQ(xored, std::vector<uint8_t>(parity.begin() + 2, parity.end()));
  // Encode must leave the media lengths alone.
  EXPECT_EQ(lengths, (std::vector<int>{static_cast<int>(block.MediaBytes(0).size()),
                                       static_cast<int>(block.MediaBytes(1).size()),
                                       static_cast<int>(block.MediaBytes(2).size()),
                                       static_cast<int>(block.MediaBytes(3).size())}));
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The oracle's input for one case: the first k present buffers in slot order.
std::string OracleCase(const Block& block, const std::vector<bool>& lost) {
  std::ostringstream out;
  out << "case " << block.k() << "\n";
  int rows = 0;
  // Has to pick the same buffers as Decode. Another choice of k survivors could be solvable where
  // this one is singular, and the two verdicts would differ.
  for (int s = 0; s < block.k() + block.m() && rows < block.k(); ++s) {
    if (lost[s])
      continue;
    std::vector<uint8_t> value;
    if (s < block.k()) {
      const std::vector<uint8_t> bytes = block.MediaBytes(s);
      // A media buffer gets its length in front, high byte first, so that it has the same layout
      // as a parity buffer with its length symbol.
      value = {static_cast<uint8_t>(bytes.size() >> 8), static_cast<uint8_t>(bytes.size())};
      value.insert(value.end(), bytes.begin(), bytes.end());
    } else {
      value = block.ParityBytes(s - block.k());
    }
    out << s << " " << Hex(value) << "\n";
    ++rows;
  }
  out << "end\n";
  return out.str();
}

// Writes a decode result in the oracle's answer format: slot 3 rebuilt as bytes 01 and ff gives
// "ok 3:01ff", and a block without lost media gives just "ok".
std::string Expected(const Received& received) {
  std::string line = "ok";
  for (size_t j = 0; j < received.missing.size(); ++j)
    line += " " + std::to_string(received.missing[j]) + ":" + Hex(received.Output(j));
  return line;
}

TEST(RsCodecTest, LargeBlocksAgreeWithGaussianEliminationOracle) {
  struct Case {
    int k;
    int m;
    std::vector<int> lost;  // empty: seeded random losses
  };
  std::vector<Case> cases;
  std::mt19937 rng(96);
  for (int c = 0; c < 10; ++c) {
    // k falls in 10..48 and m in 1..48, so k + m stays within the limit of 96.
    const int k = 10 + static_cast<int>(rng() % 39);
    const int m = 1 + static_cast<int>(rng() % std::min(48, 96 - k));
    cases.push_back({k, m, {}});
  }
  // Media 3, 36 and 47 lost, only parity 6, 10 and 31 left: the 3 x 3
  // minor of those powers is singular.
  std::vector<int> singular = {3, 36, 47};
  // Three media and 37 parity losses make exactly m = 40, so k buffers remain and a refusal must
  // come from the matrix, not from the count.
  for (int i = 0; i < 40; ++i) {
    if (i != 6 && i != 10 && i != 31)
      singular.push_back(48 + i);
  }
  // Must stay the last case, as the closing check takes it with back().
  cases.push_back({48, 40, singular});

  std::vector<std::unique_ptr<Block>> blocks;
  std::vector<std::vector<bool>> losses;
  std::string input;
  for (const Case& c : cases) {
    blocks.emplace_back(new Block(c.k, c.m, SeededLengths(c.k, c.k, 1200), c.k * c.m));
    ASSERT_EQ(0, blocks.back()->Encode());
    std::vector<bool> lost(c.k + c.m, false);
    if (c.lost.empty()) {
      // Between 1 and m losses, so at least k buffers survive.
      int count = 1 + static_cast<int>(rng() % c.m);
      while (count > 0) {
        const int s = static_cast<int>(rng() % (c.k + c.m));
        // A slot drawn twice counts once, so the loop ends with exactly `count` different losses.
        if (!lost[s]) {
          lost[s] = true;
          --count;
        }
      }
    } else {
      for (int s : c.lost)
        lost[s] = true;
    }
    losses.push_back(lost);
    // Cases are joined into one input, so a single oracle process answers them, one line per case
    // in this order.
    input += OracleCase(*blocks.back(), lost);
  }
  std::istringstream answers(
      RunCommand({"/usr/bin/python3", SourcePath("tools/gf16_oracle.py"), "solve"}, input));
  for (size_t c = 0; c < cases.size(); ++c) {
    std::string answer;
    ASSERT_TRUE(std::getline(answers, answer)) << "no oracle answer for case " << c;
    Received received(*blocks[c], losses[c]);
    const int result = received.Decode(*blocks[c]);
    // A random case may be singular as well; whichever case it is, Decode has to refuse it.
    if (answer == "singular") {
      EXPECT_EQ(-1, result) << "case " << c;
      continue;
    }
    ASSERT_EQ(0, result) << "case " << c << " k " << cases[c].k << " m " << cases[c].m;
    EXPECT_EQ(answer, Expected(received)) << "case " << c;
    // Comparing with the original media as well catches a result on which codec and oracle agree
    // but which is still wrong.
    for (size_t j = 0; j < received.missing.size(); ++j)
      EXPECT_EQ(blocks[c]->MediaBytes(received.missing[j]), received.Output(j));
  }
  // Without this check the test could pass with no singular case in it, leaving the refusal path
  // untried.
  EXPECT_EQ("singular", [&] {
    std::istringstream again(RunCommand({"/usr/bin/python3", SourcePath("tools/gf16_oracle.py"), "solve"},
                                        OracleCase(*blocks.back(), losses.back())));
    std::string line;
    std::getline(again, line);
    return line;
  }()) << "the planted singular case must be singular for the oracle too";
}

TEST(RsCodecTest, RefusesBlocksBeyondTheGeneratorRows) {
  // 129 odd media buffers would read generator entries past the 100-column
  // rows; such calls are refused outright.
  Block big(48, 48, SeededLengths(48, 3, 99), 3);
  // 48 and 48 are the largest sizes allowed and must still be accepted.
  EXPECT_EQ(0, big.Encode());
  std::vector<std::unique_ptr<RsSymbolBuffer>> media;
  std::vector<RsSymbolBuffer*> pointers;
  for (int j = 0; j < 129; ++j) {
    media.emplace_back(new RsSymbolBuffer(kCapacity));
    media.back()->SetRange(0, 3);
    pointers.push_back(media.back().get());
  }
  uint8_t parity_bytes[kCapacity + 4];
  RsSymbolBuffer parity(parity_bytes, 0, 0);
  RsSymbolBuffer* parity_pointer = &parity;
  EXPECT_EQ(-1, RsCodec::Encode(big.matrix(), pointers.data(), 129, &parity_pointer, 1));
  // The length is still 0, which shows that the sizes are checked before the length symbol is
  // appended.
  EXPECT_EQ(0, parity.length());
  // 49 is the first media count above the limit; the next call has a valid k but no parity buffer.
  EXPECT_EQ(-1, RsCodec::Encode(big.matrix(), pointers.data(), 49, &parity_pointer, 1));
  EXPECT_EQ(-1, RsCodec::Encode(big.matrix(), pointers.data(), 4, &parity_pointer, 0));
  std::vector<RsSymbolBuffer*> slots(pointers.begin(), pointers.end());
  slots.push_back(nullptr);
  RsSymbolBuffer out(kCapacity);
  RsSymbolBuffer* outputs[] = {&out};
  // n = 130 with m = 1 makes k = 129, refused before the slots are looked at.
  EXPECT_EQ(-1, RsCodec::Decode(big.matrix(), slots.data(), 130, 1, outputs));
  // Fewer than k present.
  std::vector<bool> lost(96, false);
  lost[0] = lost[1] = true;
  Block small(2, 1, {5, 6}, 1);
  ASSERT_EQ(0, small.Encode());
  // Both media buffers are lost and one parity buffer is left, so one of the two rows needed is
  // missing.
  Received too_few(small, {true, true, false});
  EXPECT_EQ(-1, too_few.Decode(small));
}

}  // namespace
}  // namespace webrtc
