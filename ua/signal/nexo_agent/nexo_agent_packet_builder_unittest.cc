/*
 * Checks the header layout, the packet buffers, their pool and the chunk cutter against exact
 * numbers: bytes, packet sizes, capacities, sequence numbers and log lines. Tests that need
 * buffers make their own AgentPacketPool, so free counts and sequence numbers start afresh. Where
 * a test expects the same pointer again, it relies on the free list being a stack. The sizes
 * follow from the 32-byte header, the NUL counted in a text body, and the packet limit of 16777216
 * bytes.
 */
#include "ua/signal/nexo_agent/nexo_agent_packet_builder.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// Each field is filled so that the byte at offset i holds i + 1. seq, at offset 8, is 0x0C0B0A09
// and must appear as 09 0A 0B 0C; a moved field, padding or another byte order fails at the offset
// concerned.
TEST(AgentHeaderTest, WireLayoutIsLittleEndianAtFixedOffsets) {
  AGENT_HEADER header = {};
  header.packet_size = 0x04030201;
  header.cmd = 0x0605;
  header.mark = 0x0807;
  header.seq = 0x0C0B0A09;
  header.reserved = 0x100F0E0D;
  header.relativeTime = 0x1817161514131211ull;
  header.param1 = 0x1C1B1A19;
  header.param2 = 0x201F1E1D;
  uint8_t bytes[32];
  std::memcpy(bytes, &header, sizeof(bytes));
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(i + 1, bytes[i]) << "offset " << i;
}

TEST(AgentPacketBufferTest, TextBodyCountsItsNul) {
  AgentPacketPool pool;
  const std::string text = "{\"a\":1}";
  AgentPacketBuffer* buffer = pool.AllocAgentPacketBuffer(text.size(), true, 1);
  ASSERT_NE(nullptr, buffer);
  // The size asked for is only reserved: packet_size counts the header alone until something is
  // appended.
  EXPECT_EQ(32u, buffer->header()->packet_size);
  ASSERT_TRUE(buffer->CopyData(text.c_str(), text.size(), 1));
  // 33 is the header plus the NUL, so the 7 characters give 40.
  EXPECT_EQ(33u + text.size(), buffer->header()->packet_size);
  EXPECT_EQ(0, buffer->data()[text.size()]);
  EXPECT_EQ(0, std::memcmp(text.data(), buffer->data(), text.size()));
  pool.FreeAgentPacketBuffer(buffer);
}

TEST(AgentPacketBufferTest, ChunkThenRawRestCutsBack) {
  AgentPacketPool pool;
  AgentPacketBuffer* buffer = pool.AllocAgentPacketBuffer(100, false, 0);
  ASSERT_NE(nullptr, buffer);
  const std::string user = "user-0123";
  ASSERT_TRUE(buffer->WriteChunkBuffer(user.c_str(), user.size()));
  // Nine characters take 14 bytes: the length word, the text and its NUL.
  EXPECT_EQ(user.size() + 5, buffer->length());
  uint32_t word;
  std::memcpy(&word, buffer->data(), 4);
  EXPECT_EQ(user.size() + 1, word);
  const uint8_t frame[7] = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(buffer->CopyData(frame, sizeof(frame), 0));
  EXPECT_EQ(32 + user.size() + 5 + sizeof(frame), buffer->header()->packet_size);

  ChunkBuffer chunk, rest;
  // The limit of one chunk keeps the frame from being read as another. Its first four bytes would
  // be the length 0x04030201, more than a packet can hold, and the result would be -1.
  ASSERT_EQ(1, GetChunkBuffers(buffer->data(), buffer->length(), &chunk, 1, &rest));
  // Building the string from a bare pointer works only because the chunk carries its NUL.
  EXPECT_EQ(user, std::string(reinterpret_cast<const char*>(chunk.data)));
  ASSERT_EQ(sizeof(frame), rest.length);
  EXPECT_EQ(0, std::memcmp(frame, rest.data, sizeof(frame)));
  pool.FreeAgentPacketBuffer(buffer);
}

TEST(AgentPacketBufferTest, ChunkLengthWordsAreBounded) {
  struct Case {
    uint32_t length_word;
    uint32_t bytes_behind;
    int expected_count;
    bool logs_short_chunk;
  };
  // The two bounds are tested on both sides: the largest length word a chunk may have, and the 8
  // bytes that really follow the word. Only a chunk running past the payload is logged; an
  // impossible length is reported by the -1 alone.
  const Case cases[] = {
      {kAgentMaxPacketSize, 8, -1, false},  // No packet can hold it.
      {kAgentMaxPacketSize - 1, 8, 0, true},  // Possible, but runs past the payload.
      {8, 8, 1, false},
      {9, 8, 0, true},
  };
  for (const Case& c : cases) {
    // A fresh sink for each case keeps one case's log line out of the next one's check.
    kiv_test::CapturingLogSink log;
    std::vector<uint8_t> payload(4 + c.bytes_behind, 0xAB);
    std::memcpy(payload.data(), &c.length_word, 4);
    ChunkBuffer chunk, rest;
    EXPECT_EQ(c.expected_count,
              GetChunkBuffers(payload.data(), payload.size(), &chunk, 1, &rest))
        << c.length_word;
    EXPECT_EQ(c.logs_short_chunk,
              log.Contains("AgentPacketBuffer GetChunkBuffers error dataSize:"))
        << c.length_word;
  }
}

TEST(AgentPacketPoolTest, SequenceStartsAtOneAndSkipsZeroOnWrap) {
  AgentPacketPool pool;
  EXPECT_EQ(1u, pool.NextSequence());
  EXPECT_EQ(2u, pool.NextSequence());
  // Starts two short of the wrap, so the next two numbers are the last ones before it and the
  // buffer below gets 1.
  pool.SetNextSequenceForTesting(0xFFFFFFFE);
  EXPECT_EQ(0xFFFFFFFEu, pool.NextSequence());
  EXPECT_EQ(0xFFFFFFFFu, pool.NextSequence());
  AgentPacketBuffer* buffer = pool.AllocAgentPacketBuffer(0, true, 0);
  EXPECT_EQ(1u, buffer->header()->seq);
  pool.FreeAgentPacketBuffer(buffer);
  buffer = pool.AllocAgentPacketBuffer(0, false, 0);
  EXPECT_EQ(0u, buffer->header()->seq);  // Media packets carry none.
  pool.FreeAgentPacketBuffer(buffer);
  // The buffer taken without a sequence number used none up, so 2 follows the 1 given out before
  // it.
  EXPECT_EQ(2u, pool.NextSequence());
}

// An empty pool refuses at packet rate: the first refusal is logged at
// once, the next ones once per 10 s with the count passed over.
TEST(AgentPacketPoolTest, HundredBuffersThenRefusalsLoggedOnceAnInterval) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1);
  AgentPacketPool pool;
  std::vector<AgentPacketBuffer*> out;
  for (int i = 0; i < 100; ++i) {
    // Kept in `out`, as the pool refuses only while all 100 buffers are held.
    out.push_back(pool.AllocAgentPacketBuffer(10, true, 1));
    ASSERT_NE(nullptr, out.back());
  }
  kiv_test::CapturingLogSink log;
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(nullptr, pool.AllocAgentPacketBuffer(10, true, 1));
  // The first of the 500 refusals is logged with 0 passed over; the other 499 are only counted.
  EXPECT_EQ(1, log.Count("Failed to AllocAgentPacketBuffer alloc count:"));
  EXPECT_TRUE(log.Contains(
      "Failed to AllocAgentPacketBuffer alloc count:0 alloc size:10 (0 more since the last line)"));
  // One millisecond short of the interval: this refusal is still only counted, which makes 500.
  clock.AdvanceTimeMillis(9999);
  EXPECT_EQ(nullptr, pool.AllocAgentPacketBuffer(10, true, 1));
  EXPECT_EQ(1, log.Count("Failed to AllocAgentPacketBuffer alloc count:"));
  clock.AdvanceTimeMillis(1);
  // Now 10000 ms after the first line, so a line is due again and carries the 500. The changed
  // size, 20, shows that it describes this call.
  EXPECT_EQ(nullptr, pool.AllocAgentPacketBuffer(20, true, 1));
  EXPECT_TRUE(log.Contains("alloc count:0 alloc size:20 (500 more since the last line)"));
  pool.FreeAgentPacketBuffer(out.back());
  // The same buffer comes back out, so `out` still lists 100 different buffers and the loop below
  // returns each of them once.
  EXPECT_EQ(out.back(), pool.AllocAgentPacketBuffer(10, true, 1));  // A stack.
  for (AgentPacketBuffer* buffer : out)
    pool.FreeAgentPacketBuffer(buffer);
  EXPECT_EQ(100, pool.FreeCount());
}

TEST(AgentPacketPoolTest, ReturnedBufferWakesASenderWaitingOnAnEmptyPool) {
  AgentPacketPool pool;
  // Manual reset and not set at first, so once set it stays set however late the wait begins.
  rtc::Event returned(true, false);
  pool.SetBufferReturnedEvent(&returned);
  std::vector<AgentPacketBuffer*> out;
  for (int i = 0; i < AgentPacketPool::kBufferCount; ++i)
    out.push_back(pool.AllocAgentPacketBuffer(10, true, 1));
  ASSERT_EQ(nullptr, pool.AllocAgentPacketBuffer(10, true, 1));
  // Neither handing out buffers nor refusing one may set the event.
  EXPECT_FALSE(returned.Wait(0));
  std::thread network([&] { pool.FreeAgentPacketBuffer(out.back()); });
  EXPECT_TRUE(returned.Wait(rtc::Event::kForever));
  // Joined before out.back() is written again, since the other thread reads that element.
  network.join();
  out.back() = pool.AllocAgentPacketBuffer(10, true, 1);
  EXPECT_NE(nullptr, out.back());
  for (AgentPacketBuffer* buffer : out)
    pool.FreeAgentPacketBuffer(buffer);
  // The event is declared after the pool and so destroyed before it; clearing the pointer keeps
  // the pool from holding a dead event.
  pool.SetBufferReturnedEvent(nullptr);
}

TEST(AgentPacketPoolTest, GrownBufferKeepsItsCapacity) {
  AgentPacketPool pool;
  AgentPacketBuffer* buffer = pool.AllocAgentPacketBuffer(40000, true, 1);
  ASSERT_NE(nullptr, buffer);
  // Growth is exact: 40000 bytes plus the NUL. That is below kKeptCapacity, so the return to the
  // pool does not trim it.
  EXPECT_EQ(40001u, buffer->capacity());
  pool.FreeAgentPacketBuffer(buffer);
  AgentPacketBuffer* again = pool.AllocAgentPacketBuffer(10, true, 1);
  EXPECT_EQ(buffer, again);
  EXPECT_EQ(40001u, again->capacity());
  EXPECT_EQ(32u, again->header()->packet_size);
  EXPECT_EQ(0u, again->length());
  pool.FreeAgentPacketBuffer(again);
}

TEST(AgentPacketPoolTest, FrameSizedBuffersGiveTheirMemoryBack) {
  // A queue of 4K frames must not leave every pool buffer holding 12 MB.
  AgentPacketPool pool;
  // 12441600 bytes, well above the 1433600 a buffer may keep.
  const uint32_t kFrame = 3840 * 2160 * 3 / 2;
  AgentPacketBuffer* buffer = pool.AllocAgentPacketBuffer(kFrame, false, 0);
  ASSERT_NE(nullptr, buffer);
  std::vector<uint8_t> frame(kFrame, 0x5A);
  ASSERT_TRUE(buffer->CopyData(frame.data(), kFrame, 0));
  EXPECT_EQ(kFrame + kAgentHeaderSize, buffer->header()->packet_size);
  pool.FreeAgentPacketBuffer(buffer);
  AgentPacketBuffer* again = pool.AllocAgentPacketBuffer(10, true, 1);
  EXPECT_EQ(buffer, again);
  // Trimmed to the initial 32768, not to the kept capacity.
  EXPECT_EQ(AgentPacketBuffer::kInitialCapacity, again->capacity());
  EXPECT_EQ(32u, again->header()->packet_size);
  pool.FreeAgentPacketBuffer(again);
  // Up to the kept capacity a buffer stays as grown.
  buffer = pool.AllocAgentPacketBuffer(AgentPacketBuffer::kKeptCapacity, false, 0);
  pool.FreeAgentPacketBuffer(buffer);
  // A buffer of exactly kKeptCapacity is not trimmed, and the stack hands that same one out again.
  EXPECT_EQ(AgentPacketBuffer::kKeptCapacity, pool.AllocAgentPacketBuffer(0, false, 0)->capacity());
}

TEST(AgentPacketPoolTest, NoPacketPassesTheLimit) {
  AgentPacketPool pool;
  // The largest packet the receiver accepts can be built.
  AgentPacketBuffer* buffer = pool.AllocAgentPacketBuffer(kAgentMaxPayloadSize - 1, true, 1);
  ASSERT_NE(nullptr, buffer);
  // One character below the payload limit leaves room for the NUL, so the packet comes to exactly
  // 16777216 bytes.
  std::string text(kAgentMaxPayloadSize - 1, 'x');
  ASSERT_TRUE(buffer->CopyData(text.c_str(), text.size(), 1));
  EXPECT_EQ(kAgentMaxPacketSize, buffer->header()->packet_size);
  // A refused append must leave the packet as it was, which the unchanged packet_size shows.
  EXPECT_FALSE(buffer->CopyData("y", 1, 0));
  EXPECT_EQ(kAgentMaxPacketSize, buffer->header()->packet_size);
  pool.FreeAgentPacketBuffer(buffer);
  // One byte more is refused before anything is built.
  EXPECT_EQ(nullptr, pool.AllocAgentPacketBuffer(kAgentMaxPayloadSize, true, 1));
  // The refusal comes before a buffer is taken, so none is missing.
  EXPECT_EQ(100, pool.FreeCount());
  buffer = pool.AllocAgentPacketBuffer(0, false, 0);
  // With the 5 bytes a chunk adds, this text ends one byte past the payload limit.
  std::string big(kAgentMaxPayloadSize - 4, 'z');
  EXPECT_FALSE(buffer->WriteChunkBuffer(big.c_str(), big.size()));
  EXPECT_EQ(32u, buffer->header()->packet_size);
  pool.FreeAgentPacketBuffer(buffer);
}

}  // namespace
