#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"

namespace {

constexpr char kDate[] = "Thu, 01 Jan 1970 00:00:00 GMT";

struct Header {
  const char* name;
  const char* value;
};

std::string StringToSign(int method, const char* resource,
                         const std::vector<Header>& headers,
                         const std::vector<Header>& params, int* result) {
  brx_table* h = brx_table_create(8);
  brx_table* p = brx_table_create(8);
  for (const Header& x : headers) brx_table_add(h, x.name, x.value);
  for (const Header& x : params) brx_table_add(p, x.name, x.value);
  brx_str canon = {0, nullptr};
  brx_str_set(&canon, resource);
  brx_str out = {0, nullptr};
  *result = brix_build_string_to_sign(method, &canon, h, p, &out);
  std::string text = out.data ? out.data : "";
  brx_str_clear(&out);
  brx_str_clear(&canon);
  brx_table_free(p);
  brx_table_free(h);
  return text;
}

TEST(BrixAuth, StringToSignVectors) {
  struct Case {
    int method;
    const char* resource;
    std::vector<Header> headers;
    std::vector<Header> params;
    int result;
    const char* expected;
  };
  const std::string long_value(8200, 'v');
  const std::string long_subresource(1030, 'v');
  const Case kCases[] = {
      {BRX_HTTP_GET, "/b/o", {{"Date", kDate}}, {}, BRX_OK,
       "GET\n\n\nThu, 01 Jan 1970 00:00:00 GMT\n/b/o"},
      {BRX_HTTP_PUT, "/b/o",
       {{"Content-MD5", "md5"}, {"Content-Type", "text/plain"},
        {"Date", kDate}, {"X-Brix-Meta-B", " \tb-value\t "},
        {"x-brix-meta-a", "a-value"}, {"x-other", "ignored"}},
       {}, BRX_OK,
       "PUT\nmd5\ntext/plain\nThu, 01 Jan 1970 00:00:00 GMT\n"
       "x-brix-meta-a:a-value\nx-brix-meta-b:b-value\n/b/o"},
      {BRX_HTTP_PUT, "/b/o", {{"Date", kDate}},
       {{"uploadId", "U1"}, {"max-parts", "5"}, {"partNumber", "3"}}, BRX_OK,
       "PUT\n\n\nThu, 01 Jan 1970 00:00:00 GMT\n/b/o?partNumber=3&uploadId=U1"},
      {BRX_HTTP_POST, "/b/o", {{"Date", kDate}}, {{"uploads", ""}}, BRX_OK,
       "POST\n\n\nThu, 01 Jan 1970 00:00:00 GMT\n/b/o?uploads"},
      {BRX_HTTP_GET, "/b/o", {{"x-brix-date", "D2"}, {"Date", kDate}}, {},
       BRX_OK, "GET\n\n\nD2\nx-brix-date:D2\n/b/o"},
      {BRX_HTTP_GET, "/b/o", {{"x-brix-date", ""}, {"Date", kDate}}, {},
       BRX_ERR_BAD_ARGUMENT, ""},
      {BRX_HTTP_GET, "/b/o", {}, {}, BRX_ERR_BAD_ARGUMENT, ""},
      {BRX_HTTP_GET, "/b/o",
       {{"Date", kDate}, {"x-brix-long", long_value.c_str()}},
       {}, BRX_ERR_BAD_ARGUMENT, ""},
      {BRX_HTTP_GET, "/b/o", {{"Date", kDate}},
       {{"acl", long_subresource.c_str()}}, BRX_ERR_BAD_ARGUMENT, ""},
  };
  for (const Case& c : kCases) {
    int result;
    std::string text =
        StringToSign(c.method, c.resource, c.headers, c.params, &result);
    EXPECT_EQ(result, c.result) << c.expected;
    EXPECT_EQ(text, c.expected);
  }
}

std::string OpensslSignature(const std::string& secret,
                             const std::string& message) {
  kiv_test::ChildProcess hmac(
      {"sh", "-c", "openssl dgst -sha1 -hmac \"$0\" -binary | base64", secret});
  EXPECT_TRUE(hmac.Write(message));
  hmac.CloseStdin();
  std::string out = hmac.ReadAll();
  EXPECT_EQ(hmac.Wait(), 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

brix_request_options* Options(const char* token) {
  brix_request_options* options = brix_request_options_create();
  options->config = brix_config_create();
  brx_str_set(options->config->access_key_id, "AKID-test");
  brx_str_set(options->config->access_key_secret, "secret/with+chars");
  if (token) brx_str_set(options->config->sts_token, token);
  return options;
}

TEST(BrixAuth, AuthorizationEqualsOpensslHmac) {
  brix_request_options* options = Options(nullptr);
  brx_http_request* req = brx_http_request_create();
  req->method = BRX_HTTP_PUT;
  brx_str_set(req->resource, "bucket/dir/object.zip");
  brx_table_add(req->headers, "Content-Type", "application/octet-stream");
  brx_table_add(req->headers, "x-brix-security-token", "tok");
  ASSERT_EQ(brix_sign_request(req, options->config), BRX_OK);
  const char* date = brx_table_get(req->headers, "Date");
  ASSERT_NE(date, nullptr);
  const std::string sign_str = std::string("PUT\n\napplication/octet-stream\n") +
                               date + "\nx-brix-security-token:tok\n" +
                               "/bucket/dir/object.zip";
  const std::string authorization =
      brx_table_get(req->headers, "Authorization");
  const std::string signature =
      OpensslSignature("secret/with+chars", sign_str);
  EXPECT_EQ(signature.size(), 28u);
  EXPECT_EQ(authorization, "BRIX AKID-test:" + signature);

  // A long resource is refused before anything is signed.
  brx_http_request* long_req = brx_http_request_create();
  brx_str_set(long_req->resource, std::string(2047, 'r').c_str());
  EXPECT_EQ(brix_sign_request(long_req, options->config),
            BRX_ERR_BAD_ARGUMENT);
  EXPECT_EQ(brx_table_get(long_req->headers, "Authorization"), nullptr);
  brx_str_set(long_req->resource, std::string(2046, 'r').c_str());
  EXPECT_EQ(brix_sign_request(long_req, options->config), BRX_OK);
  brx_http_request_free(long_req);
  brx_http_request_free(req);
  brix_request_options_free(options);
}

std::multiset<std::string> QueryNames(const std::string& url) {
  std::multiset<std::string> names;
  size_t at = url.find('?');
  while (at != std::string::npos) {
    size_t end = url.find('&', at + 1);
    std::string piece = url.substr(at + 1, end == std::string::npos
                                               ? std::string::npos
                                               : end - at - 1);
    names.insert(piece.substr(0, piece.find('=')));
    at = end;
  }
  return names;
}

TEST(BrixAuth, PresignedUrls) {
  for (const char* token : {static_cast<const char*>(nullptr), "sts-tok"}) {
    brix_request_options* options = Options(token);
    brx_http_request* req = brx_http_request_create();
    brx_str_set(req->host, "bucket.localhost:8080");
    brx_str_set(req->uri, "dir/a b.zip");
    brx_str_set(req->resource, "bucket/dir/a b.zip");
    brx_table_add(req->query_params, "response-content-type", "text/plain");
    brx_str url = {0, nullptr};
    ASSERT_EQ(brix_make_signed_url(options, req, "1700000000", &url), BRX_OK);
    std::multiset<std::string> expected = {"response-content-type",
                                           "BrixAccessKeyId", "Expires",
                                           "Signature"};
    std::string sign_str =
        "GET\n\n\n1700000000\n/bucket/dir/a b.zip?response-content-type="
        "text/plain";
    if (token) {
      expected.insert("security-token");
      sign_str += "&security-token=sts-tok";
    }
    EXPECT_EQ(QueryNames(url.data), expected);
    std::string prefix = "http://bucket.localhost:8080/dir%2Fa%20b.zip?";
    EXPECT_EQ(std::string(url.data).substr(0, prefix.size()), prefix);
    char encoded[3 * 64 + 1];
    brx_url_encode(encoded,
                   OpensslSignature("secret/with+chars", sign_str).c_str(),
                   64);
    EXPECT_NE(std::string(url.data).find(std::string("Signature=") + encoded),
              std::string::npos)
        << url.data;
    brx_str_clear(&url);
    brx_http_request_free(req);
    brix_request_options_free(options);
  }
}

TEST(BrixAuth, LiveChannelUrl) {
  brix_request_options* options = Options(nullptr);
  brx_http_request* req = brx_http_request_create();
  brx_str_set(req->host, "live.localhost");
  brx_str_set(req->uri, "live/ch1");
  brx_str_set(req->resource, "bucket/ch1");
  brx_table* params = brx_table_create(2);
  brx_table_add(params, "b-param", " 2 ");
  brx_str url = {0, nullptr};
  ASSERT_EQ(brix_make_live_channel_url(options, req, "99", "list.m3u8",
                                       params, &url),
            BRX_OK);
  char encoded[3 * 64 + 1];
  brx_url_encode(
      encoded,
      OpensslSignature("secret/with+chars",
                       "99\nb-param:2\nplaylistName:list.m3u8\n/bucket/ch1")
          .c_str(),
      64);
  EXPECT_EQ(std::string(url.data),
            std::string("http://live.localhost/live%2Fch1?b-param=%202%20"
                        "&playlistName=list.m3u8&BrixAccessKeyId=AKID-test"
                        "&Expires=99&Signature=") +
                encoded);
  brx_str_clear(&url);
  brx_table_free(params);
  brx_http_request_free(req);
  brix_request_options_free(options);
}

}  // namespace
