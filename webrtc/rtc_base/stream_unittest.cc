/*
 * Exercises the stream base class, its adapter and the file-backed stream. An in-memory stream
 * with a limited write allowance stands in for a real device, so that WriteAll and ReadLine from
 * the base class run against partial writes, blocking and end of stream. A recorder connected to
 * SignalEvent captures what is emitted, which lets the tests check both the content of an event
 * and the moment it arrives. The file tests work in a temporary directory and follow one stream
 * object through open, read, seek, close and reopen.
 */
#include "webrtc/rtc_base/stream.h"

#include <errno.h>

#include <string>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

// Reads from a fixed text; accepts |write_budget| bytes, then blocks.
class MemoryStream : public StreamInterface {
 public:
  explicit MemoryStream(std::string input = "", size_t write_budget = 1 << 20)
      : input_(std::move(input)), write_budget_(write_budget) {}
  // Reports destruction through a pointer, so a test can still read the result after the object is
  // gone.
  ~MemoryStream() override { *destroyed_flag_ = true; }

  StreamState GetState() const override { return SS_OPEN; }
  StreamResult Read(void* buffer, size_t len, size_t* read, int*) override {
    // Checked before the length, so a drained stream gives SR_EOS even for a zero-length read.
    if (pos_ == input_.size())
      return SR_EOS;
    size_t n = std::min(len, input_.size() - pos_);
    memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    if (read)
      *read = n;
    return SR_SUCCESS;
  }
  StreamResult Write(const void* data, size_t len, size_t* written,
                     int*) override {
    // Counted before the budget check, so blocked attempts are included.
    ++write_calls_;
    if (write_budget_ == 0)
      return SR_BLOCK;
    // A write larger than the budget is cut short yet still succeeds: with 3 left, a 6-byte write
    // takes 3, and only the next call returns SR_BLOCK.
    size_t n = std::min(len, write_budget_);
    output_.append(static_cast<const char*>(data), n);
    write_budget_ -= n;
    if (written)
      *written = n;
    return SR_SUCCESS;
  }
  void Close() override { closed_ = true; }

  std::string output_;
  int write_calls_ = 0;
  bool closed_ = false;
  bool local_flag_ = false;
  // Points at the object's own member by default, so the destructor can write through it without a
  // null check. A test that redirects it must keep the target alive longer than the stream.
  bool* destroyed_flag_ = &local_flag_;

 private:
  std::string input_;
  size_t pos_ = 0;
  size_t write_budget_;
};

// Keeps the arguments of each signal in three parallel vectors: index i in all of them belongs to
// the same event.
class EventRecorder : public sigslot::has_slots<> {
 public:
  void OnEvent(StreamInterface* stream, int events, int error) {
    streams_.push_back(stream);
    events_.push_back(events);
    errors_.push_back(error);
  }
  std::vector<StreamInterface*> streams_;
  std::vector<int> events_;
  std::vector<int> errors_;
};

TEST(StreamTest, WriteAllStopsAtTheFirstUnsuccessfulWrite) {
  MemoryStream empty;
  // Starts at a value no write here could produce, so the 0 below must have been stored by
  // WriteAll.
  size_t written = 99;
  EXPECT_EQ(SR_SUCCESS, empty.WriteAll("x", 0, &written, nullptr));
  EXPECT_EQ(0u, written);
  // With zero length, WriteAll succeeds without calling Write at all.
  EXPECT_EQ(0, empty.write_calls_);

  MemoryStream three(/*input=*/"", /*write_budget=*/3);
  // The first Write takes "abc" and uses up the budget, the second blocks. WriteAll passes on that
  // result but still reports the 3 bytes already accepted, which a caller needs in order to
  // resume.
  EXPECT_EQ(SR_BLOCK, three.WriteAll("abcdef", 6, &written, nullptr));
  EXPECT_EQ(3u, written);
  EXPECT_EQ("abc", three.output_);

  MemoryStream all;
  EXPECT_EQ(SR_SUCCESS, all.WriteAll("abcdef", 6, &written, nullptr));
  EXPECT_EQ(6u, written);
}

TEST(StreamTest, ReadLine) {
  struct Case {
    const char* input;
    std::vector<std::pair<std::string, StreamResult>> lines;
  } const kCases[] = {
      {"ab\nc", {{"ab", SR_SUCCESS}, {"c", SR_SUCCESS}, {"", SR_EOS}}},
      {"\n", {{"", SR_SUCCESS}, {"", SR_EOS}}},
      {"", {{"", SR_EOS}}},
      {"a\n\nb\n", {{"a", SR_SUCCESS}, {"", SR_SUCCESS}, {"b", SR_SUCCESS},
                    {"", SR_EOS}}},
  };
  for (const Case& c : kCases) {
    MemoryStream stream(c.input);
    for (const auto& expected : c.lines) {
      // Refilled for every call, to show that ReadLine replaces the old content even when it
      // returns SR_EOS with an empty line.
      std::string line = "junk";
      EXPECT_EQ(expected.second, stream.ReadLine(&line)) << c.input;
      EXPECT_EQ(expected.first, line) << c.input;
    }
  }
}

TEST(StreamTest, PostedEventsArriveLaterFromTheQueue) {
  Thread* thread = Thread::Current();
  MemoryStream stream;
  EventRecorder recorder;
  stream.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
  stream.PostEvent(SE_READ | SE_WRITE, 0);
  EXPECT_TRUE(recorder.events_.empty());  // Never inside the posting call.
  // Delivers what is queued for the current thread. The emptiness check has to come before this
  // call to prove that delivery is deferred.
  thread->ProcessMessages(0);
  ASSERT_EQ(1u, recorder.events_.size());
  EXPECT_EQ(&stream, recorder.streams_[0]);
  EXPECT_EQ(SE_READ | SE_WRITE, recorder.events_[0]);

  // A stream destroyed with an event still queued takes the event with it.
  EventRecorder late;
  {
    MemoryStream doomed;
    doomed.SignalEvent.connect(&late, &EventRecorder::OnEvent);
    doomed.PostEvent(SE_CLOSE, 5);
  }
  thread->ProcessMessages(0);
  EXPECT_TRUE(late.events_.empty());
}

TEST(StreamAdapterTest, ForwardsAndReemitsAsItself) {
  bool destroyed = false;
  // The adapter takes ownership below, so this raw pointer is valid only while the adapter lives.
  // Every use of it stays inside the inner block, and the flag it reports to is declared outside.
  MemoryStream* inner = new MemoryStream("hello");
  inner->destroyed_flag_ = &destroyed;
  {
    StreamAdapterInterface adapter(inner, /*owned=*/true);
    EventRecorder recorder;
    adapter.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
    char buf[8];
    size_t read = 0;
    EXPECT_EQ(SR_SUCCESS, adapter.Read(buf, sizeof(buf), &read, nullptr));
    EXPECT_EQ("hello", std::string(buf, read));
    EXPECT_EQ(SR_SUCCESS, adapter.Write("out", 3, nullptr, nullptr));
    EXPECT_EQ("out", inner->output_);
    EXPECT_EQ(SS_OPEN, adapter.GetState());
    // The recorder listens to the adapter only, so an event raised on the inner stream can reach
    // it only by being emitted again. The stream argument must then be the adapter, with the event
    // and error unchanged.
    inner->SignalEvent(inner, SE_CLOSE, 7);
    ASSERT_EQ(1u, recorder.events_.size());
    EXPECT_EQ(&adapter, recorder.streams_[0]);
    EXPECT_EQ(SE_CLOSE, recorder.events_[0]);
    EXPECT_EQ(7, recorder.errors_[0]);
    adapter.Close();
    EXPECT_TRUE(inner->closed_);
  }
  EXPECT_TRUE(destroyed);  // The owned stream went with the adapter.
}

TEST(FileStreamTest, ReadsWritesAndReportsPositions) {
  kiv_test::ScopedTempDir dir("kiv_stream_");
  const std::string path = dir.Write("data", "0123456789abcdefghijklmno");  // 25
  FileStream stream;
  int error = 0;
  EXPECT_EQ(SR_EOS, stream.Read(nullptr, 1, nullptr, nullptr));  // No file.
  ASSERT_TRUE(stream.Open(path, "r", &error));
  EXPECT_EQ(SS_OPEN, stream.GetState());
  char buf[32];
  size_t count = 0;
  ASSERT_EQ(SR_SUCCESS, stream.Read(buf, 10, &count, &error));
  EXPECT_EQ(10u, count);
  size_t available = 0, size = 0, position = 0;
  ASSERT_TRUE(stream.GetAvailable(&available));
  EXPECT_EQ(15u, available);
  ASSERT_TRUE(stream.GetSize(&size));
  EXPECT_EQ(25u, size);
  ASSERT_TRUE(stream.GetPosition(&position));
  EXPECT_EQ(10u, position);
  // A zero-length read on an open file is a success with a count of 0, distinct from end of file.
  EXPECT_EQ(SR_SUCCESS, stream.Read(buf, 0, &count, &error));
  EXPECT_EQ(0u, count);
  // Asks for 32 bytes with 15 left: a short read is still a success, and SR_EOS comes only from
  // the next read, which finds nothing.
  ASSERT_EQ(SR_SUCCESS, stream.Read(buf, sizeof(buf), &count, &error));
  EXPECT_EQ(15u, count);
  EXPECT_EQ(SR_EOS, stream.Read(buf, sizeof(buf), &count, &error));
  // Seeking back after end of file makes data readable again: offset 20 of 25 leaves the 5 bytes
  // "klmno".
  ASSERT_TRUE(stream.SetPosition(20));
  ASSERT_EQ(SR_SUCCESS, stream.Read(buf, sizeof(buf), &count, &error));
  EXPECT_EQ("klmno", std::string(buf, count));
  stream.Close();
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  EXPECT_FALSE(stream.GetSize(&size));

  // The same object can be opened again after Close.
  ASSERT_TRUE(stream.Open(dir.File("out"), "wb", &error));
  EXPECT_TRUE(stream.DisableBuffering());
  EXPECT_EQ(SR_SUCCESS, stream.Write("line 1\nline 2", 13, &count, &error));
  EXPECT_TRUE(stream.Flush());
  stream.Close();
  ASSERT_TRUE(stream.Open(dir.File("out"), "r", &error));
  std::string line;
  EXPECT_EQ(SR_SUCCESS, stream.ReadLine(&line));
  EXPECT_EQ("line 1", line);
  // The last line has no newline, yet it is returned as a success; end of stream is reported by
  // the following call.
  EXPECT_EQ(SR_SUCCESS, stream.ReadLine(&line));
  EXPECT_EQ("line 2", line);
  EXPECT_EQ(SR_EOS, stream.ReadLine(&line));
}

TEST(FileStreamTest, MissingFile) {
  FileStream stream;
  int error = 0;
  EXPECT_FALSE(stream.Open("/nonexistent/kiv/file", "r", &error));
  EXPECT_EQ(ENOENT, error);
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  // Without an open file, buffering can't be changed, and a write reports SR_EOS rather than
  // SR_ERROR.
  EXPECT_FALSE(stream.DisableBuffering());
  EXPECT_EQ(SR_EOS, stream.Write("x", 1, nullptr, nullptr));
}

}  // namespace
}  // namespace rtc
