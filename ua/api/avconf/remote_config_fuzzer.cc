// Feeds arbitrary text to everything that reads remote configuration: the
// answer parsing of the fetcher, the readers, the appliers and the
// expression parser. Nothing may crash; an applier's text is JSON again,
// and a text without "EXP=" is never evaluated to a choice.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "ua/api/avconf/conf_appliers.h"
#include "ua/api/avconf/conf_json.h"
#include "ua/api/avconf/conf_parsers.h"
#include "ua/api/avconf/fetch_conf.h"
#include "ua/api/avconf/sdk_exp_parser.h"

namespace {

void CheckApplied(const std::string& text) {
  Json::Value root;
  if (!text.empty() && !ParseConfJson(text, &root)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ConfFetcher::ParseConfigMap("T", text);
  ConfFetcher::ParseResponse({{"version", "1.2.3"}}, text, text);
  ParseAudioConfig(text);
  EngineSwitchConfig engine;
  QualitySwitchConfig quality;
  ParseCodecSwitches(text, &engine);
  ParseEngineSwitches(text, &engine);
  ParseQualitySwitches(text, &quality);
  ParseConfigurationList(text, &engine);
  ParsePlatformDeviceInfo(text);
  CheckApplied(ParseAudioConfigFromAvConf(text));
  CheckApplied(ParseEngineSwitchesFromAvConf(text));
  CheckApplied(ParseConfigurationListFromAvConf(text));
  if (!ExpParser::IsExpression(text) && !ExpParser::Evaluate(text).empty()) abort();
  ExpParser::Evaluate("EXP=" + text);
  ExpCalculator().Calculate(text);
  int number;
  ExpParser::ParseInt(text, &number);
  return 0;
}
