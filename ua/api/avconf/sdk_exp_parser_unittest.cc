#include "ua/api/avconf/sdk_exp_parser.h"

#include <stdio.h>

#include <fstream>
#include <set>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/random.h"

namespace {

// The draw a random unit makes in the given Unix second.
uint32_t DrawAt(uint32_t seconds) { return webrtc::Random(seconds).Rand(1, 100); }

// A second whose draw is `draw`.
uint32_t SecondsDrawing(uint32_t draw) {
  for (uint32_t s = 1;; ++s)
    if (DrawAt(s) == draw) return s;
}

class ExpParserTest : public ::testing::Test {
 protected:
  void TearDown() override { ExpParser::SetSecondsForTesting(nullptr); }
  std::string EvaluateAtDraw(const std::string& text, uint32_t draw) {
    const uint32_t seconds = SecondsDrawing(draw);
    ExpParser::SetSecondsForTesting([seconds] { return seconds; });
    return ExpParser::Evaluate(text);
  }
};

TEST_F(ExpParserTest, RandomUnitsSplitTheDraws) {
  for (uint32_t draw = 1; draw <= 100; ++draw) {
    SCOPED_TRACE(draw);
    EXPECT_EQ(draw <= 30 ? "a" : "b", EvaluateAtDraw("EXP=[(RND==30):a],[(RND==70):b]", draw));
    // A unit whose percentage is no number ends the walk.
    EXPECT_EQ(draw <= 20 ? "a" : "", EvaluateAtDraw("EXP=[(RND==20):a],[(VER>=1.0):b]", draw));
  }
  // The draw is seeded by the second: one second, one draw.
  ExpParser::SetSecondsForTesting(nullptr);
  for (int i = 0; i < 3; ++i) {
    const uint32_t before = static_cast<uint32_t>(time(nullptr));
    const std::string got = ExpParser::Evaluate("EXP=[(RND==50):a],[(RND==50):b]");
    if (static_cast<uint32_t>(time(nullptr)) != before) continue;  // crossed a second
    EXPECT_EQ(DrawAt(before) <= 50 ? "a" : "b", got);
  }
}

TEST_F(ExpParserTest, ConditionsOverKeywords) {
  struct Case {
    const char* version;
    const char* text;
    const char* result;
  } cases[] = {
      {"1.10.0", "EXP=[(VER>=1.2.0):x],[(ELS):y]", "x"},
      {"", "EXP=[(VER>=1.2.0):x],[(ELS):y]", "y"},
      {"1.2.0", "EXP=[(1.2.0<=VER):x]", ""},
      {"1.2.0", "EXP= [( VER >= 1.0 ) : 'x' ]", "x"},
      {"1.2.0", "EXP=[(VER>=1.0):\"x\"]", "x"},
      {"1.2.0", "EXP=[(VER>=1.0):x],", ""},
      {"1.2.0", "EXP=[(2+3*4==14):x]", "x"},
      {"1.2.0", "EXP=[((2+3)*4==20):x]", "x"},
      {"1.2.0", "EXP=[(1==1&&2==3||5>=4):x]", "x"},
      {"1.2.0", "EXP=[(10/0==):x],[(ELS):y]", "y"},
      {"1.2.0", "EXP=[(ELS):]", ""},
      {"1.2.0", "EXP=[(VER>=1.0)]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpParser::SetKeywordValue("version", c.version);
    EXPECT_EQ(c.result, ExpParser::Evaluate(c.text));
  }
}

TEST_F(ExpParserTest, CalculatorResults) {
  struct Case {
    const char* condition;
    const char* result;
  } cases[] = {
      {"2+3*4", "14"},
      {"(2+3)*4", "20"},
      {"1==1&&2==3||5>=4", "true"},
      {"10/0", ""},
      {"7/(0-2)", "-3"},
            {"2147483647+1", "-2147483648"},
      {"4294967296*4294967296+5", "5"},
      {"99999999999999999999*2", ""},  // beyond 64 bits: no number
      {"a+1", ""},
      {"1.2.10>1.2.9", "true"},
      {"a>1", ""},
      {"a!=b", "true"},
      {"1<==1", "true"},  // "<=" lacks an operand, then "==" compares
      {"(1", "1"},
      {"+", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(c.result, ExpCalculator().Calculate(c.condition));
  }
}

TEST_F(ExpParserTest, OperatorsInsideOperandsSplitThem) {
  ExpParser::SetKeywordValue("model", "");
  EXPECT_EQ("x", ExpParser::Evaluate("EXP=[(MDL==A-1):x],[(ELS):y]"));
  ExpParser::SetKeywordValue("model", "A-1");
  EXPECT_EQ("y", ExpParser::Evaluate("EXP=[(MDL==A-1):x],[(ELS):y]"));
}

// Operands that only a keyword can bring: a 32-bit and a 64-bit minimum
// divided by -1 compute without a trap and wrap to 32 bits.
TEST_F(ExpParserTest, QuotientOfTheMinimumByMinusOne) {
  struct Case {
    const char* model;
    const char* result;
  } cases[] = {{"-2147483648", "-2147483648"}, {"-9223372036854775808", "0"}};
  for (const Case& c : cases) {
    ExpParser::SetKeywordValue("model", c.model);
    EXPECT_EQ(c.result, ExpCalculator().Calculate("MDL/(0-1)")) << c.model;
  }
}

// The only test that binds SYN: the binding holds for the whole process.
TEST_F(ExpParserTest, SelectorBindsOncePerProcess) {
  ExpParser::SetKeywordValue("version", "3.1.0");
  ExpParser::SetKeywordValue("model", "abc");
  ExpParser::SetKeywordValue("brand", "");
  EXPECT_EQ("3.1.0", ExpParser::Evaluate("EXP=[(SYN==version)]"));
  EXPECT_EQ("", ExpParser::Evaluate("EXP=[(SYN==brand)]"));
  EXPECT_EQ("version", ExpParser::KeywordField("SYN"));
  // SYN still stands for the version, not the model.
  EXPECT_EQ("0", ExpParser::Evaluate("EXP=[(SYN==model)],[(SYN==abc):1],[(ELS):0]"));
  EXPECT_EQ("1", ExpParser::Evaluate("EXP=[(SYN==model)],[(SYN==3.1.0):1],[(ELS):0]"));
}

TEST_F(ExpParserTest, NoExpressionsAndFailureTexts) {
  for (const char* text : {"ENABLE", "X=1", "5", ""}) EXPECT_FALSE(ExpParser::IsExpression(text));
  EXPECT_TRUE(ExpParser::IsExpression("xEXP=1"));
  kiv_test::CapturingLogSink log;
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"EXP=[x]", "[EXP_PARSER]match failed"},
      {"EXP=[x]", "[EXP_PARSER]sub str unit is null"},
      {"ENABLE", "[EXP_PARSER]sub str list is null"},
      {"EXP=[(1+):x]", "[EXP_PARSER]error of oper"},
      {"EXP=[(1)(2):x]", "[EXP_PARSER]error evaluration result!"},
      {"EXP=[((1):x]", "[EXP_PARSER]error of parentheses open/close pair!"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ("", ExpParser::Evaluate(c.text));
    EXPECT_TRUE(log.Contains(c.line)) << c.text << ": " << c.line;
    EXPECT_TRUE(log.Contains("PASS_KIVSDK_EXP_PARSER")) << c.text;
  }
  log.Clear();
  ExpParser::SetKeywordValue("", "x");
  EXPECT_TRUE(log.Contains("[EXP_PARSER]inert null keyword!"));
}

TEST_F(ExpParserTest, Converters) {
  int i = -7;
  EXPECT_TRUE(ExpParser::ParseInt(" 2 ", &i));
  EXPECT_EQ(2, i);
  EXPECT_TRUE(ExpParser::ParseInt("3.9", &i));
  EXPECT_EQ(3, i);
  for (const char* no : {"abc", "", "2147483648", "1x"}) {
    i = -7;
    EXPECT_FALSE(ExpParser::ParseInt(no, &i)) << no;
    EXPECT_EQ(-7, i);
  }
  bool b = false;
  EXPECT_TRUE(ExpParser::ParseBool("true", &b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(ExpParser::ParseBool("1", &b));
  EXPECT_TRUE(b);
  std::string t;
  EXPECT_TRUE(ExpParser::ParseText("any", &t));
  EXPECT_EQ("any", t);
}

// A unit far longer than the stack of a recursive regex engine allows.
TEST_F(ExpParserTest, LongUnitsMatch) {
  const std::string condition(100000, '1');
  ExpUnit unit;
  ASSERT_TRUE(ExpParser::ParseUnit("[(" + condition + "):v]", &unit));
  EXPECT_EQ(condition, unit.exp);
  EXPECT_EQ(kCondition, unit.type);
  // The condition runs to the last "):".
  ASSERT_TRUE(ExpParser::ParseUnit("[(a):b):c]", &unit));
  EXPECT_EQ("a):b", unit.exp);
  EXPECT_EQ("c", unit.value);
}

std::string Describe(bool matched, const ExpUnit& unit) {
  if (!matched) return "none";
  return std::to_string(unit.type) + "|" + unit.exp + "|" + unit.value;
}

// The hand-written matcher agrees with Python's regular expressions of the
// three forms on units built from the forms' own characters.
TEST_F(ExpParserTest, MatcherAgreesWithPythonRegex) {
  const char* pieces[] = {"[", "]", "(", ")", ":", "):", "[(", ")]", "RND==", "SYN==",
                          "1",  "0", "a", "&", "|",  "==", "VER", "x"};
  webrtc::Random random(42);
  std::vector<std::string> units;
  for (int n = 0; n < 3000; ++n) {
    std::string unit = n % 3 == 0 ? "[(RND==" : n % 3 == 1 ? "[(SYN==" : "[(";
    const int count = random.Rand(0, 6);
    for (int k = 0; k < count; ++k) unit += pieces[random.Rand(0, 17)];
    unit += random.Rand(0, 1) ? ")]" : "):v]";
    units.push_back(unit);
  }
  const std::string input = ::testing::TempDir() + "exp_units.txt";
  std::ofstream(input) << [&] {
    std::string all;
    for (const std::string& u : units) all += u + "\n";
    return all;
  }();
  const std::string script =
      "import re,sys\n"
      "forms=[(1,r'\\[\\(RND==([1-9]\\d*)\\):(.+)\\]'),(2,r'\\[\\((.+)\\):(.+)\\]'),"
      "(3,r'\\[\\(SYN==([^\\|&:]+)\\)\\]')]\n"
      "for line in open(sys.argv[1]):\n"
      "  u=line.rstrip('\\n'); out='none'\n"
      "  for t,p in forms:\n"
      "    m=re.fullmatch(p,u)\n"
      "    if m:\n"
      "      g=m.groups(); out='%d|%s|%s'%(t,g[0],g[1] if len(g)>1 else ''); break\n"
      "  print(out)\n";
  const std::string script_path = ::testing::TempDir() + "exp_units.py";
  std::ofstream(script_path) << script;
  FILE* python = popen(("/usr/bin/python3 " + script_path + " " + input).c_str(), "r");
  ASSERT_NE(nullptr, python);
  char line[4096];
  size_t checked = 0;
  std::set<int> forms_seen;
  for (const std::string& u : units) {
    ASSERT_NE(nullptr, fgets(line, sizeof(line), python));
    std::string expected(line);
    expected.pop_back();
    ExpUnit unit;
    const bool matched = ExpParser::ParseUnit(u, &unit);
    EXPECT_EQ(expected, Describe(matched, unit)) << u;
    forms_seen.insert(matched ? unit.type : 0);
    ++checked;
  }
  EXPECT_EQ(0, pclose(python));
  EXPECT_EQ(units.size(), checked);
  EXPECT_EQ((std::set<int>{0, kRandom, kCondition, kMulti}), forms_seen);
}

}  // namespace
