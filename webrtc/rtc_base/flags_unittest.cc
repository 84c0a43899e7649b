#include "webrtc/rtc_base/flags.h"

#include <climits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

DEFINE_int(test_port, 7, "An int flag");
DEFINE_bool(test_switch, false, "A bool flag");
DEFINE_float(test_ratio, 0.5, "A float flag");
DEFINE_string(test_name, "default", "A string flag");
DEFINE_bool(notice, false, "A bool flag whose name starts with no");

namespace rtc {
namespace {

struct ParseResult {
  int result;
  std::string error;
  std::vector<std::string> remaining;
};

class FlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLAG_test_port = 7;
    FLAG_test_switch = false;
    FLAG_test_ratio = 0.5;
    FLAG_test_name = "default";
    FLAG_notice = false;
  }

  // Parses "program" followed by `args`; the strings stay alive in args_.
  ParseResult Parse(const std::vector<std::string>& args, bool remove = false) {
    args_ = args;
    args_.insert(args_.begin(), "program");
    argv_.clear();
    for (std::string& arg : args_)
      argv_.push_back(&arg[0]);
    int argc = static_cast<int>(argv_.size());
    ::testing::internal::CaptureStderr();
    ParseResult parsed;
    parsed.result =
        FlagList::SetFlagsFromCommandLine(&argc, argv_.data(), remove);
    parsed.error = ::testing::internal::GetCapturedStderr();
    for (int i = 0; i < argc; ++i)
      parsed.remaining.push_back(argv_[static_cast<size_t>(i)]);
    return parsed;
  }

  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

TEST_F(FlagsTest, IntFlagForms) {
  struct Case {
    std::vector<std::string> args;
    int value;
  } cases[] = {
      {{"--test_port=1234"}, 1234}, {{"--test_port", "1234"}, 1234},
      {{"-test_port=1234"}, 1234},  {{"-test_port", "1234"}, 1234},
      {{"--test_port=-12"}, -12},   {{"plain", "--test_port", "9"}, 9},
  };
  for (const Case& c : cases) {
    FLAG_test_port = 0;
    ParseResult parsed = Parse(c.args);
    EXPECT_EQ(0, parsed.result) << c.args[0];
    EXPECT_EQ(c.value, FLAG_test_port) << c.args[0];
    EXPECT_EQ("", parsed.error);
  }
}

TEST_F(FlagsTest, BoolFlagForms) {
  EXPECT_EQ(0, Parse({"--test_switch"}).result);
  EXPECT_TRUE(FLAG_test_switch);
  EXPECT_EQ(0, Parse({"--notest_switch"}).result);
  EXPECT_FALSE(FLAG_test_switch);
  EXPECT_EQ(0, Parse({"-test_switch"}).result);
  EXPECT_TRUE(FLAG_test_switch);

  // A value is illegal for a bool, after it has been set true.
  FLAG_test_switch = false;
  ParseResult parsed = Parse({"--test_switch=false"});
  EXPECT_EQ(1, parsed.result);
  EXPECT_TRUE(FLAG_test_switch);
  EXPECT_EQ("Error: illegal value for flag --test_switch=false of type bool\n",
            parsed.error);

  // "no" is always taken as the negation.
  parsed = Parse({"--notice"});
  EXPECT_EQ(1, parsed.result);
  EXPECT_EQ("Error: unrecognized flag --notice\n", parsed.error);
  EXPECT_EQ(0, Parse({"--nonotice"}).result);
  EXPECT_FALSE(FLAG_notice);
}

TEST_F(FlagsTest, FloatAndStringFlags) {
  ParseResult parsed = Parse({"--test_ratio=2.25", "--test_name", "alice"});
  EXPECT_EQ(0, parsed.result);
  EXPECT_EQ(2.25, FLAG_test_ratio);
  EXPECT_STREQ("alice", FLAG_test_name);
  // The string flag points into the argument vector.
  EXPECT_EQ(argv_[3], FLAG_test_name);

  EXPECT_EQ(0, Parse({"--test_name="}).result);
  EXPECT_STREQ("", FLAG_test_name);
}

TEST_F(FlagsTest, ReportsErrorsAndStops) {
  struct Case {
    std::vector<std::string> args;
    int result;
    std::string error;
  } cases[] = {
      {{"--test_port=12ab"}, 1,
       "Error: illegal value for flag --test_port=12ab of type int\n"},
      {{"--test_port=99999999999"}, 1,
       "Error: illegal value for flag --test_port=99999999999 of type int\n"},
      {{"--test_port="}, 1,
       "Error: illegal value for flag --test_port= of type int\n"},
      {{"--notest_port=3"}, 1,
       "Error: illegal value for flag --notest_port=3 of type int\n"},
      {{"--test_ratio=1.5x"}, 1,
       "Error: illegal value for flag --test_ratio=1.5x of type float\n"},
      {{"--notest_name=x"}, 1,
       "Error: illegal value for flag --notest_name=x of type string\n"},
      {{"x", "--test_port"}, 2,
       "Error: missing value for flag --test_port of type int\n"},
      {{"--test_name"}, 1,
       "Error: missing value for flag --test_name of type string\n"},
      {{"--unknown=1"}, 1, "Error: unrecognized flag --unknown=1\n"},
      {{"-"}, 1, "Error: unrecognized flag -\n"},
      {{"--"}, 1, "Error: unrecognized flag --\n"},
      {{"--" + std::string(2000, 'a') + "=1"}, 1,
       "Error: unrecognized flag --" + std::string(2000, 'a') + "=1\n"},
  };
  for (const Case& c : cases) {
    ParseResult parsed = Parse(c.args);
    EXPECT_EQ(c.result, parsed.result) << c.args.back();
    EXPECT_EQ(c.error, parsed.error);
  }
}

TEST_F(FlagsTest, KeepsValuesParsedBeforeAnErrorAndStoresBeforeChecking) {
  ParseResult parsed =
      Parse({"--test_port=5", "--test_switch", "--bogus", "--test_name=x"});
  EXPECT_EQ(3, parsed.result);
  EXPECT_EQ(5, FLAG_test_port);
  EXPECT_TRUE(FLAG_test_switch);
  EXPECT_STREQ("default", FLAG_test_name);

  // The digits before the junk are stored; beyond int the value is clamped.
  Parse({"--test_port=12ab"});
  EXPECT_EQ(12, FLAG_test_port);
  Parse({"--test_port=-99999999999"});
  EXPECT_EQ(INT_MIN, FLAG_test_port);
}

TEST_F(FlagsTest, RemovesConsumedArgumentsOnly) {
  ParseResult parsed = Parse(
      {"input.txt", "--test_port", "80", "--test_switch", "-v2", "out"}, true);
  // "-v2" is not a flag of ours: parsing stops there, nothing is removed.
  EXPECT_EQ(5, parsed.result);
  EXPECT_EQ(7u, parsed.remaining.size());

  parsed = Parse({"input.txt", "--test_port", "80", "--test_switch", "out"},
                 /*remove=*/true);
  EXPECT_EQ(0, parsed.result);
  EXPECT_EQ(80, FLAG_test_port);
  EXPECT_EQ((std::vector<std::string>{"program", "input.txt", "out"}),
            parsed.remaining);

  parsed = Parse({"input.txt", "--test_port=81"}, /*remove=*/false);
  EXPECT_EQ(3u, parsed.remaining.size());
}

TEST_F(FlagsTest, RegistryFindsFlagsByExactName) {
  Flag* flag = FlagList::Lookup("test_port");
  ASSERT_NE(nullptr, flag);
  EXPECT_EQ(Flag::INT, flag->type());
  EXPECT_STREQ("An int flag", flag->comment());
  EXPECT_EQ(7, flag->default_value().i);
  EXPECT_EQ(&FLAG_test_port, flag->int_variable());
  EXPECT_EQ(nullptr, FlagList::Lookup("test_por"));
  EXPECT_STREQ("string", Flag::Type2String(Flag::STRING));
}

}  // namespace
}  // namespace rtc
