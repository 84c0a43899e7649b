#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_content_type.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace brix_request_test {

using brix_testing::MakeOptions;
using brix_testing::Status;

using brix_testing::Text;

TEST(BrixRequestTest, AddressFormsFromTheEndpoint) {
  struct Case {
    const char* endpoint;
    int cname;
    const char* key;  // null: bucket request
    const char* host;
    const char* uri;
    const char* proto;
    const char* resource;
  };
  const Case kCases[] = {
      {"https://h", 0, "k", "b.h", "k", "https://", "b/k"},
      {"https://h", 1, "k", "h", "k", "https://", "b/k"},
      {"10.0.0.1", 0, "k", "10.0.0.1", "b/k", "", "b/k"},
      {"10.0.0.1:8080", 0, "k", "b.10.0.0.1:8080", "k", "", "b/k"},
      {"http://0.0.0.0", 0, "k", "b.0.0.0.0", "k", "http://", "b/k"},
      {"http://10.0.0.1", 0, nullptr, "10.0.0.1", "b", "http://", "b"},
      {"h", 0, nullptr, "b.h", "", "", "b/"},
      {"h", 1, nullptr, "h", "b", "", "b/"},
  };
  for (const Case& c : kCases) {
    auto options = MakeOptions(c.endpoint);
    options->config->is_cname = c.cname;
    brx_http_request* req = brx_http_request_create();
    if (c.key) {
      brix_get_object_uri(options.get(), "b", c.key, req);
    } else {
      brix_get_bucket_uri(options.get(), "b", req);
    }
    EXPECT_EQ(Text(req->host), c.host) << c.endpoint;
    EXPECT_EQ(Text(req->uri), c.uri) << c.endpoint;
    EXPECT_EQ(Text(req->proto), c.proto) << c.endpoint;
    EXPECT_EQ(Text(req->resource), c.resource) << c.endpoint;
    brx_http_request_free(req);
  }
}

// KeepLine gets no context argument, so the test's local vector reaches it through this pointer.
// It must be set before KeepLine is installed and is valid only while that vector lives.
std::vector<std::string>* g_lines;
void KeepLine(const char*, const char* line) { g_lines->push_back(line); }

TEST(BrixRequestTest, EmptyEndpointLeavesTheAddressUnset) {
  std::vector<std::string> lines;
  g_lines = &lines;
  brx_log_set_output(KeepLine);
  auto options = MakeOptions("");
  brx_http_request* req = brx_http_request_create();
  brix_get_object_uri(options.get(), "b", "k", req);
  // The output is reset before the checks, so a failing ASSERT cannot leave KeepLine installed
  // with a pointer to a dead vector.
  brx_log_set_output(nullptr);
  EXPECT_TRUE(brx_str_is_null(req->host));
  EXPECT_TRUE(brx_str_is_null(req->uri));
  // An ASSERT, because the next checks read lines[0].
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[ERROR]"), std::string::npos);
  EXPECT_NE(lines[0].find("endpoint is empty"), std::string::npos);
  brx_http_request_free(req);
}

TEST(BrixRequestTest, ContentTypeByExtension) {
  struct Case {
    const char* file;
    const char* key;
    const char* preset;
    const char* expected;  // null: none set
  };
  // The file name is looked at before the key: LOG.ZIP with k.png gives the zip type, and the
  // upper case does not matter. A missing or unknown extension gives application/octet-stream, a
  // type already in the table is kept, and with neither name nothing is added.
  const Case kCases[] = {
      {"LOG.ZIP", "k.png", nullptr, "application/zip"},
      {nullptr, "no-dot", nullptr, "application/octet-stream"},
      {nullptr, "a.b/c.unknown", nullptr, "application/octet-stream"},
      {nullptr, "x.png", nullptr, "image/png"},
      {nullptr, "clip.ts", nullptr, "video/MP2T"},
      {"x.png", nullptr, "text/plain", "text/plain"},
      {nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    brx_table* headers = brx_table_create(2);
    if (c.preset) brx_table_add(headers, "Content-Type", c.preset);
    brix_set_content_type(c.file, c.key, headers);
    const char* got = brx_table_get(headers, "Content-Type");
    if (c.expected) {
      EXPECT_STREQ(got, c.expected);
    } else {
      EXPECT_EQ(got, nullptr);
    }
    brx_table_free(headers);
  }
}

TEST(BrixRequestTest, TokenOnInitRequestsOnlyAndHelpers) {
  auto options = MakeOptions("h");
  brx_table* headers = brx_table_create(2);
  brx_http_request* req = nullptr;
  brx_http_response* resp = nullptr;
  ASSERT_EQ(brix_init_object_request(options.get(), "b", "k", BRX_HTTP_PUT,
                                     &req, nullptr, headers, nullptr, 7, &resp),
            BRX_OK);
  EXPECT_STREQ(brx_table_get(req->headers, "x-brix-security-token"),
               kiv_test::BrixStandinProcess::kToken);
  // The 7 handed to the init call arrives unchanged in the request.
  EXPECT_EQ(req->crc64, 7u);
  // Both are freed here because the next init call stores new objects in the same two pointers.
  brx_http_request_free(req);
  brx_http_response_free(resp);
  brx_table* url_headers = brx_table_create(1);
  ASSERT_EQ(brix_init_signed_url_request(options.get(), "http://h/k?x",
                                         BRX_HTTP_GET, &req, nullptr,
                                         url_headers, &resp),
            BRX_OK);
  // The same options put a token header on the first request, but a request made from a signed URL
  // must carry none.
  EXPECT_EQ(brx_table_get(req->headers, "x-brix-security-token"), nullptr);
  brx_table_add(req->headers, "Range", "bytes=0-1");
  EXPECT_TRUE(brix_is_ranged_or_processed(req));
  brx_http_request_free(req);
  brx_http_response_free(resp);
  brx_table_free(headers);
  brx_table_free(url_headers);

  // Each expected size is size / 10000 + 1 in whole numbers: 25000000 / 10000 + 1 = 2501. An exact
  // multiple therefore still gets one byte more than the plain quotient.
  int64_t part_size = 10000;
  brix_fit_part_size(100000001, &part_size);
  EXPECT_EQ(part_size, 10001);
  part_size = 307200;
  brix_fit_part_size(100000000000LL, &part_size);
  EXPECT_EQ(part_size, 10000001);
  part_size = 1000;
  brix_fit_part_size(25000000, &part_size);
  EXPECT_EQ(part_size, 2501);
  brx_table* range = brx_table_create(1);
  // The header's end is inclusive: offset 100 and length 50 give 100 + 50 - 1 = 149.
  brix_set_range_header(range, 100, 50);
  EXPECT_STREQ(brx_table_get(range, "Range"), "bytes=100-149");
  brx_table_free(range);
}

TEST(BrixRequestTest, FinishTempFileRenamesOnlyAfterSuccess) {
  kiv_test::ScopedTempDir dir;
  const std::string tmp = dir.File("f.tmp"), final_name = dir.File("f");
  brx_str name = {0, nullptr};
  EXPECT_EQ(brix_temp_file_name(final_name.c_str(), &name),
            static_cast<int>(tmp.size()));
  EXPECT_EQ(Text(&name), tmp);
  brx_str_clear(&name);
  // Only 206 is a success here, so only that round leaves the final file. The call returns 0 in
  // all three rounds and the temporary file is gone each time, either renamed or deleted.
  for (int code : {206, 404, static_cast<int>(BRX_ERR_CONNECTION)}) {
    brix_testing::WriteFile(tmp, "x");
    Status s(brix_status_error(code, "x"));
    EXPECT_EQ(brix_finish_temp_file(s.get(), tmp.c_str(), final_name.c_str()), 0);
    EXPECT_FALSE(brix_testing::Exists(tmp));
    EXPECT_EQ(brix_testing::Exists(final_name), code == 206) << code;
    // Clears the file left by the 206 round; otherwise the 404 round would find it and fail.
    remove(final_name.c_str());
  }
  EXPECT_EQ(brix_finish_temp_file(nullptr, tmp.c_str(), final_name.c_str()), -1);
}

class BrixSendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(brx_http_global_start(), BRX_OK); }
  kiv_test::BrixStandinProcess standin_;
};

TEST_F(BrixSendTest, StatusTextsAndRequestIds) {
  ASSERT_GT(standin_.port(), 0);
  auto options = MakeOptions(standin_.endpoint());
  struct Case {
    const char* endpoint;
    const char* key;
    int code;
    const char* error_code;
    const char* request_id;  // null: any
  };
  // Kept in a named string because the table stores only its c_str() pointer. The call is expected
  // to end as a ClientError for this length.
  const std::string long_key(5000, 'k');
  const Case kCases[] = {
      {nullptr, "present", 404, "NoSuchKey", "req-"},
      {nullptr, "fault/5xx", 503, "ServiceUnavailable", "req-"},
      {nullptr, "fault/img-request-id", 200, "", "img-7"},
      {"localhost:1", "k", BRX_ERR_CONNECT, "HttpIoError", ""},
      {nullptr, long_key.c_str(), BRX_ERR_BAD_ARGUMENT, "ClientError", ""},
  };
  for (const Case& c : kCases) {
    auto o = MakeOptions(c.endpoint ? c.endpoint : standin_.endpoint());
    brx_table* headers = brx_table_create(1);
    brx_http_request* req = nullptr;
    brx_http_response* resp = nullptr;
    ASSERT_EQ(brix_init_object_request(o.get(), "b", c.key, BRX_HTTP_GET, &req,
                                       nullptr, headers, nullptr, 0, &resp),
              BRX_OK);
    Status s(brix_process_request(o.get(), req, resp));
    EXPECT_EQ(s->code, c.code) << c.key;
    EXPECT_EQ(Text(s->error_code), c.error_code) << c.key;
    // Only the leading characters are compared, so "req-" accepts any id that starts with it, and
    // an empty expectation accepts every id.
    EXPECT_EQ(Text(s->req_id).compare(0, strlen(c.request_id), c.request_id), 0)
        << Text(s->req_id);
    brx_http_request_free(req);
    brx_http_response_free(resp);
    brx_table_free(headers);
  }
}

}  // namespace brix_request_test
