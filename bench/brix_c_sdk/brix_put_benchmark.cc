// One signed 1 KB PUT to the loopback stand-in through the client, beside
// a bare `curl -X PUT` carrying the same headers (its process start
// included, as a caller of the tool would pay it).
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/child_process.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace {

constexpr char kKeyId[] = "AKID-bench";
constexpr char kSecret[] = "bench-secret";

// The order of the members matters: `process` is declared first and so is running before `port` is
// read from it.
struct Standin {
  Standin()
      : process({"/usr/bin/python3", kiv_test::FixturePath("brix_standin.py"),
                 "--key-id", kKeyId, "--key-secret", kSecret}),
        port(kiv_test::StartFixtureAndReadPort(&process)) {}
  kiv_test::ChildProcess process;
  int port;
};

// Started on the first call and shared by both benchmarks, so they talk to the same server.
Standin& TheStandin() {
  static Standin standin;
  return standin;
}

// A signed PUT of 1 KB; returns the signed request for the caller to send.
brx_http_request* SignedPut(brix_config* config, int port) {
  brx_http_request* req = brx_http_request_create();
  req->method = BRX_HTTP_PUT;
  brx_str_set(req->host, ("bucket.localhost:" + std::to_string(port)).c_str());
  brx_str_set(req->uri, "bench.bin");
  brx_str_set(req->resource, "bucket/bench.bin");
  brx_table_add(req->headers, "Content-Type", "application/octet-stream");
  std::string body(1024, 'b');
  // The local string ends with this function, so the request gets a buffer of its own.
  brx_list_add_tail(&req->body, brx_buf_create_copy(body.data(), body.size()));
  req->body_len = body.size();
  // Signing comes last, once method, resource, headers and body are in place. The caller frees the
  // request.
  brix_sign_request(req, config);
  return req;
}

brix_config* BenchConfig() {
  brix_config* config = brix_config_create();
  brx_str_set(config->access_key_id, kKeyId);
  brx_str_set(config->access_key_secret, kSecret);
  return config;
}

void BM_ClientSignedPut(benchmark::State& state) {
  Standin& standin = TheStandin();
  brx_http_global_start();
  brix_config* config = BenchConfig();
  for (auto _ : state) {
    // Controller, request, signature and response are made anew for each PUT, so their cost is
    // part of the time.
    brx_http_controller* ctl = brx_http_controller_create();
    brx_http_request* req = SignedPut(config, standin.port);
    brx_http_response* resp = brx_http_response_create();
    // The status is read only if the send succeeded. A failure still runs on to the frees below.
    if (brx_http_send_request(ctl, req, resp) != BRX_OK || resp->status != 200) {
      state.SkipWithError("the stand-in refused the PUT");
    }
    brx_http_response_free(resp);
    brx_http_request_free(req);
    brx_http_controller_free(ctl);
  }
  brix_config_free(config);
}

void BM_CurlPut(benchmark::State& state) {
  Standin& standin = TheStandin();
  brix_config* config = BenchConfig();
  // This request is never sent; it only supplies headers. It is signed once before the loop, so
  // curl's time holds no signing.
  brx_http_request* req = SignedPut(config, standin.port);
  std::vector<std::string> argv = {"curl", "-s", "-o", "/dev/null", "-w",
                                   "%{http_code}", "-X", "PUT",
                                   "--data-binary", std::string(1024, 'b')};
  for (int i = 0; i < brx_table_count(req->headers); ++i) {
    const brx_table_entry* e = brx_table_at(req->headers, i);
    argv.push_back("-H");
    argv.push_back(std::string(e->key) + ": " + e->value);
  }
  argv.push_back("http://bucket.localhost:" + std::to_string(standin.port) +
                 "/bench.bin");
  for (auto _ : state) {
    kiv_test::ChildProcess curl(argv);
    std::string code = curl.ReadAll();
    // With the body sent to /dev/null, the output is just the status code.
    if (code.compare(0, 3, "200") != 0) {
      state.SkipWithError(("curl's PUT was answered " + code).c_str());
    }
    curl.Wait();
  }
  brx_http_request_free(req);
  brix_config_free(config);
}

BENCHMARK(BM_ClientSignedPut)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CurlPut)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
