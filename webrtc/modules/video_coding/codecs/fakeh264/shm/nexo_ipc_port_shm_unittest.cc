#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

// Segments are keyed by this test process's pid, as the service keys its own.
class PortShmTest : public ::testing::Test {
 protected:
  void SetUp() override { RemovePortShm(getpid()); }
  void TearDown() override { RemovePortShm(getpid()); }

  // Plants a segment for our pid the way a stranger could.
  int Plant(mode_t mode, uid_t owner) {
    const int id = shmget(ftok("/tmp", getpid()), kPortShmSize, IPC_CREAT | IPC_EXCL | mode);
    if (id == -1)
      return -1;
    shmid_ds info;
    shmctl(id, IPC_STAT, &info);
    info.shm_perm.uid = owner;
    if (shmctl(id, IPC_SET, &info) != 0) {
      shmctl(id, IPC_RMID, nullptr);
      return -1;
    }
    return id;
  }
};

TEST_F(PortShmTest, PortTravelsAsDecimalText) {
  ASSERT_EQ(0, WritePortShm(getpid(), 1200));
  char text[kPortShmSize];
  std::memset(text, 'x', sizeof(text));
  ASSERT_EQ(0, ReadPortShm(getpid(), text));
  EXPECT_STREQ("1200", text);
  EXPECT_EQ(0, RemovePortShm(getpid()));
  EXPECT_EQ(0, RemovePortShm(getpid()));  // Nothing left: still fine.
}

TEST_F(PortShmTest, SegmentWithoutNulIsCutAt4095Characters) {
  ASSERT_EQ(0, WritePortShm(getpid(), 1));
  const int id = shmget(ftok("/tmp", getpid()), 0, 0);
  ASSERT_NE(-1, id);
  char* segment = static_cast<char*>(shmat(id, nullptr, 0));
  std::memset(segment, '7', kPortShmSize);
  shmdt(segment);
  char text[kPortShmSize];
  ASSERT_EQ(0, ReadPortShm(getpid(), text));
  EXPECT_EQ(4095u, std::strlen(text));
}

TEST_F(PortShmTest, ServiceThatNeverWritesGivesAnEmptyTextAfterTwentyPolls) {
  char text[kPortShmSize] = "stale";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, ReadPortShm(getpid(), text));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_STREQ("", text);
  EXPECT_GE(waited, std::chrono::milliseconds(3900));
  EXPECT_LT(waited, std::chrono::milliseconds(6000));
}

TEST_F(PortShmTest, PlantedSegmentsAreRefused) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
  };
  const Case cases[] = {{"owned by another uid", 0600, 65534},
                        {"open to others", 0666, geteuid()}};
  for (const Case& c : cases) {
    RemovePortShm(getpid());
    const int id = Plant(c.mode, c.owner);
    if (id == -1)
      GTEST_SKIP() << "cannot plant a segment here";
    kiv_test::CapturingLogSink log;
    char text[kPortShmSize] = "unchanged";
    EXPECT_EQ(-1, WritePortShm(getpid(), 4444)) << c.what;
    EXPECT_EQ(-1, ReadPortShm(getpid(), text)) << c.what;
    EXPECT_STREQ("unchanged", text);
    EXPECT_EQ(-1, RemovePortShm(getpid())) << c.what;
    EXPECT_TRUE(log.Contains("port shm refused")) << c.what;
    shmctl(id, IPC_RMID, nullptr);
  }
}

}  // namespace

namespace {

// ftok keeps 8 bits of the pid: another service's hand-off may use our key.
TEST(PortShmKeyShareTest, AnotherHandOffsSegmentIsNeitherReadNorRemoved) {
  const key_t key = ftok("/tmp", getpid());
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t stranger = fork();
  if (stranger == 0) {
    // Made by a process that is neither the service, nor the reader, nor its parent.
    const int id = shmget(key, kPortShmSize, IPC_CREAT | IPC_EXCL | 0600);
    if (id != -1) {
      char* text = static_cast<char*>(shmat(id, nullptr, 0));
      std::strcpy(text, "9999");
      shmdt(text);
    }
    const char done = id != -1 ? 1 : 0;
    ssize_t ignored = write(ready[1], &done, 1);
    (void)ignored;
    _exit(0);
  }
  char made = 0;
  ASSERT_EQ(1, read(ready[0], &made, 1));
  waitpid(stranger, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(1, made);

  char text[kPortShmSize] = "stale";
  ASSERT_EQ(0, ReadPortShm(getpid(), text));
  EXPECT_STREQ("", text);  // not the other service's port
  EXPECT_EQ(0, RemovePortShm(getpid()));
  const int id = shmget(key, 0, 0);
  EXPECT_NE(-1, id);  // still there for its own reader
  shmctl(id, IPC_RMID, nullptr);
}

}  // namespace
