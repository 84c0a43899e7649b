#include "ua/provider/modules/audio_dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixed name under /tmp/ may be anyone's: a planted link, a second hard
// link or a non-regular file is neither followed nor emptied.
TEST(AudioDumpFileTest, OpensOnlyARegularFileOfItsOwnWithOneLink) {
  kiv_test::ScopedTempDir dir;
  const std::string victim = dir.path() + "/victim";
  { std::ofstream(victim) << "keep me"; }
  const std::string symlinked = dir.path() + "/symlinked.pcm";
  ASSERT_EQ(0, symlink(victim.c_str(), symlinked.c_str()));
  const std::string hardlinked = dir.path() + "/hardlinked.pcm";
  ASSERT_EQ(0, link(victim.c_str(), hardlinked.c_str()));
  const std::string fifo = dir.path() + "/fifo.pcm";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (const std::string& path : {symlinked, hardlinked}) {
    EXPECT_EQ(nullptr, OpenAudioDumpFile(path.c_str())) << path;
  }
  // O_WRONLY on a FIFO without a reader would block: opened non-blocking it
  // fails, so the dump does not hang either.
  EXPECT_EQ(nullptr, OpenAudioDumpFile(fifo.c_str()));
  EXPECT_EQ("keep me", Contents(victim));

  const std::string fresh = dir.path() + "/fresh.pcm";
  { std::ofstream(fresh) << "old dump"; }
  chmod(fresh.c_str(), 0644);
  FILE* file = OpenAudioDumpFile(fresh.c_str());
  ASSERT_NE(nullptr, file);
  fputs("new", file);
  fclose(file);
  EXPECT_EQ("new", Contents(fresh)) << "an old dump of ours is emptied";
  struct stat info;
  ASSERT_EQ(0, stat(fresh.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  const std::string created = dir.path() + "/created.pcm";
  file = OpenAudioDumpFile(created.c_str());
  ASSERT_NE(nullptr, file);
  fclose(file);
  ASSERT_EQ(0, stat(created.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

}  // namespace
