#include "ua/api/linux_api/linux_engine/stale_shm_cleaner.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// The pid of a child that has exited and was reaped.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

bool Exists(const std::string& name) {
  struct stat info;
  return lstat(("/dev/shm/" + name).c_str(), &info) == 0;
}

void CreateObject(const std::string& name, uid_t owner) {
  const int fd = shm_open(("/" + name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  ASSERT_GE(fd, 0) << name;
  if (owner != getuid()) {
    ASSERT_EQ(0, fchown(fd, owner, owner));
  }
  close(fd);
}

TEST(StaleShmCleaner, RemovesOnlyOwnQueuesOfDeadServices) {
  // A prefix of this run alone, so that other runs' objects stay out of it.
  const std::string prefix = "shm_external_cleanertest" + std::to_string(getpid()) + "x_";
  const std::string dead = std::to_string(DeadPid());
  const std::string stale = prefix + dead;
  const std::string live = prefix + std::to_string(getpid());
  const std::string no_pid = prefix + "camera";
  const std::string other_prefix = "shm_other_cleanertest" + std::to_string(getpid()) + "_" + dead;
  CreateObject(stale, getuid());
  CreateObject(live, getuid());
  CreateObject(no_pid, getuid());
  CreateObject(other_prefix, getuid());
  std::vector<std::string> kept = {live, no_pid, other_prefix};

  // Objects of another user and links planted under a queue name are left
  // alone, also when their pid is dead.
  const std::string foreign = prefix + "f_" + dead;
  if (getuid() == 0) {
    CreateObject(foreign, 65534);
    kept.push_back(foreign);
  }
  const std::string target = prefix + "target";
  CreateObject(target, getuid());
  const std::string link = prefix + "l_" + dead;
  ASSERT_EQ(0, symlink(("/dev/shm/" + target).c_str(), ("/dev/shm/" + link).c_str()));
  kept.push_back(target);
  kept.push_back(link);

  EXPECT_EQ(1, ClearStaleShmFiles(prefix));
  EXPECT_FALSE(Exists(stale));
  for (const std::string& name : kept) {
    EXPECT_TRUE(Exists(name)) << name;
    unlink(("/dev/shm/" + name).c_str());
  }
}

}  // namespace
