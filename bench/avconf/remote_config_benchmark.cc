// The remote configuration's costs beside their references in one run:
// `Evaluate` of a 10-unit condition expression beside `std::regex_match` of
// the same units with the condition pattern; `ApplyEngineSwitchesJson` of a
// 35-key document beside a JsonCpp parse and write of that document; one
// fetch against the room server beside `curl -w %{time_total}` posting the
// same body, with their ratio as the counter "fetch_over_curl".

#include <stdio.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/room_server_process.h"
#include "ua/api/avconf/conf_appliers.h"
#include "ua/api/avconf/conf_json.h"
#include "ua/api/avconf/fetch_conf.h"
#include "ua/api/avconf/sdk_exp_parser.h"

namespace {

// The units are built so that the match comes late. i runs from 0 to 8, giving
// "[(VER>=1.20.0&&MDL==m0):0]" up to "[(VER>=1.12.0&&MDL==m8):8]", and the tenth unit is the
// fallback. For version 1.12.0 and model m8, units 0 to 7 fail on both version and model and only
// unit 8 holds, so changing either value changes how much work is measured.
std::vector<std::string> ConditionUnits() {
  std::vector<std::string> units;
  for (int i = 0; i < 9; ++i)
    units.push_back("[(VER>=1." + std::to_string(20 - i) + ".0&&MDL==m" + std::to_string(i) +
                    "):" + std::to_string(i) + "]");
  units.push_back("[(ELS):9]");
  return units;
}

std::string Expression() {
  std::string text = "EXP=";
  // "EXP=" is four characters long, so the size test is false for the first unit only and the
  // commas fall between units.
  for (const std::string& unit : ConditionUnits()) text += (text.size() > 4 ? "," : "") + unit;
  return text;
}

void BM_EvaluateConditionExpression(benchmark::State& state) {
  // Set before the loop, since the expression compares against these values; they pick the unit
  // with value 8.
  ExpParser::SetKeywordValue("version", "1.12.0");
  ExpParser::SetKeywordValue("model", "m8");
  const std::string text = Expression();
  for (auto _ : state) benchmark::DoNotOptimize(ExpParser::Evaluate(text));
}
BENCHMARK(BM_EvaluateConditionExpression);

void BM_RegexMatchOfTheSameUnits(benchmark::State& state) {
  // Built outside the loop, so compiling the pattern is not timed. One iteration matches all ten
  // units, the same amount of text units as one Evaluate; for "[(ELS):9]" the groups are "ELS" and
  // "9".
  const std::regex condition(R"(\[\((.+)\):(.+)\])");
  const std::vector<std::string> units = ConditionUnits();
  std::smatch match;
  for (auto _ : state)
    for (const std::string& unit : units) benchmark::DoNotOptimize(std::regex_match(unit, match, condition));
}
BENCHMARK(BM_RegexMatchOfTheSameUnits);

// The 35 keys are counted in a benchmark's name, and a key's position decides its kind of value in
// SwitchDocument.
const char* const kSwitchKeys[] = {
    "enable_simulcast", "enable_render_capture_mode", "enable_stream_jitter_opt", "enable_new_agc",
    "enable_new_gcc", "enable_audio_25k_3red_nack", "enable_tcp_turn", "enable_gcc_padding",
    "enable_adm_reset", "enable_6sp_hps", "enable_signal_mode", "enable_signal_mode_permillage",
    "i_frame_optimize", "ice_flags", "disable_log_and_stats_report", "enable_nimbra_aec",
    "min_volume_threshold", "enable_1v1_singlestream", "enable_quality_preference_mode",
    "enable_neteq_optimize", "enable_avsync_opt", "enable_video_quality_mode",
    "enable_bwe_status_report", "enable_video_openh264_scc", "enable_audio_bw_adpt",
    "enable_audio_arq_lag_opt", "enable_video_adapt_nack_rs", "enable_bw_alloc_adjust",
    "enable_video_enc_strategy", "enable_bbr", "pxf_params_profile", "enable_linux_audio_strategy",
    "enable_texture_encode", "enable_texture_decode", "enable_quic"};

std::string SwitchDocument() {
  Json::Value root(Json::objectValue);
  int i = 0;
  for (const char* key : kSwitchKeys)
    root[key] = i++ % 2 ? Json::Value("EXP=[(VER>=1.0):1],[(ELS):0]") : Json::Value(1);
  return CompactConfJson(root);
}

void BM_ApplyEngineSwitches35Keys(benchmark::State& state) {
  ExpParser::SetKeywordValue("version", "1.12.0");
  Json::Value parsed;
  ParseConfJson(SwitchDocument(), &parsed);
  for (auto _ : state) {
    // The function takes a mutable document, so each pass starts from a fresh copy of the parsed
    // one. That deep copy is part of the measured time; the parse is not.
    Json::Value root = parsed;
    benchmark::DoNotOptimize(ApplyEngineSwitchesJson(&root));
  }
}
BENCHMARK(BM_ApplyEngineSwitches35Keys);

void BM_JsonCppParseAndWriteOfTheSameDocument(benchmark::State& state) {
  const std::string text = SwitchDocument();
  for (auto _ : state) {
    Json::Value root;
    ParseConfJson(text, &root);
    benchmark::DoNotOptimize(CompactConfJson(root));
  }
}
BENCHMARK(BM_JsonCppParseAndWriteOfTheSameDocument);

// curl's own total time of one POST of `body` to `url`, in seconds.
double CurlSeconds(const std::string& url, const std::string& body) {
  // A shell reads this line, so neither the body nor the URL may hold a single quote. The response
  // goes to /dev/null, leaving the time as the only thing in the pipe.
  const std::string command = "curl -s -o /dev/null -w '%{time_total}' -X POST -H "
                              "'Content-Type: application/json;charset=UTF-8' --data-binary '" +
                              body + "' '" + url + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // -1 stands for no figure, whether the pipe did not open or no number came through it.
  double seconds = -1;
  if (pipe != nullptr) {
    if (fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    pclose(pipe);
  }
  return seconds;
}

void BM_FetchBesideCurl(benchmark::State& state) {
  kiv_test::RoomServerProcess room;
  if (!room.started()) {
    state.SkipWithError("room server did not start");
    return;
  }
  const std::string body = R"({"platform":"linux","brand":"kiv","model":"m1"})";
  AuthInfo auth;
  auth.gslb = {room.base_url()};
  ConfFetcher fetcher;
  double fetch_total = 0, curl_total = 0;
  for (auto _ : state) {
    // Timed by hand as well, because the ratio counter needs the fetch total beside curl's.
    const auto start = std::chrono::steady_clock::now();
    fetcher.FetchWithRetry(auth, false, nullptr, [&] { return body; },
                           [](bool, const ConfFetcher::Entries&) {});
    fetch_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Starting and running curl is kept out of the benchmark's own time.
    state.PauseTiming();
    const double curl = CurlSeconds(ConfFetcher::BuildRequest("T", auth, room.base_url()), body);
    if (curl < 0) state.SkipWithError("curl failed");
    curl_total += curl;
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  // Totals in seconds become milliseconds per iteration: 0.06 s of fetches and 0.15 s of curl over
  // 30 iterations give 2 ms, 5 ms and a ratio of 0.4.
  state.counters["fetch_ms"] = 1000 * fetch_total / n;
  state.counters["curl_ms"] = 1000 * curl_total / n;
  state.counters["fetch_over_curl"] = curl_total > 0 ? fetch_total / curl_total : 0;
}
BENCHMARK(BM_FetchBesideCurl)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
