/*
 * Tests how frames report times and sizes with and without a buffer, how copying and moving treat
 * the shared buffer, and that GetI420() refuses a native one. The last test covers I420BufferPool,
 * whose reuse depends on which references the test still holds, so the order of its releases
 * matters.
 */
#include "webrtc/api/video/video_frame.h"

#include <utility>

#include "gtest/gtest.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/api/video/native_frame_buffer_for_test.h"

namespace webrtc {
namespace {

TEST(VideoFrameTest, TimesAndSizesOfBufferedAndBufferlessFrames) {
  VideoFrame frame(I420Buffer::Create(640, 360), 1234, 5, kVideoRotation_90);
  EXPECT_EQ(640, frame.width());
  EXPECT_EQ(360, frame.height());
  EXPECT_EQ(640u * 360, frame.size());
  EXPECT_EQ(1234u, frame.timestamp());
  EXPECT_EQ(5000, frame.timestamp_us());
  EXPECT_EQ(0, frame.ntp_time_ms());
  // 1999 us is just short of 2 ms, so the expected 1 shows truncation where rounding to nearest
  // would give 2.
  frame.set_timestamp_us(1999);
  EXPECT_EQ(1, frame.render_time_ms());

  int access_unit = 0;
  // Only the address of access_unit matters; the frame stores the pointer without reading through
  // it.
  VideoFrame encoded(&access_unit, 0, 7, kVideoRotation_270, 1280, 720);
  EXPECT_EQ(nullptr, encoded.video_frame_buffer());
  EXPECT_EQ(&access_unit, encoded.encoded_data());
  EXPECT_EQ(1280, encoded.width());
  EXPECT_EQ(720, encoded.height());
  EXPECT_EQ(7000, encoded.timestamp_us());
  EXPECT_EQ(kVideoRotation_270, encoded.rotation());
}

TEST(VideoFrameTest, CopiesShareTheBufferAndAMoveTakesIt) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(16, 16);
  VideoFrame frame(buffer, kVideoRotation_0, 10);
  VideoFrame copy(frame);
  EXPECT_EQ(buffer.get(), copy.video_frame_buffer().get());
  VideoFrame moved(std::move(frame));
  EXPECT_EQ(buffer.get(), moved.video_frame_buffer().get());
  EXPECT_EQ(nullptr, frame.video_frame_buffer());  // NOLINT: the moved-from state is the point
}

TEST(VideoFrameDeathTest, GetI420OfANativeBufferIsFatal) {
  rtc::scoped_refptr<VideoFrameBuffer> native = NativeFrameBufferForTest::Create();
  // The pattern is a regular expression, hence the escaped parentheses of type().
  EXPECT_DEATH(native->GetI420(), "Check failed: type\\(\\) == Type::kI420");
  rtc::scoped_refptr<VideoFrameBuffer> i420 = I420Buffer::Create(2, 2);
  EXPECT_EQ(i420.get(), i420->GetI420());
}

TEST(I420BufferPoolTest, HandsOutOnlyBuffersNobodyElseHolds) {
  I420BufferPool pool(2);
  rtc::scoped_refptr<I420Buffer> first = pool.CreateBuffer(64, 48);
  rtc::scoped_refptr<I420Buffer> second = pool.CreateBuffer(64, 48);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(nullptr, pool.CreateBuffer(64, 48)) << "both are held";
  // A raw pointer remembers the address without counting as a reference, so clearing first really
  // frees the buffer.
  I420Buffer* const released = first.get();
  first = nullptr;
  EXPECT_EQ(released, pool.CreateBuffer(64, 48).get()) << "a released buffer comes back";
  // The buffer returned just above was a temporary and is already released, so from here on
  // nothing holds either of the two.
  second = nullptr;
  // Width and height are swapped, so the pixel count matches the earlier buffers and only a check
  // of the dimensions themselves tells them apart.
  rtc::scoped_refptr<I420Buffer> other = pool.CreateBuffer(48, 64);
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(48, other->width());
  EXPECT_EQ(64, other->height());
}

}  // namespace
}  // namespace webrtc
