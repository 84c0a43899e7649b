#include <stdlib.h>
#include <string.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/process_memory.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace {

// The same three values go to the server's command line and into each Exchange, so an unmodified
// request passes its check.
constexpr char kKeyId[] = "AKID-test";
constexpr char kSecret[] = "secret/with+chars";
constexpr char kToken[] = "sts-token-value";

// The log takes a plain function without a context argument, so the target vector is a global. It
// must be set before KeepLine is installed and must outlive it.
std::vector<std::string>* g_log_lines;
void KeepLine(const char*, const char* line) { g_log_lines->push_back(line); }

// One exchange with the stand-in: a request signed by the client, its
// response and the transfer's result.
struct Exchange {
  Exchange(int port, int method, const std::string& key) {
    config = brix_config_create();
    brx_str_set(config->access_key_id, kKeyId);
    brx_str_set(config->access_key_secret, kSecret);
    ctl = brx_http_controller_create();
    req = brx_http_request_create();
    resp = brx_http_response_create();
    req->method = method;
    brx_str_set(req->host,
                ("bucket.localhost:" + std::to_string(port)).c_str());
    brx_str_set(req->uri, key.c_str());
    // The signed resource names the bucket in its path, while the URL carries it in the host name.
    brx_str_set(req->resource, ("bucket/" + key).c_str());
    brx_table_add(req->headers, "x-brix-security-token", kToken);
  }
  ~Exchange() {
    brx_http_response_free(resp);
    brx_http_request_free(req);
    brx_http_controller_free(ctl);
    brix_config_free(config);
  }
  void SetBody(const std::string& body) {
    // The length is set, not added to, so one call per Exchange keeps it equal to the listed
    // bytes.
    brx_list_add_tail(&req->body, brx_buf_create_copy(body.data(), body.size()));
    req->body_len = body.size();
  }
  // Signs at the last moment, so that headers, parameters and secrets changed by the test are part
  // of the signature.
  int Send() {
    int signed_ok = brix_sign_request(req, config);
    EXPECT_EQ(signed_ok, BRX_OK);
    return brx_http_send_request(ctl, req, resp);
  }
  std::string Body() {
    char* text = brx_buf_list_join(&resp->body);
    // Built from the counted length, so zero bytes inside a body survive.
    std::string body(text, resp->body_len);
    free(text);
    return body;
  }

  brix_config* config;
  brx_http_controller* ctl;
  brx_http_request* req;
  brx_http_response* resp;
};

std::vector<std::string> StandinArgs() {
  return {"/usr/bin/python3", kiv_test::FixturePath("brix_standin.py"),
          "--key-id", kKeyId, "--key-secret", kSecret, "--token", kToken};
}

class BrxTransportTest : public ::testing::Test {
 protected:
  // libcurl's global start has to come before any transfer and must not run beside one, hence once
  // per suite.
  static void SetUpTestSuite() { ASSERT_EQ(brx_http_global_start(), BRX_OK); }
  void SetUp() override {
    standin_ = std::make_unique<kiv_test::ChildProcess>(StandinArgs());
    port_ = kiv_test::StartFixtureAndReadPort(standin_.get());
    // A port of 0 or less stops the test here, so its body does not run against a server that
    // failed to start.
    ASSERT_GT(port_, 0);
  }
  std::unique_ptr<kiv_test::ChildProcess> standin_;
  int port_ = 0;
};

// The certificate is self-signed and unknown to the client, so libcurl fails the handshake with
// its peer verification error, which maps to BRX_ERR_PEER_VERIFY.
TEST_F(BrxTransportTest, UnverifiedCertificateIsRefused) {
  kiv_test::ScopedTempDir dir;
  kiv_test::ChildProcess openssl(
      {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
       "1", "-subj", "/CN=localhost", "-keyout", dir.File("key.pem"), "-out",
       dir.File("cert.pem")},
      true);
  openssl.ReadAll(30000);
  ASSERT_EQ(openssl.Wait(30000), 0);
  std::vector<std::string> args = StandinArgs();
  args.insert(args.end(), {"--tls", dir.File("cert.pem"), dir.File("key.pem")});
  kiv_test::ChildProcess tls_standin(args);
  int port = kiv_test::StartFixtureAndReadPort(&tls_standin);
  ASSERT_GT(port, 0);
  Exchange e(port, BRX_HTTP_GET, "x");
  brx_str_set(e.req->proto, "https://");
  EXPECT_EQ(e.Send(), BRX_ERR_PEER_VERIFY);
}

TEST_F(BrxTransportTest, SignedPutAndGetPassTheStandinsCheck) {
  std::string data;
  // Multiplying by 7, an odd number, steps through all 256 byte values, so the body holds zeros
  // and high bytes: i = 37 gives 259, stored as 3.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 7);
  {
    // The blank and the plus sign in the key check that the URL's encoding and the signed resource
    // still agree.
    Exchange put(port_, BRX_HTTP_PUT, "dir/a b+c.zip");
    put.SetBody(data);
    brx_table_add(put.req->headers, "Content-Type", "application/octet-stream");
    // Mixed case in the name and blanks around the value test that both sides build the same
    // signed text from them.
    brx_table_add(put.req->headers, "X-Brix-Meta-B", "  two ");
    brx_table_add(put.req->headers, "x-brix-meta-a", "one");
    // Signed sub-resources, one with a value to escape; the stand-in stores
    // the body as a plain put.
    brx_table_add(put.req->query_params, "response-content-type", "a/b");
    brx_table_add(put.req->query_params, "acl", "");
    brx_table_add(put.req->query_params, "max-parts", "5");
    ASSERT_EQ(put.Send(), BRX_OK);
    EXPECT_EQ(put.resp->status, 200) << put.Body();
    // The client's running checksum is compared with one computed over the whole body, then with
    // the one the server reports.
    EXPECT_EQ(put.req->crc64, brx_crc64(0, data.data(), data.size()));
    EXPECT_EQ(brx_parse_uint64(
                  brx_table_get(put.resp->headers, "x-brix-hash-crc64ecma")),
              put.req->crc64);
    EXPECT_NE(brx_table_get(put.resp->headers, "x-brix-request-id"), nullptr);
    EXPECT_STREQ(brx_table_get(put.resp->headers, "x-standin-user-agent"),
                 "nimbra-sdk-c/3.6.0(Compatible Unknown)");
    EXPECT_EQ(put.ctl->options->dns_cache_timeout, 60);
    EXPECT_EQ(put.ctl->options->connect_timeout, 30);
    EXPECT_EQ(put.ctl->options->request_timeout, 90);
    // 1073741824 is 1 GiB; these four lines pin the defaults that a new controller starts with.
    EXPECT_EQ(put.ctl->options->max_memory_size, 1073741824);
  }
  // A fresh Exchange is used because status, lengths and checksums add up in the old one's request
  // and response.
  Exchange get(port_, BRX_HTTP_GET, "dir/a b+c.zip");
  ASSERT_EQ(get.Send(), BRX_OK);
  EXPECT_EQ(get.resp->status, 200);
  EXPECT_EQ(get.Body(), data);
  EXPECT_EQ(get.resp->content_length, static_cast<int64_t>(data.size()));
  EXPECT_EQ(brx_parse_uint64(
                brx_table_get(get.resp->headers, "x-brix-hash-crc64ecma")),
            get.resp->crc64);

  // Every request shape signs as the stand-in rebuilds it.
  struct Case {
    int method;
    const char* query_name;
    const char* query_value;
  };
  const Case kCases[] = {{BRX_HTTP_POST, "uploads", ""},
                         {BRX_HTTP_HEAD, nullptr, nullptr},
                         {BRX_HTTP_DELETE, "uploadId", "u1"},
                         {BRX_HTTP_PUT, "acl", ""}};
  for (const Case& c : kCases) {
    Exchange e(port_, c.method, "other");
    if (c.query_name) {
      brx_table_add(e.req->query_params, c.query_name, c.query_value);
    }
    ASSERT_EQ(e.Send(), BRX_OK);
    EXPECT_NE(e.resp->status, 403) << c.method << " " << e.Body();
  }
}

TEST_F(BrxTransportTest, WrongSecretOrTokenIs403WithTheErrorBody) {
  for (int wrong_token = 0; wrong_token < 2; ++wrong_token) {
    Exchange e(port_, BRX_HTTP_GET, "missing");
    if (wrong_token) {
      // Adding an existing key replaces its value, so the request carries this token in place of
      // the one set by the constructor.
      brx_table_add(e.req->headers, "x-brix-security-token", "other");
    } else {
      brx_str_set(e.config->access_key_secret, "not-the-secret");
    }
    // An HTTP error is still a completed transfer: Send returns BRX_OK and the refusal is found in
    // the status and body.
    ASSERT_EQ(e.Send(), BRX_OK);
    brx_status* s = brx_status_parse_from_body(&e.resp->body, e.resp->status,
                                               nullptr);
    EXPECT_EQ(s->code, 403);
    EXPECT_STREQ(brx_str_data(s->error_code),
                 wrong_token ? "InvalidSecurityToken" : "SignatureDoesNotMatch");
    brx_status_free(s);
  }
  // With valid credentials the same key gives 404, which shows that the 403 above came from the
  // credentials and not from the missing object.
  Exchange missing(port_, BRX_HTTP_GET, "missing");
  ASSERT_EQ(missing.Send(), BRX_OK);
  brx_status* s = brx_status_parse_from_body(&missing.resp->body,
                                             missing.resp->status, nullptr);
  EXPECT_EQ(s->code, 404);
  EXPECT_STREQ(brx_str_data(s->error_code), "NoSuchKey");
  EXPECT_EQ(brx_status_is_retryable(s), 0);
  brx_status_free(s);
}

TEST_F(BrxTransportTest, ServerFaults) {
  Exchange short_body(port_, BRX_HTTP_GET, "fault/short");
  // The body ends before its announced length; libcurl reports a partial file, which counts as a
  // connection error and not as success.
  EXPECT_EQ(short_body.Send(), BRX_ERR_CONNECTION);

  Exchange busy(port_, BRX_HTTP_GET, "fault/5xx");
  ASSERT_EQ(busy.Send(), BRX_OK);
  brx_status* s =
      brx_status_parse_from_body(&busy.resp->body, busy.resp->status, nullptr);
  EXPECT_EQ(s->code, 503);
  EXPECT_EQ(brx_status_is_retryable(s), 1);
  brx_status_free(s);

  const long rss_before = kiv_test::ResidentKib(getpid());
  Exchange long_error(port_, BRX_HTTP_GET, "fault/longerror");
  // Asks for a body of 100 MiB. The client keeps 65536 bytes of it and drops the rest, and the
  // transfer still completes with status 500.
  brx_table_add(long_error.req->query_params, "size", "104857600");
  ASSERT_EQ(long_error.Send(), BRX_OK);
  EXPECT_EQ(long_error.resp->status, 500);
  EXPECT_EQ(long_error.resp->body_len, 64 * 1024);
  // Both readings are in KiB, so the bound is 20 MiB, well below the 100 MiB received; keeping the
  // whole body would break it.
  EXPECT_LT(kiv_test::ResidentKib(getpid()) - rss_before, 20 * 1024);

  std::string big(1 << 20, 'b');
  {
    Exchange put(port_, BRX_HTTP_PUT, "big");
    put.SetBody(big);
    ASSERT_EQ(put.Send(), BRX_OK);
  }
  Exchange limited(port_, BRX_HTTP_GET, "big");
  // The object is 1 MiB and reaches OnWrite in several chunks. The first takes the stored length
  // past 1000, so the following one is refused.
  limited.ctl->options->max_memory_size = 1000;
  EXPECT_EQ(limited.Send(), BRX_ERR_TOO_LARGE);
}

TEST_F(BrxTransportTest, ClientSideFailures) {
  std::vector<std::string> lines;
  g_log_lines = &lines;
  brx_log_set_output(KeepLine);
  Exchange too_long(port_, BRX_HTTP_GET, std::string(2049, 'u'));
  // Shortens the signed resource, so that signing succeeds and the refusal comes from the URL
  // setup.
  brx_str_set(too_long.req->resource, "bucket/u");
  EXPECT_EQ(too_long.Send(), BRX_ERR_BAD_ARGUMENT);
  brx_log_set_output(nullptr);
  EXPECT_STREQ(brx_str_data(too_long.ctl->reason), "uri invalid argument.");
  // The refusal's line names the address, longer than a line may be: the
  // log drops it and keeps the failure's own.
  int named = 0, failed = 0;
  for (const std::string& line : lines) {
    // The comparison yields 0 or 1, so the sums count matching lines.
    named += line.find("uri invalid argument:") != std::string::npos;
    failed += line.find("brx_init_curl_url failed") != std::string::npos;
  }
  EXPECT_EQ(named, 0);
  EXPECT_EQ(failed, 1);

  Exchange aborted(port_, BRX_HTTP_PUT, "aborted");
  aborted.SetBody("body");
  // Set before sending, so the first callback that checks the flag ends the transfer. OnRead and
  // OnProgress set the same code and reason, so either may come first.
  aborted.ctl->abort_flag.store(1);
  EXPECT_EQ(aborted.Send(), BRX_ERR_ABORTED);
  EXPECT_STREQ(brx_str_data(aborted.ctl->reason), "current request being abort");

  // Nothing listens on this port, so the connection is refused.
  Exchange closed(kiv_test::FreeLoopbackPort(), BRX_HTTP_GET, "x");
  EXPECT_EQ(closed.Send(), BRX_ERR_CONNECT);

  // A reserved name that never resolves; no packet leaves the host.
  Exchange unresolvable(port_, BRX_HTTP_GET, "x");
  brx_str_set(unresolvable.req->host, "nonexistent-host.invalid");
  EXPECT_EQ(unresolvable.Send(), BRX_ERR_NAME_LOOKUP);
}

TEST_F(BrxTransportTest, ContentLengthOnlyForPutAndPost) {
  struct Case {
    int method;
    const char* line;  // null: no Content-Length line
  };
  // No body is set, so PUT and POST must still announce a length of 0, while GET must send no such
  // header.
  const Case kCases[] = {{BRX_HTTP_PUT, "Content-Length: 0"},
                         {BRX_HTTP_POST, "Content-Length: 0"},
                         {BRX_HTTP_GET, nullptr}};
  for (const Case& c : kCases) {
    std::vector<std::string> lines;
    g_log_lines = &lines;
    brx_log_set_output(KeepLine);
    Exchange e(port_, c.method, "empty");
    ASSERT_EQ(e.Send(), BRX_OK);
    // Restored before `lines` is destroyed at the end of this round; a later log line would
    // otherwise be written to a dead vector.
    brx_log_set_output(nullptr);
    EXPECT_NE(e.resp->status, 403);
    int seen = 0;
    for (const std::string& line : lines) {
      if (line.find("Setup header -- Content-Length") != std::string::npos) {
        ++seen;
        // For the case without an expected line, "none" stands in as text that the header line
        // does not contain, so an unexpected line fails here as well as in the count.
        EXPECT_NE(line.find(c.line ? c.line : "none"), std::string::npos);
      }
    }
    EXPECT_EQ(seen, c.line ? 1 : 0) << c.method;
  }
}

TEST_F(BrxTransportTest, LogLinesHoldNoSecrets) {
  std::vector<std::string> lines;
  g_log_lines = &lines;
  brx_log_set_output(KeepLine);
  Exchange e(port_, BRX_HTTP_PUT, "logged");
  e.SetBody("x");
  ASSERT_EQ(e.Send(), BRX_OK);
  Exchange url(port_, BRX_HTTP_GET, "logged");
  brx_str_set(url.req->signed_url,
              ("http://bucket.localhost:" + std::to_string(port_) +
               "/logged?Signature=SECRETSIG&security-token=" + kToken)
                  .c_str());
  // The result is not checked, because this signature is made up; the request serves to produce
  // the log lines for a signed URL.
  url.Send();
  brx_log_set_output(nullptr);
  // Signing stored this header in the request, so it can be read back after the transfer. The part
  // after the colon is the signature searched for below.
  std::string signature = brx_table_get(e.req->headers, "Authorization");
  signature = signature.substr(signature.find(':') + 1);
  bool saw_header = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    EXPECT_EQ(line.find(signature), std::string::npos) << line;
    EXPECT_EQ(line.find("SECRETSIG"), std::string::npos) << line;
    // Finding this line proves that the log was captured; with an empty log the checks above would
    // pass without testing anything.
    if (line.find("Setup header -- Content-Length: 1") != std::string::npos) {
      saw_header = true;
    }
  }
  EXPECT_TRUE(saw_header);
}

}  // namespace

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(BrxTransportTest, FileBodiesUpAndDown) {
  kiv_test::ScopedTempDir dir;
  const std::string source = dir.File("source.bin");
  std::string data(300000, '\0');
  // A period of 251 does not divide the offset: byte 1000 has value 247, so a range read from the
  // wrong start would differ from its first byte.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  std::ofstream(source, std::ios::binary) << data;
  {
    Exchange put(port_, BRX_HTTP_PUT, "from-file");
    put.req->file_buf = brx_file_buf_create();
    // The end is exclusive: 201000 - 1000 gives the 200000 bytes set as body_len below.
    ASSERT_EQ(brx_open_file_range_for_read(source.c_str(), 1000, 201000,
                                           put.req->file_buf),
              BRX_OK);
    put.req->read_body = brx_read_body_from_file;
    put.req->body_kind = BRX_BODY_FILE;
    put.req->body_len = 200000;
    ASSERT_EQ(put.Send(), BRX_OK);
    EXPECT_EQ(put.resp->status, 200);
    // The transfer's clean-up frees the window and clears the request's pointer, so freeing the
    // Exchange does not touch it again.
    EXPECT_EQ(put.req->file_buf, nullptr);  // closed by the transfer
  }
  const std::string target = dir.File("target.bin");
  Exchange get(port_, BRX_HTTP_GET, "from-file");
  brx_str_set(get.resp->file_path, target.c_str());
  get.resp->write_body = brx_write_http_body_file;
  get.resp->body_kind = BRX_BODY_FILE;
  ASSERT_EQ(get.Send(), BRX_OK);
  // The stored object is the uploaded range, so the download must equal that part of the source
  // and not the whole file.
  EXPECT_EQ(FileText(target), data.substr(1000, 200000));

  // An error answer leaves the file as it was and keeps its body in memory.
  std::ofstream(target, std::ios::binary) << "kept";
  Exchange missing(port_, BRX_HTTP_GET, "missing");
  brx_str_set(missing.resp->file_path, target.c_str());
  // OnWrite sends any answer outside 200 to 299 to memory, whatever write function is set, so this
  // one is not called and the file is not touched.
  missing.resp->write_body = brx_write_http_body_file;
  missing.resp->body_kind = BRX_BODY_FILE;
  ASSERT_EQ(missing.Send(), BRX_OK);
  EXPECT_EQ(missing.resp->status, 404);
  EXPECT_EQ(FileText(target), "kept");
  EXPECT_NE(missing.Body().find("NoSuchKey"), std::string::npos);
}

// The abort flag is stored on another thread while the upload runs; the
// next body read ends the transfer.
TEST_F(BrxTransportTest, AbortFromAnotherThreadEndsTheUpload) {
  // read_body is a plain function pointer, so its lambda can capture nothing; the controller and
  // thread are static for it to reach them.
  static brx_http_controller* controller;
  static std::thread aborter;
  Exchange put(port_, BRX_HTTP_PUT, "aborted-later");
  controller = put.ctl;
  // The length is announced without a body list, because the function below produces the bytes. At
  // 1 MiB the upload needs more than one read.
  put.req->body_len = 1 << 20;
  // The first read starts the aborting thread and returns once its store is
  // visible; the transport's own check then races with nothing but the
  // atomic.
  put.req->read_body = [](brx_http_request*, char* dst, int64_t capacity) {
    // joinable() is false until the thread is started, so later reads do not start a second one.
    if (!aborter.joinable()) {
      aborter = std::thread([] { controller->abort_flag.store(1); });
    }
    while (controller->abort_flag.load() != 1) std::this_thread::yield();
    memset(dst, 'a', capacity);
    return capacity;
  };
  EXPECT_EQ(put.Send(), BRX_ERR_ABORTED);
  // Joined before the Exchange is destroyed, since the thread uses its controller; a static thread
  // still joinable at exit would terminate the process.
  aborter.join();
  EXPECT_STREQ(brx_str_data(put.ctl->reason), "current request being abort");
}

}  // namespace
