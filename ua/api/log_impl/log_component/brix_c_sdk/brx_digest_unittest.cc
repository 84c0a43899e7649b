/*
 * Checks CRC-64, MD5, Base64 and the cleanup stack against fixed values and, for the two digests,
 * against independent tools run as child processes. Random input comes from generators with fixed
 * seeds, so a failure repeats with the same bytes. The comparisons need python3 with crcmod, and
 * openssl, on the machine. The cleanup callbacks report through a global pointer that the test
 * aims at its own vector before it runs the stack.
 */
#include <stdint.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_cleanup_stack.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_md5.h"

namespace {

// Runs a tool with `input` on its stdin and returns its whole output.
std::string ToolOutput(const std::vector<std::string>& argv,
                       const std::string& input) {
  kiv_test::ChildProcess tool(argv);
  EXPECT_TRUE(tool.started());
  EXPECT_TRUE(tool.Write(input));
  // The tools used here read stdin to its end before they print, so without the close ReadAll
  // would wait for output that never comes.
  tool.CloseStdin();
  std::string output = tool.ReadAll();
  EXPECT_EQ(tool.Wait(), 0);
  return output;
}

std::string RandomBytes(std::mt19937* rng, size_t n) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>((*rng)() & 0xff);
  return bytes;
}

TEST(BrxCrc64, CheckValueAndEmptyInput) {
  EXPECT_EQ(brx_crc64(0, "123456789", 9), 0x995DC9BBDF1939FAull);
  // With no byte processed, the complements at the start and end of brx_crc64 cancel out and give
  // 0.
  EXPECT_EQ(brx_crc64(0, "", 0), 0u);
}

TEST(BrxCrc64, AgreesWithCrcmodAtUnalignedStarts) {
  std::mt19937 rng(1291);
  // Leaves room for the largest offset, 7, plus the largest length, 4096.
  const std::string data = RandomBytes(&rng, 4096 + 8);
  // Lengths around 8 mix the bytewise head and tail with the eight-byte loop in different ways,
  // and the eight offsets cover each alignment.
  const size_t kLengths[] = {0, 1, 7, 8, 9, 63, 1000, 4096};
  // The script reads "offset length" lines after the bytes' hex text.
  std::string input;
  std::string hex;
  // unsigned char keeps the shifted index non-negative: 0xAF picks digits 10 and 15 and gives
  // "af".
  for (unsigned char c : data) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  input = hex + "\n";
  std::vector<uint64_t> ours;
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length : kLengths) {
      input += std::to_string(offset) + " " + std::to_string(length) + "\n";
      ours.push_back(brx_crc64(0, data.data() + offset, length));
    }
  }
  // crcmod takes the polynomial with its top x^64 bit and applies xorOut to the start value as
  // well, so initCrc=0 starts the register at all ones, as the complement in brx_crc64 does.
  const std::string script =
      "import sys, crcmod\n"
      "f = crcmod.mkCrcFun(0x142F0E1EBA9EA3693, initCrc=0, rev=True,"
      " xorOut=0xFFFFFFFFFFFFFFFF)\n"
      "lines = sys.stdin.read().split('\\n')\n"
      "data = bytes.fromhex(lines[0])\n"
      "for l in lines[1:]:\n"
      "  if not l: continue\n"
      "  o, n = map(int, l.split())\n"
      "  print(f(data[o:o+n]))\n";
  std::string output =
      ToolOutput({"/usr/bin/python3", "-c", script}, input);
  std::vector<uint64_t> theirs;
  size_t start = 0;
  // print ends each number with a newline, so the text before each newline is one result and
  // nothing is left over after the last.
  for (size_t end; (end = output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    theirs.push_back(strtoull(output.substr(start, end - start).c_str(),
                              nullptr, 10));
  }
  EXPECT_EQ(ours, theirs);
}

TEST(BrxCrc64, CombiningHalvesGivesTheWhole) {
  std::mt19937 rng(77);
  const std::string data = RandomBytes(&rng, 1500);
  // At 1500 the second part is empty and combine returns the first CRC unchanged; at 0 the first
  // CRC is 0 and the second alone makes the result.
  const size_t kSplits[] = {0, 1, 8, 13, 750, 1499, 1500};
  const uint64_t whole = brx_crc64(0, data.data(), data.size());
  for (size_t split : kSplits) {
    uint64_t first = brx_crc64(0, data.data(), split);
    uint64_t second = brx_crc64(0, data.data() + split, data.size() - split);
    EXPECT_EQ(brx_crc64_combine(first, second, data.size() - split), whole)
        << split;
    EXPECT_EQ(brx_crc64(first, data.data() + split, data.size() - split),
              whole);
  }
}

TEST(BrxCrc64, TablesAreBuiltOnceAcrossThreads) {
  std::vector<std::thread> threads;
  // Sized up front, so each thread writes its own element and nothing reallocates while they run.
  std::vector<uint64_t> results(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back(
        [&results, i] { results[i] = brx_crc64(0, "123456789", 9); });
  }
  for (std::thread& t : threads) t.join();
  for (uint64_t r : results) EXPECT_EQ(r, 0x995DC9BBDF1939FAull);
}

TEST(BrxMd5, AgreesWithOpenssl) {
  char hex[33];
  brx_md5_hex("", 0, hex);
  EXPECT_STREQ(hex, "D41D8CD98F00B204E9800998ECF8427E");
  std::mt19937 rng(5);
  // MD5 padding takes at least 9 bytes: 55 bytes still fit one 64-byte block (55 + 9 = 64), while
  // 56 need a second.
  const size_t kLengths[] = {1, 55, 56, 63, 64, 65, 1000, 100000};
  for (size_t n : kLengths) {
    std::string data = RandomBytes(&rng, n);
    // With -r the digest comes first on the line, so the first 32 characters are its hex digits,
    // in lower case.
    std::string openssl =
        ToolOutput({"openssl", "dgst", "-md5", "-r"}, data).substr(0, 32);
    for (char& c : openssl) c = static_cast<char>(toupper(c));
    brx_md5_hex(data.data(), n, hex);
    EXPECT_EQ(std::string(hex), openssl) << n;
    // Incremental in uneven pieces gives the same digest.
    brx_md5_ctx ctx;
    brx_md5_init(&ctx);
    // 17 does not divide 64, so pieces straddle block boundaries; 65 bytes go in as 17, 17, 17 and
    // 14.
    for (size_t at = 0; at < n; at += 17) {
      brx_md5_update(&ctx, data.data() + at, n - at < 17 ? n - at : 17);
    }
    uint8_t digest[kBrxMd5Size];
    brx_md5_final(&ctx, digest);
    char incremental[33];
    brx_hex_upper(digest, kBrxMd5Size, incremental);
    EXPECT_STREQ(incremental, hex);
  }
}

TEST(BrxBase64, PaddingByInputLength) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case kCases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="},
                         {"", ""}, {"abcd", "YWJjZA=="}};
  for (const Case& c : kCases) {
    char out[16];
    int n = brx_base64_encode(reinterpret_cast<const uint8_t*>(c.input),
                              strlen(c.input), out);
    // Uses the returned length, so the check does not depend on a terminating NUL.
    EXPECT_EQ(std::string(out, n), c.expected);
  }
}

// A plain function pointer cannot capture anything, so the callbacks reach the test's vector
// through this global.
std::vector<std::string>* g_released;

void ReleaseNamed(void* object) {
  g_released->push_back(static_cast<const char*>(object));
}

void ReleaseStack(void* object) {
  // Kinds 2 and 4 are registered with a null object below, so "stack" shows up only if run passes
  // the stack itself.
  g_released->push_back(object ? "stack" : "null");
}

TEST(BrxCleanupStack, RunsNewestFirstByKind) {
  std::vector<std::string> released;
  g_released = &released;
  brx_cleanup_stack* stack = brx_cleanup_stack_create();
  char first[] = "first", third[] = "third", skipped[] = "skipped";
  brx_cleanup_stack_push(stack, first, ReleaseNamed, 1);
  brx_cleanup_stack_push(stack, nullptr, ReleaseStack, 2);
  brx_cleanup_stack_push(stack, third, ReleaseNamed, 3);
  brx_cleanup_stack_push(stack, nullptr, ReleaseStack, 4);
  brx_cleanup_stack_push(stack, skipped, ReleaseNamed, 5);
  // This sixth push finds all 5 slots used and doubles the capacity to 10.
  brx_cleanup_stack_push(stack, skipped, ReleaseNamed, 0);
  brx_cleanup_stack_push(stack, first, ReleaseNamed, 1);  // grows past 5
  brx_cleanup_stack_run(stack);
  EXPECT_EQ(released, (std::vector<std::string>{"first", "stack", "third",
                                                "stack", "first"}));
  released.clear();
  brx_cleanup_stack_run(stack);
  EXPECT_TRUE(released.empty());
  brx_cleanup_stack_free(stack);
}

}  // namespace
