/*
 * Tests the plain Buffer briefly, then the sharing buffer built on it. Comparing cdata() pointers
 * shows whether two buffers share storage or whether a call reallocated, and comparing bytes shows
 * that a write through one holder does not reach another. The final test copies and drops one
 * buffer from several threads.
 */
#include "webrtc/rtc_base/copyonwritebuffer.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/buffer.h"

namespace rtc {
namespace {

// Reads through cdata(), so looking at a buffer never unshares it.
std::string Bytes(const CopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.cdata()),
                     buffer.size());
}

TEST(BufferTest, SetAppendAndGrow) {
  Buffer buffer("abc", 3);
  EXPECT_EQ(3u, buffer.capacity());
  buffer.AppendData("d", 1);
  EXPECT_EQ(4u, buffer.size());
  EXPECT_EQ(4u, buffer.capacity());  // max(3 + 1, 4).
  // Growing by half would give only 4 + 2 = 6, so the 10 bytes needed decide the capacity.
  buffer.AppendData("efghij", 6);
  EXPECT_EQ(10u, buffer.capacity());
  EXPECT_EQ("abcdefghij", std::string(buffer.data<char>(), buffer.size()));
  buffer.SetSize(2);
  EXPECT_EQ(10u, buffer.capacity());
  EXPECT_TRUE(Buffer("ab", 2) == buffer);
  buffer.SetData("xyz", 3);
  EXPECT_EQ(Buffer("xyz", 3), buffer);

  // Moving takes the storage along and must leave the source with size 0 and null data.
  Buffer moved(std::move(buffer));
  EXPECT_EQ(0u, buffer.size());
  EXPECT_EQ(nullptr, buffer.data());
  EXPECT_EQ(3u, moved.size());
}

TEST(CopyOnWriteBufferTest, EmptyAndSizedConstruction) {
  CopyOnWriteBuffer empty;
  EXPECT_EQ(0u, empty.size());
  EXPECT_EQ(0u, empty.capacity());
  EXPECT_EQ(nullptr, empty.cdata());
  EXPECT_EQ(nullptr, CopyOnWriteBuffer(0).cdata());
  EXPECT_EQ(nullptr, CopyOnWriteBuffer(0, 0).cdata());

  CopyOnWriteBuffer sized(4);
  EXPECT_EQ(4u, sized.size());
  EXPECT_EQ(4u, sized.capacity());
  CopyOnWriteBuffer with_room(2, 10);
  EXPECT_EQ(2u, with_room.size());
  EXPECT_EQ(10u, with_room.capacity());
  // A requested capacity below the size is raised to the size.
  EXPECT_EQ(5u, CopyOnWriteBuffer(5, 1).capacity());
}

TEST(CopyOnWriteBufferTest, Equality) {
  const CopyOnWriteBuffer a("abc", 3);
  const CopyOnWriteBuffer copy = a;
  EXPECT_EQ(a.cdata(), copy.cdata());  // Shared storage.
  EXPECT_TRUE(a == copy);
  // Separate storage with the same bytes, so equality has to come from the contents and not from
  // the pointer.
  EXPECT_TRUE(a == CopyOnWriteBuffer("abc", 3));
  EXPECT_FALSE(a == CopyOnWriteBuffer("abd", 3));
  EXPECT_FALSE(a == CopyOnWriteBuffer("ab", 2));
  EXPECT_TRUE(CopyOnWriteBuffer() == CopyOnWriteBuffer());
  // An empty buffer never equals one with storage, even of size 0.
  EXPECT_FALSE(CopyOnWriteBuffer() == CopyOnWriteBuffer(0, 8));
  // Both have storage of size 0; the differing capacities do not count.
  EXPECT_TRUE(CopyOnWriteBuffer(0, 8) == CopyOnWriteBuffer(0, 4));
}

TEST(CopyOnWriteBufferTest, WritingCopiesSharedStorageOnly) {
  CopyOnWriteBuffer original("abcd", 4, 10);
  CopyOnWriteBuffer copy = original;

  copy.SetSize(2);
  EXPECT_NE(original.cdata(), copy.cdata());
  EXPECT_EQ("abcd", Bytes(original));
  EXPECT_EQ("ab", Bytes(copy));
  EXPECT_EQ(10u, copy.capacity());  // max(old capacity, new size).

  // Growing a shared buffer copies min(size, new size) bytes.
  CopyOnWriteBuffer grown = original;
  grown.SetSize(20);
  EXPECT_EQ(20u, grown.capacity());
  EXPECT_EQ("abcd", Bytes(grown).substr(0, 4));
  EXPECT_EQ(4u, original.size());

  // A private buffer with room keeps its storage and the bytes beyond.
  CopyOnWriteBuffer solo("abcd", 4, 10);
  // The unchanged pointer proves that neither SetSize call reallocated, which is why "cd" is still
  // there after shrinking to 2 and growing back to 4.
  const uint8_t* storage = solo.cdata();
  solo.SetSize(2);
  solo.SetSize(4);
  EXPECT_EQ(storage, solo.cdata());
  EXPECT_EQ("abcd", Bytes(solo));

  // Mutable data access of a shared buffer makes it private.
  CopyOnWriteBuffer writer = original;
  // The non-const data() detaches `writer` before the byte is written, so `original` keeps its
  // 'a'.
  writer.data()[0] = 'X';
  EXPECT_EQ("Xbcd", Bytes(writer));
  EXPECT_EQ("abcd", Bytes(original));
}

TEST(CopyOnWriteBufferTest, SetSizeGrowthAndEmptyStart) {
  CopyOnWriteBuffer buffer;
  // Size 0 on an empty buffer must not create storage.
  buffer.SetSize(0);
  EXPECT_EQ(nullptr, buffer.cdata());
  buffer.SetSize(6);
  EXPECT_EQ(6u, buffer.capacity());
  buffer.SetSize(7);
  EXPECT_EQ(9u, buffer.capacity());  // max(6 + 3, 7).
  // Half more than 9 is 13, still below 30, so the capacity becomes exactly the size asked for.
  buffer.SetSize(30);
  EXPECT_EQ(30u, buffer.capacity());
}

TEST(CopyOnWriteBufferTest, AppendSetAndClear) {
  CopyOnWriteBuffer buffer;
  buffer.AppendData("ab", 2);
  CopyOnWriteBuffer shared = buffer;
  // The append moves `buffer` to private storage, leaving `shared` as the sole holder of the old
  // one with "ab".
  buffer.AppendData("cd", 2);
  EXPECT_EQ("abcd", Bytes(buffer));
  EXPECT_EQ("ab", Bytes(shared));
  shared.SetData("xyz", 3);
  EXPECT_EQ("xyz", Bytes(shared));
  CopyOnWriteBuffer other = shared;
  // `other` gets empty storage of its own, since clearing in place would also wipe `shared`.
  other.Clear();
  EXPECT_EQ(0u, other.size());
  EXPECT_EQ("xyz", Bytes(shared));
  other.EnsureCapacity(64);
  // Only a minimum capacity is promised, so the test does not demand exactly 64.
  EXPECT_LE(64u, other.capacity());
}

// Copies may be taken and dropped on several threads at once.
TEST(CopyOnWriteBufferTest, SharesAcrossThreads) {
  const CopyOnWriteBuffer source("shared", 6);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&source] {
      for (int i = 0; i < 10000; ++i) {
        // Each round takes and drops a reference without writing bytes, so the threads contend
        // only on the reference count.
        CopyOnWriteBuffer copy = source;
        if (copy.size() != 6)
          abort();
      }
    });
  }
  // The threads hold a reference to the local `source`, so they must finish before it goes out of
  // scope.
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ("shared", Bytes(source));
}

}  // namespace
}  // namespace rtc
