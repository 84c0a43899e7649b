// An application that stops reading its audio: bob's observer blocks for
// 20 s in one callback while alice's tone keeps coming through the
// forwarding stand-in. Bob loses (or gets late) audio, never the call: no
// error reaches him, his service lives on, the resident memory of his
// application and of his service stays bounded over the stall, and once he
// reads again the tone reaches his recording at its frequency.
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/poll_until.h"
#include "test/support/process_memory.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"

namespace {

using kiv_test::ParticipantProcess;
using kiv_test::FileSize;
using kiv_test::PollUntil;

constexpr int kStepMs = 60000;
constexpr int kStallMs = 20000;
// What a stall may add to the service: nothing of the application's backlog
// lives there.
constexpr long kServiceGrowthKib = 16 * 1024;
// The library keeps what arrives for a stalled observer, up to the media
// backlog's bound (the engine's process test drives it there): over the
// stall the application grows by that audio and a little bookkeeping.
constexpr long kBookkeepingKib = 4 * 1024;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(StalledApplicationTest, LosesAudioNeverTheCallAndItsMemoryStaysBounded) {
  kiv_test::ScopedTempDir dir;
  struct KeptOnFailure {
    ~KeptOnFailure() {
      if (!::testing::Test::HasFailure()) return;
      dir->Keep();
      printf("the run's files are kept in %s\n", dir->path().c_str());
    }
    kiv_test::ScopedTempDir* dir;
  } kept{&dir};
  // 30 s of a 1 kHz tone at -12 dBFS, 48 kHz mono: longer than the stall
  // and what is heard around it (2 s before, 3 s after: 25 s), so that the
  // recording's last seconds are still the tone; the test ends with the push.
  const std::string tone = dir.File("tone.raw");
  kiv_test::RunCommand("sox -V1 -n -r 48000 -e signed -b 16 -c 1 -t raw " + Quoted(tone) +
                       " synth 30 sine 1000 vol 0.25");
  ASSERT_GT(FileSize(tone), 0);

  kiv_test::ChildProcess standin(
      {"/usr/bin/python3", kiv_test::FixturePath("forwarding_standin.py"), "--listen", "127.0.0.1:0"},
      true);
  std::string port;
  ASSERT_TRUE(standin.WaitForLine("ready ", &port, kStepMs));
  kiv_test::RoomServerProcess room(
      {"--hold", "1", "--standin", "127.0.0.1:" + port, "--standin-forwards"});
  ASSERT_TRUE(room.started());

  // The logs of both sides stay in the run's directory when the test fails.
  auto options = [&](const std::string& name) {
    ParticipantProcess::Options made;
    made.log_path = dir.File(name + "_logs");
    made.local_configuration = kiv_test::MeasuredAudioConfiguration();
    mkdir(made.log_path.c_str(), 0700);
    return made;
  };
  ParticipantProcess alice(options("alice")), bob(options("bob"));
  for (ParticipantProcess* app : {&alice, &bob}) {
    ASSERT_TRUE(app->ready());
    ASSERT_TRUE(app->SetJoinProfile(2, 1, 0, true));
    ASSERT_EQ(0, app->Call("source 48000 1"));
  }
  ASSERT_TRUE(alice.Join("stalled", "alice", room.base_url()));
  ASSERT_TRUE(bob.Join("stalled", "bob", room.base_url()));
  for (ParticipantProcess* app : {&alice, &bob}) {
    ASSERT_TRUE(app->WaitForEvent("join:0", kStepMs));
    ASSERT_TRUE(app->WaitForEvent("publish:0:1", kStepMs));
  }
  ASSERT_TRUE(bob.WaitForEvent("online:alice", kStepMs));

  const std::string heard = dir.File("bob.heard.raw");
  ASSERT_EQ(0, bob.Call("record " + heard));
  ASSERT_EQ(0, alice.Call("push " + tone));
  const std::string started = bob.WaitForEventPrefix("heard-start:", 1, kStepMs);
  ASSERT_NE(std::string::npos, started.rfind(':'));
  // What the observer hears comes at the rate it names.
  const int rate = atoi(started.c_str() + started.rfind(':') + 1);
  ASSERT_GT(rate, 0);
  // Two seconds heard: the call carries audio.
  ASSERT_TRUE(PollUntil([&] { return FileSize(heard) >= 2 * rate * 2; }, kStepMs));

  const long app_before = kiv_test::ResidentKib(bob.pid());
  const long service_before = kiv_test::ResidentKib(bob.service_pid());
  ASSERT_GT(app_before, 0);
  ASSERT_GT(service_before, 0);
  ASSERT_EQ(0, bob.Call("stall " + std::to_string(kStallMs)));
  ASSERT_TRUE(bob.WaitForEvent("stall-start", kStepMs));
  long app_peak = app_before, service_peak = service_before;
  std::string ended;
  ASSERT_TRUE(PollUntil(
      [&] {
        app_peak = std::max(app_peak, kiv_test::ResidentKib(bob.pid()));
        service_peak = std::max(service_peak, kiv_test::ResidentKib(bob.service_pid()));
        ended = bob.WaitForEventPrefix("stall-end:", 1, 200);
        return !ended.empty();
      },
      kStallMs + kStepMs));
  printf("over a %d ms stall: application %ld -> %ld KiB peak, service %ld -> %ld KiB peak\n", kStallMs,
         app_before, app_peak, service_before, service_peak);
  RecordProperty("application_growth_kib", static_cast<int>(app_peak - app_before));
  RecordProperty("service_growth_kib", static_cast<int>(service_peak - service_before));
#if !defined(__SANITIZE_THREAD__)
  // ThreadSanitizer backs every page the application touches with shadow
  // pages of its own (the application grew 5.7 MiB under it, 0.5-0.9 MiB
  // in the normal build), so there its resident size is not what it holds.
  const long stall_audio_kib = static_cast<long>(kStallMs / 1000) * rate * 2 / 1024;
  EXPECT_LE(app_peak - app_before, stall_audio_kib + kBookkeepingKib);
#endif
#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the service keeps what it frees in a quarantine
  // (up to 256 MiB), so its resident size says nothing of what it holds.
  EXPECT_LE(service_peak - service_before, kServiceGrowthKib);
#endif

  // Reading again: three more seconds reach the recording, the last two
  // of them the tone.
  const long after_stall = FileSize(heard);
  ASSERT_TRUE(PollUntil([&] { return FileSize(heard) >= after_stall + 3 * rate * 2; }, kStepMs));
  ASSERT_GT(bob.Call("stoprecord"), 0);
  const std::string tail_wav = dir.File("tail.wav");
  kiv_test::RunCommand("sox -V1 -t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 1 " + Quoted(heard) + " " +
                       Quoted(tail_wav) + " trim -2");
  EXPECT_NEAR(1000, kiv_test::SoxPeakFrequency(tail_wav), 5);

  // Alice's push runs to its end; the call was never lost.
  EXPECT_FALSE(alice.WaitForEventPrefix("pushed:", 1, kStepMs).empty());
  EXPECT_EQ("", bob.WaitForEventPrefix("error:", 1, 0));
  EXPECT_EQ("", alice.WaitForEventPrefix("error:", 1, 0));
  EXPECT_EQ(0, kill(bob.service_pid(), 0));
  for (ParticipantProcess* app : {&alice, &bob}) {
    const char* name = app == &alice ? "alice" : "bob";
    EXPECT_TRUE(app->Leave()) << name;
    EXPECT_TRUE(app->WaitForEvent("leave:0", kStepMs)) << name;
    EXPECT_TRUE(app->Release()) << name;
    EXPECT_EQ(0, app->ServiceExitStatus()) << name;
    EXPECT_EQ(std::vector<std::string>{}, app->ServiceLeftovers()) << name;
  }
}

}  // namespace
