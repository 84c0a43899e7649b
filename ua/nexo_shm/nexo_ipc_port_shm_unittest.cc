#include "ua/nexo_shm/nexo_ipc_port_shm.h"

#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/forked_child.h"

namespace {

// Segments planted under our keys, removed even when a test fails.
struct PlantedSegments {
  ~PlantedSegments() {
    for (int id : ids) shmctl(id, IPC_RMID, nullptr);
  }
  std::vector<int> ids;
};

// Segments are keyed by this test process's pid, as the service keys its own.
class PortShmTest : public ::testing::Test {
 protected:
  void SetUp() override { RemovePortShm(getpid()); }
  void TearDown() override { RemovePortShm(getpid()); }

  // Plants a segment under a key of our pid the way a stranger could.
  int Plant(mode_t mode, uid_t owner, int step = 0) {
    const int id =
        shmget(PortShmKey(getpid(), step), kPortShmSize, IPC_CREAT | IPC_EXCL | mode);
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
  RemovePortShm(getpid());
  EXPECT_EQ(-1, shmget(PortShmKey(getpid()), 0, 0));
  RemovePortShm(getpid());  // Nothing left: still fine.
}

TEST_F(PortShmTest, SegmentWithoutNulIsCutAt4095Characters) {
  ASSERT_EQ(0, WritePortShm(getpid(), 1));
  const int id = shmget(PortShmKey(getpid()), 0, 0);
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

// Another user's segment, or one open to others, under the service's key is
// neither read, written nor removed: the service steps to the next key of
// its sequence, and the reader finds the port there.
TEST_F(PortShmTest, PlantedSegmentsAreSteppedOver) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    int planted_steps;
  };
  const Case cases[] = {{"owned by another uid", 0600, 65534, 1},
                        {"open to others", 0666, geteuid(), 1},
                        {"both, on the first three keys", 0666, 65534, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemovePortShm(getpid());
    PlantedSegments planted;
    for (int step = 0; step < c.planted_steps; ++step) {
      planted.ids.push_back(Plant(c.mode, c.owner, step));
    }
    if (planted.ids.back() == -1) GTEST_SKIP() << "cannot plant a segment here";
    kiv_test::CapturingLogSink log;
    ASSERT_EQ(0, WritePortShm(getpid(), 4444));
    char text[kPortShmSize] = "unchanged";
    ASSERT_EQ(0, ReadPortShm(getpid(), text));
    EXPECT_STREQ("4444", text);
    EXPECT_NE(-1, shmget(PortShmKey(getpid(), c.planted_steps), 0, 0));
    RemovePortShm(getpid());
    EXPECT_EQ(-1, shmget(PortShmKey(getpid(), c.planted_steps), 0, 0));
    for (int step = 0; step < c.planted_steps; ++step) {
      EXPECT_EQ(planted.ids[step], shmget(PortShmKey(getpid(), step), 0, 0));  // left alone
    }
    EXPECT_TRUE(log.Contains("port shm refused"));
  }
}

// Every key of the sequence held: the write fails, nothing of others is
// touched.
TEST_F(PortShmTest, SequenceHeldThroughoutFailsTheWrite) {
  PlantedSegments planted;
  for (int step = 0; step < kPortShmKeySteps; ++step) {
    planted.ids.push_back(Plant(0666, geteuid(), step));
  }
  if (planted.ids.back() == -1) GTEST_SKIP() << "cannot plant segments here";
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, WritePortShm(getpid(), 4444));
  EXPECT_TRUE(log.Contains("every key of its sequence is held"));
}

// A reader told of the writer's end stops polling at once.
TEST_F(PortShmTest, EndOfTheWriterEndsTheWait) {
  int ended[2];
  ASSERT_EQ(0, pipe(ended));
  ASSERT_EQ(1, write(ended[1], "x", 1));  // readable, as a pidfd of an ended child is
  char text[kPortShmSize] = "stale";
  EXPECT_EQ(kPortShmWriterExited, ReadPortShm(getpid(), text, ended[0]));
  EXPECT_STREQ("", text);
  close(ended[0]);
  close(ended[1]);
}

}  // namespace

namespace {

// A segment under the key of `pid` made by the calling process, holding `text`.
int MakeSegment(int pid, const char* text) {
  const int id = shmget(PortShmKey(pid), kPortShmSize, IPC_CREAT | IPC_EXCL | 0600);
  if (id == -1) return -1;
  char* segment = static_cast<char*>(shmat(id, nullptr, 0));
  std::strcpy(segment, text);
  shmdt(segment);
  return id;
}

// A child that publishes `port` as the service does, when told to.
int PublishPort(int port) { return WritePortShm(getpid(), port) == 0 ? 0 : 1; }

std::string ReadText(int pid) {
  char text[kPortShmSize] = "unread";
  if (ReadPortShm(pid, text) != 0) return "failed";
  return text;
}

TEST(PortShmKeyTest, StaleSegmentUnderTheNextServicesKeyIsReplaced) {
  kiv_test::ForkedChild service([] { return PublishPort(4321); });
  ASSERT_GT(service.pid(), 0);
  // A process that died left a segment under the service's key.
  const pid_t service_pid = service.pid();
  ASSERT_EQ(0, kiv_test::RunInChild([service_pid] {
    return MakeSegment(service_pid, "9999") == -1 ? 1 : 0;
  }));
  ASSERT_TRUE(service.Go());
  ASSERT_EQ(0, service.Wait());
  EXPECT_EQ("4321", ReadText(service_pid));
  RemovePortShm(service_pid);
  EXPECT_EQ(-1, shmget(PortShmKey(service_pid), 0, 0));
}

// Returns once the child running `body` has ended; its exit code, or -1.
int RunAndWait(int (*body)()) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Makes the next process of this pid namespace get `pid`.
bool NextPidIs(pid_t pid) {
  FILE* file = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
  if (file == nullptr) return false;
  const bool written = std::fprintf(file, "%d", pid - 1) > 0;
  return std::fclose(file) == 0 && written;
}

// A service that died left its segment; a later service got the same pid.
// Its text must not pass for the new service's port. Run in a pid and IPC
// namespace of its own, where pids can be chosen and segments go with it.
TEST(PortShmKeyTest, SegmentOfAnEarlierProcessWithTheSamePidIsRemovedBeforeTheService) {
  const int result = kiv_test::RunInChild([] {
    if (unshare(CLONE_NEWPID | CLONE_NEWIPC) != 0) return 77;
    return RunAndWait([] {  // pid 1 of the new namespace
      constexpr pid_t kReused = 10;
      if (!NextPidIs(kReused)) return 77;
      if (RunAndWait([] { return getpid() == kReused ? PublishPort(9999) : 3; }) != 0) return 4;
      if (shmget(PortShmKey(kReused), 0, 0) == -1) return 5;  // the dead one's is left
      if (!NextPidIs(kReused)) return 77;
      // The next service, which has not published yet.
      if (RunAndWait([] {
            if (getpid() != kReused) return 3;
            RemovePortShmOfEarlierPid();
            return 0;
          }) != 0) {
        return 6;
      }
      return shmget(PortShmKey(kReused), 0, 0) == -1 ? 0 : 1;
    });
  });
  if (result == 77) GTEST_SKIP() << "no pid namespace of our own here";
  EXPECT_EQ(0, result) << "1: the earlier segment is still under the key";
}

TEST(PortShmKeyTest, ServicesWhosePidsAgreeInTheirLow8BitsPublishApart) {
  kiv_test::ForkedChild first([] { return PublishPort(5001); });
  ASSERT_GT(first.pid(), 0);
  // Pids are handed out in order: a few hundred short-lived children bring
  // one that agrees with the first in its low 8 bits.
  std::unique_ptr<kiv_test::ForkedChild> second;
  for (int i = 0; i < 40000 && !second; ++i) {
    auto child = std::make_unique<kiv_test::ForkedChild>([] { return PublishPort(5002); });
    ASSERT_GT(child->pid(), 0);
    if ((child->pid() & 0xFF) == (first.pid() & 0xFF)) second = std::move(child);
  }
  ASSERT_TRUE(second);
  ASSERT_TRUE(first.Go());
  ASSERT_TRUE(second->Go());
  EXPECT_EQ(0, first.Wait());
  EXPECT_EQ(0, second->Wait());
  EXPECT_EQ("5001", ReadText(first.pid()));
  EXPECT_EQ("5002", ReadText(second->pid()));
  RemovePortShm(first.pid());
  RemovePortShm(second->pid());
}

// Only a text the service wrote, and no one touched after it, is a port.
TEST(PortShmKeyTest, SegmentTouchedAfterTheServiceIsNotTrusted) {
  kiv_test::ForkedChild service([] { return PublishPort(6001); });
  ASSERT_GT(service.pid(), 0);
  ASSERT_TRUE(service.Go());
  ASSERT_EQ(0, service.Wait());
  const pid_t service_pid = service.pid();
  ASSERT_EQ(0, kiv_test::RunInChild([service_pid] {
    const int id = shmget(PortShmKey(service_pid), 0, 0);
    if (id == -1) return 1;
    char* segment = static_cast<char*>(shmat(id, nullptr, 0));
    std::strcpy(segment, "7777");
    shmdt(segment);
    return 0;
  }));
  kiv_test::CapturingLogSink log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ("", ReadText(service_pid));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(log.Contains("its port is not trusted"));
  RemovePortShm(service_pid);
  EXPECT_EQ(-1, shmget(PortShmKey(service_pid), 0, 0));
}

// A live process of our uid holding the key: not read, not removed, and
// stepped over at once.
TEST(PortShmKeyTest, LiveOthersSegmentIsSteppedOverAndLeftAlone) {
  const pid_t service_pid = getpid();
  RemovePortShm(service_pid);
  int made[2];
  ASSERT_EQ(0, pipe(made));
  kiv_test::ForkedChild holder([service_pid, &made] {
    const char ok = MakeSegment(service_pid, "9999") == -1 ? 0 : 1;
    if (write(made[1], &ok, 1) != 1) return 1;
    pause();
    return 0;
  });
  ASSERT_TRUE(holder.Go());
  char ok = 0;
  ASSERT_EQ(1, read(made[0], &ok, 1));
  close(made[0]);
  close(made[1]);
  ASSERT_EQ(1, ok);
  const int id = shmget(PortShmKey(service_pid), 0, 0);
  ASSERT_NE(-1, id);
  EXPECT_EQ(0, WritePortShm(service_pid, 1234));
  // Found on the first test: no poll interval is waited.
  EXPECT_EQ("1234", ReadText(service_pid));
  RemovePortShm(service_pid);
  EXPECT_EQ(id, shmget(PortShmKey(service_pid), 0, 0));
  EXPECT_EQ(-1, shmget(PortShmKey(service_pid, 1), 0, 0));
  char* segment = static_cast<char*>(shmat(id, nullptr, SHM_RDONLY));
  EXPECT_STREQ("9999", segment);
  shmdt(segment);
  shmctl(id, IPC_RMID, nullptr);
}

}  // namespace
