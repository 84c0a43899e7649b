// After a whole participation at the room server, none of the secrets that
// took part (the join's token and nonce, the temporary credentials' access
// key secrets and security tokens, the TURN password the server handed out)
// appears in a log file of the library or the service, nor on the standard
// output or error of either process.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/faults/room_participant.h"
#include "test/support/files_below.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using kiv_test::RoomParticipant;
using kiv_test::RoomServerProcess;

// Sends this process's standard output and error into one file for the
// object's lifetime; children started meanwhile (the service) inherit it.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& path) : path_(path) {
    fflush(stdout);
    fflush(stderr);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedOutput() { Restore(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Puts the standard streams back; returns everything written meanwhile.
  std::string Restore() {
    if (saved_out_ >= 0) {
      fflush(stdout);
      fflush(stderr);
      dup2(saved_out_, STDOUT_FILENO);
      dup2(saved_err_, STDERR_FILENO);
      close(saved_out_);
      close(saved_err_);
      saved_out_ = saved_err_ = -1;
    }
    return kiv_test::ScopedTempDir::ReadFile(path_);
  }

 private:
  const std::string path_;
  int saved_out_ = -1;
  int saved_err_ = -1;
};

using kiv_test::FileText;
using kiv_test::FilesBelow;

bool AnyContains(const std::vector<FileText>& texts, const std::string& needle) {
  for (const FileText& t : texts) {
    if (t.content.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST(SecretsScanTest, NoSecretOfAParticipationReachesALogOrAnOutput) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  kiv_test::ScopedTempDir output_dir("kiv_secrets_output_");
  std::vector<FileText> texts;
  std::unique_ptr<RoomParticipant> alice;
  {
    // Made while the output is captured: the service inherits it.
    CapturedOutput output(output_dir.path() + "/output.txt");
    alice.reset(new RoomParticipant(room, "alice"));
    ASSERT_TRUE(alice->ok());
    ASSERT_EQ(0, alice->Join());
    const bool joined = alice->observer().WaitFor("join:0", 15000);
    // Both credential refreshes (at the allocation and after the join).
    room.WaitForRequests("stsupdate", 2);
    const bool left = alice->engine()->LeaveChannel() == 0 &&
                      alice->observer().WaitFor("leave:0", 15000);
    const bool released = alice->ReleaseAndCheckServiceGone();
    texts.push_back({"standard output and error", output.Restore()});
    ASSERT_TRUE(joined);
    ASSERT_TRUE(left);
    ASSERT_TRUE(released);
  }
  const std::string log_path = alice->log_path();
  for (FileText& file : FilesBelow(log_path)) texts.push_back(std::move(file));

  std::vector<std::string> secrets = {RoomParticipant::kNonce, RoomParticipant::kToken};
  const Json::Value handed_out = kiv_test::ParseJson(room.Control("GET", "secrets"))["secrets"];
  for (const Json::Value& secret : handed_out) secrets.push_back(secret.asString());
  // Two refreshes with two credentials of two secrets each, one TURN password.
  EXPECT_GE(secrets.size(), 2u + 8u + 1u);

  // The scan reads real logs of both processes: each wrote about the join.
  const std::string service_logs = log_path + "/Kiv_RTC_Log_Client";
  const std::string library_logs = log_path + "/Kiv_RTC_Log_Agent";
  ASSERT_TRUE(AnyContains(FilesBelow(service_logs), "OnJoinChannelResult"));
  ASSERT_TRUE(AnyContains(FilesBelow(library_logs), "JoinChannel"));
  for (const std::string& secret : secrets) {
    for (const FileText& text : texts) {
      EXPECT_EQ(std::string::npos, text.content.find(secret))
          << "\"" << secret << "\" in " << text.path;
    }
  }
}

}  // namespace
