// Wall time from `uploadLogFileWithSessionId` to the log's ".upload" name
// for 1 MB and 5 MB archives at the object-storage stand-in, beside
// `curl -T` of the same archive with the headers the client signed (its
// process start included).

#include <stdio.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/brix_standin_process.h"
#include "test/support/child_process.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/web_tracking.h"

namespace {

using kiv_test::BrixStandinProcess;

struct Setup {
  Setup() {
    // Events go to a closed port and fail at once.
    SetWebTrackingEndpointHost("localhost:1");
    manager = createLogManager(BrixStandinProcess::kKeyId,
                               BrixStandinProcess::kSecret,
                               BrixStandinProcess::kToken,
                               standin.endpoint().c_str());
    manager->setBucket("logs");
  }
  BrixStandinProcess standin;
  kiv_test::ScopedTempDir dir;
  LogManagerImp* manager = nullptr;
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// The size is part of the name, so the 1 MB and 5 MB archives are separate files.
std::string Archive(int64_t size) {
  return TheSetup().dir.Write("archive-" + std::to_string(size),
                              brix_testing::Pattern(size));
}

// Each pass lays out a fresh log and archive with the clock stopped, then times the upload call
// together with the wait for its result on disk.
void BM_UploadToUploaded(benchmark::State& state) {
  Setup& setup = TheSetup();
  const int64_t size = state.range(0);
  const std::string bytes = brix_testing::Pattern(size);
  for (auto _ : state) {
    state.PauseTiming();
    setup.dir.Write("VideoConf_bench.log", "log\n");
    setup.dir.Write("bench.zip", bytes);  // not older than the log: sent as is
    state.ResumeTiming();
    setup.manager->uploadLogFileWithSessionId(
        setup.dir.path().c_str(), "VideoConf_bench.log", "bench", 1, 0, 1);
    // Completion is read from the file name alone, so the measured time includes the delay until
    // the next poll notices it.
    if (!kiv_test::PollUntil(
            [&] {
              return brix_testing::Exists(setup.dir.File("VideoConf_bench.upload"));
            },
            120000, 1)) {
      state.SkipWithError("no upload");
      break;
    }
    state.PauseTiming();
    // A leftover marker would satisfy the next poll at once, including that of the 5 MB run, which
    // uses the same names.
    remove(setup.dir.File("VideoConf_bench.upload").c_str());
    setup.standin.Journal();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// The client library only builds and signs the request here; curl sends it. Preparing the headers
// is untimed, while starting curl, the transfer and waiting for its exit are timed.
void BM_CurlT(benchmark::State& state) {
  Setup& setup = TheSetup();
  const std::string file = Archive(state.range(0));
  brix_testing::Options options = brix_testing::MakeOptions(setup.standin.endpoint());
  for (auto _ : state) {
    state.PauseTiming();
    brx_http_request* req = nullptr;
    brx_http_response* resp = nullptr;
    brx_table* headers = brx_table_create(1);
    brx_table_add(headers, "Content-Type", "application/octet-stream");
    brix_init_object_request(options.get(), "logs", "curl.zip", BRX_HTTP_PUT,
                             &req, nullptr, headers, nullptr, 0, &resp);
    // Must come before the headers are copied below, since signing completes the set that curl has
    // to repeat.
    brix_sign_request(req, options->config);
    // An empty "Expect:" stops curl from sending that header itself and pausing for the server's
    // go-ahead. With -f an HTTP error becomes a non-zero exit code, which the check after the run
    // relies on.
    std::vector<std::string> argv = {"curl", "-s", "-f", "-H", "Expect:",
                                     "-T", file};
    for (int i = 0; i < brx_table_count(req->headers); ++i) {
      const brx_table_entry* e = brx_table_at(req->headers, i);
      argv.push_back("-H");
      argv.push_back(std::string(e->key) + ": " + e->value);
    }
    argv.push_back("http://" + std::string(req->host->data) + "/curl.zip");
    // The arguments hold their own copies of the header and host strings, so the request can be
    // freed before curl starts.
    brx_http_request_free(req);
    brx_http_response_free(resp);
    brx_table_free(headers);
    state.ResumeTiming();
    kiv_test::ChildProcess curl(argv);
    curl.ReadAll(120000);
    if (curl.Wait(120000) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_UploadToUploaded)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// Real time again, as the transfer runs in the curl process and this thread mostly waits.
BENCHMARK(BM_CurlT)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
