// Throughput of whole-file transfers to the loopback stand-in: the
// resumable upload in five parts, one plain put and `curl -T` of the same
// 20 MB file; the four-thread resumable download and `curl -o` of it. Every
// request is signed and checked by the stand-in (its Python is the common
// ceiling of all of them).
#include <stdio.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/brix_standin_process.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_object.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_resumable.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace {

constexpr int64_t kFileBytes = 20000000;

struct Setup {
  Setup() {
    brx_http_global_start();
    file = dir.File("bench.zip");
    std::string data(kFileBytes, '\0');
    // The shift applies to the product, so byte 8 is 1048 >> 3 = 131. The pattern repeats every
    // 2048 bytes.
    for (int64_t i = 0; i < kFileBytes; ++i) data[i] = static_cast<char>(i * 131 >> 3);
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    options = brix_request_options_create();
    options->config = brix_config_create();
    options->ctl = brx_http_controller_create();
    brx_str_set(options->config->endpoint, standin.endpoint().c_str());
    brx_str_set(options->config->access_key_id,
                kiv_test::BrixStandinProcess::kKeyId);
    brx_str_set(options->config->access_key_secret,
                kiv_test::BrixStandinProcess::kSecret);
    brx_str_set(options->config->sts_token,
                kiv_test::BrixStandinProcess::kToken);
    brx_status_free(brix_put_object_from_file(options, "b", "source.zip",
                                              file.c_str(), nullptr, nullptr));
  }
  kiv_test::ScopedTempDir dir;
  kiv_test::BrixStandinProcess standin;
  std::string file;
  brix_request_options* options;
};

// Built on the first call. The benchmarks reach it before their loops, which keeps the file
// writing and the first put out of the timing.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// Takes over the status and frees it, so a client call can be passed in directly. A null status
// counts as a failure, as does any code outside 200 to 299.
void Check(benchmark::State& state, brx_status* s, const char* what) {
  if (!s || s->code < 200 || s->code > 299) state.SkipWithError(what);
  brx_status_free(s);
  // The stand-in's journal would only grow.
  TheSetup().standin.Journal();
}

void BM_ResumableUploadFiveParts(benchmark::State& state) {
  Setup& setup = TheSetup();
  brix_resumable_params* params = brix_resumable_params_create();
  // 20,000,000 / 5 gives parts of 4,000,000 bytes, one per thread. A file size not divisible by
  // five would add a short sixth part.
  params->part_size = kFileBytes / 5;
  params->thread_num = 5;
  params->enable_checkpoint = 1;
  for (auto _ : state) {
    Check(state,
          brix_resumable_upload_file(setup.options, "b", "up.zip",
                                     setup.file.c_str(), nullptr, nullptr,
                                     params, nullptr, nullptr, nullptr),
          "resumable upload failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  brix_resumable_params_free(params);
}

void BM_PlainPut(benchmark::State& state) {
  Setup& setup = TheSetup();
  for (auto _ : state) {
    Check(state,
          brix_put_object_from_file(setup.options, "b", "put.zip",
                                    setup.file.c_str(), nullptr, nullptr),
          "put failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_ResumableDownloadFourThreads(benchmark::State& state) {
  Setup& setup = TheSetup();
  brix_resumable_params* params = brix_resumable_params_create();
  // A part size of 1 << 20 splits the file into 20 parts, the last of 77,056 bytes, shared by four
  // threads; 5,000,000 gives exactly one part per thread.
  params->part_size = state.range(0);
  params->thread_num = 4;
  params->enable_checkpoint = 1;
  const std::string target = setup.dir.File("down.bin");
  for (auto _ : state) {
    Check(state,
          brix_resumable_download_file(setup.options, "b", "source.zip",
                                       target.c_str(), nullptr, params,
                                       nullptr, nullptr),
          "resumable download failed");
    // Each pass then downloads into a file that does not exist yet.
    remove(target.c_str());
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  brix_resumable_params_free(params);
}

// curl with the headers of a request the client signed for `method`.
std::vector<std::string> SignedCurl(int method, const char* key) {
  Setup& setup = TheSetup();
  // Both are filled in by brix_init_object_request through their addresses and freed at the end,
  // after the headers and host have been copied into argv.
  brx_http_request* req = nullptr;
  brx_http_response* resp = nullptr;
  brx_table* headers = brx_table_create(2);
  // Added before signing, so that curl sends the same content type the signature was made with.
  if (method == BRX_HTTP_PUT) brx_table_add(headers, "Content-Type", "application/zip");
  brix_init_object_request(setup.options, "b", key, method, &req, nullptr,
                           headers, nullptr, 0, &resp);
  brix_sign_request(req, setup.options->config);
  // -f makes curl exit with an error on an HTTP failure, which RunCurl depends on, as it looks at
  // the exit code alone. The empty "Expect:" stops curl from asking for a 100-continue before a
  // large upload.
  std::vector<std::string> argv = {"curl", "-s", "-f", "-H", "Expect:"};
  for (int i = 0; i < brx_table_count(req->headers); ++i) {
    const brx_table_entry* e = brx_table_at(req->headers, i);
    argv.push_back("-H");
    argv.push_back(std::string(e->key) + ": " + e->value);
  }
  argv.push_back("http://" + std::string(req->host->data) + "/" + key);
  brx_http_request_free(req);
  brx_http_response_free(resp);
  brx_table_free(headers);
  return argv;
}

// The arguments, signature included, are fixed before the loop, so each pass times a curl process
// and its transfer but no signing.
void RunCurl(benchmark::State& state, std::vector<std::string> argv) {
  for (auto _ : state) {
    kiv_test::ChildProcess curl(argv);
    // Reading to the end first keeps curl from blocking on a full pipe while it is waited for.
    curl.ReadAll(120000);
    if (curl.Wait(120000) != 0) state.SkipWithError("curl failed");
    TheSetup().standin.Journal();
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CurlUpload(benchmark::State& state) {
  std::vector<std::string> argv = SignedCurl(BRX_HTTP_PUT, "curl.zip");
  // Goes in right after the program name. -T makes curl send a PUT, the method the request was
  // signed for.
  argv.insert(argv.begin() + 1, {"-T", TheSetup().file});
  RunCurl(state, argv);
}

void BM_CurlDownload(benchmark::State& state) {
  std::vector<std::string> argv = SignedCurl(BRX_HTTP_GET, "source.zip");
  // With no method option curl sends a GET, again as signed, and each pass overwrites the same
  // file.
  argv.insert(argv.begin() + 1, {"-o", TheSetup().dir.File("curl.bin")});
  RunCurl(state, argv);
}

BENCHMARK(BM_ResumableUploadFiveParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainPut)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ResumableDownloadFourThreads)->Arg(1 << 20)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
