#ifndef UA_API_AVCONF_SDK_EXP_PARSER_H_
#define UA_API_AVCONF_SDK_EXP_PARSER_H_

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// Experiment expressions of the remote configuration: a value holding
// "EXP=" followed by comma-separated units that choose a text for this
// client by a random percentage ([(RND==30):a]), by conditions over client
// keywords ([(VER>=1.2.0):x],[(ELS):y]) or by a selector keyword
// ([(SYN==model)]). The keyword tables are process-wide and unlocked: use
// the parser from one thread at a time.

enum ExpUnitType { kRandom = 1, kCondition = 2, kMulti = 3 };

struct ExpUnit {
  std::string exp;
  std::string value;
  int type = 0;
};

class ExpParser {
 public:
  static bool IsExpression(const std::string& text);
  // The chosen text; empty when nothing is chosen or the text is malformed.
  static std::string Evaluate(const std::string& text);
  // Stores the value of a client keyword field ("version", "appid", ...).
  static void SetKeywordValue(const std::string& field, const std::string& value);
  // The field a keyword (AID, GID, VER, OST, BRD, MDL, SYN) stands for.
  static std::string KeywordField(const std::string& keyword);

  // Converters of a chosen text: false (output untouched) when it does not
  // convert. An integer outside 32 bits does not convert.
  static bool ParseInt(const std::string& text, int* value);
  static bool ParseBool(const std::string& text, bool* value);
  static bool ParseText(const std::string& text, std::string* value);

  // Parses one unit text against the random, condition and multi forms.
  static bool ParseUnit(const std::string& text, ExpUnit* unit);

  // The Unix seconds that seed a random unit's draw (the clock when unset).
  static void SetSecondsForTesting(std::function<uint32_t()> seconds);
};

// Computes one condition: operands, operators by priority (parentheses add
// 50), the left operand of each operator resolved as a keyword.
class ExpCalculator {
 public:
  std::string Calculate(const std::string& condition);

 private:
  struct PendingOperator {
    int code;
    int priority;
  };
  void PushOperand(std::string piece);
  void ApplyTop();

  std::vector<std::string> operands_;
  std::vector<PendingOperator> operators_;
};

#endif  // UA_API_AVCONF_SDK_EXP_PARSER_H_
