#include "ua/api/log_impl/log_component/brix_c_sdk/brix_object.h"

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace brix_object_test {

using brix_testing::Options;
using brix_testing::Status;
using Request = kiv_test::BrixStandinProcess::Request;

using brix_testing::Text;

class BrixObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(brx_http_global_start(), BRX_OK); }
  void SetUp() override {
    ASSERT_GT(standin_.port(), 0);
    options_ = brix_testing::MakeOptions(standin_.endpoint());
  }
  // The journal's requests, each checked for a signature and the token
  // (or, for pre-signed URLs, for neither header).
  std::vector<Request> Journal() {
    std::vector<Request> requests = standin_.Journal();
    for (const Request& r : requests) {
      EXPECT_NE(r.status, 403) << r.method << " " << r.resource;
    }
    return requests;
  }
  bool StoredEquals(const std::string& resource, const std::string& file) {
    const std::string copy = dir_.File("stored");
    remove(copy.c_str());
    return standin_.Dump(resource, copy) && kiv_test::FilesEqualByCmp(copy, file);
  }

  kiv_test::ScopedTempDir dir_;
  kiv_test::BrixStandinProcess standin_;
  Options options_;
};

TEST_F(BrixObjectTest, FilesOfEverySizeLandByteIdentical) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65537}, size_t{3} << 20}) {
    const std::string file = dir_.File("picture.png");
    brix_testing::WriteFile(file, brix_testing::Pattern(size, size));
    brx_table* answer = brx_table_create(4);
    Status s(brix_put_object_from_file(options_.get(), "b", "dir/picture",
                                       file.c_str(), nullptr, answer));
    ASSERT_EQ(s->code, 200) << size;
    EXPECT_STREQ(brx_table_get(answer, "ETag") ? "set" : "", "set");
    brx_table_free(answer);
    EXPECT_TRUE(StoredEquals("/b/dir/picture", file)) << size;
    std::vector<Request> requests = Journal();
    ASSERT_EQ(requests.size(), 1u);
    const Request& put = requests[0];
    EXPECT_EQ(put.Header("content-type"), "image/png");
    // The empty Expect keeps libcurl from waiting for "100-continue".
    EXPECT_FALSE(put.Has("expect")) << put.Header("expect");
    EXPECT_EQ(put.Header("x-brix-security-token"),
              kiv_test::BrixStandinProcess::kToken);
    EXPECT_EQ(put.Header("authorization").compare(0, 5, "BRIX "), 0);
    EXPECT_EQ(put.body_length, static_cast<long long>(size));
  }
  // A caller's Content-Type stays.
  brx_table* headers = brx_table_create(2);
  brx_table_add(headers, "Content-Type", "text/plain");
  const std::string file = dir_.File("picture.png");
  Status s(brix_put_object_from_file(options_.get(), "b", "k", file.c_str(),
                                     headers, nullptr));
  EXPECT_EQ(s->code, 200);
  EXPECT_EQ(Journal()[0].Header("content-type"), "text/plain");
  brx_table_free(headers);
}

TEST_F(BrixObjectTest, MissingFileSendsNothing) {
  Status s(brix_put_object_from_file(options_.get(), "b", "k",
                                     dir_.File("missing").c_str(), nullptr,
                                     nullptr));
  EXPECT_EQ(s->code, BRX_ERR_FILE_OPEN);
  EXPECT_EQ(Text(s->error_code), "OpenFileFail");
  EXPECT_TRUE(Journal().empty());
}

TEST_F(BrixObjectTest, DownloadToFileKeepsNoPartialFile) {
  const std::string target = dir_.File("out.bin");
  Status missing(brix_get_object_to_file(options_.get(), "b", "absent", nullptr,
                                         nullptr, target.c_str(), nullptr));
  EXPECT_EQ(missing->code, 404);
  EXPECT_EQ(Text(missing->error_code), "NoSuchKey");
  EXPECT_FALSE(brix_testing::Exists(target));
  EXPECT_FALSE(brix_testing::Exists(target + ".tmp"));

  const std::string data = brix_testing::Pattern(200000);
  brx_list body;
  brix_testing::SetBody(&body, data);
  Status put(brix_put_object_from_buffer(options_.get(), "b", "obj", &body,
                                         nullptr, nullptr));
  ASSERT_EQ(put->code, 200);
  EXPECT_TRUE(brx_list_is_empty(&body));
  Status got(brix_get_object_to_file(options_.get(), "b", "obj", nullptr,
                                     nullptr, target.c_str(), nullptr));
  EXPECT_EQ(got->code, 200);
  EXPECT_EQ(brix_testing::ReadFile(target), data);
  EXPECT_FALSE(brix_testing::Exists(target + ".tmp"));
  // A wrong whole-object CRC deletes the download.
  remove(target.c_str());
  ASSERT_TRUE(standin_.Command("fault bad_crc 1"));
  Status bad(brix_get_object_to_file(options_.get(), "b", "obj", nullptr,
                                     nullptr, target.c_str(), nullptr));
  EXPECT_EQ(bad->code, BRX_ERR_CRC_MISMATCH);
  EXPECT_FALSE(brix_testing::Exists(target));
  EXPECT_FALSE(brix_testing::Exists(target + ".tmp"));
}

TEST_F(BrixObjectTest, CrcComparisons) {
  const std::string data = brix_testing::Pattern(5000);
  brx_list body;
  brix_testing::SetBody(&body, data);
  Status put(brix_put_object_from_buffer(options_.get(), "b", "obj", &body,
                                         nullptr, nullptr));
  ASSERT_EQ(put->code, 200);
  ASSERT_TRUE(standin_.Command("fault bad_crc 1"));
  // A wrong CRC on a put is an error though the service said 200.
  brix_testing::SetBody(&body, data);
  Status bad_put(brix_put_object_from_buffer(options_.get(), "b", "obj2", &body,
                                             nullptr, nullptr));
  EXPECT_EQ(bad_put->code, BRX_ERR_CRC_MISMATCH);
  EXPECT_EQ(Text(bad_put->error_code), "InconsistentError");
  struct Case {
    const char* range;  // null: whole object
    int code;
    size_t length;
  };
  for (const Case& c : {Case{nullptr, BRX_ERR_CRC_MISMATCH, 5000},
                        Case{"bytes=10-19", 206, 10}}) {
    brx_table* headers = brx_table_create(1);
    if (c.range) brx_table_add(headers, "Range", c.range);
    brx_list out;
    brx_list_init(&out);
    Status got(brix_get_object_to_buffer(options_.get(), "b", "obj", headers,
                                         nullptr, &out, nullptr));
    EXPECT_EQ(got->code, c.code);
    EXPECT_EQ(brix_testing::Joined(&out), data.substr(c.range ? 10 : 0, c.length));
    brx_buf_list_free(&out);
    brx_table_free(headers);
  }
  // With CRC checking off the same answer passes.
  options_->ctl->options->enable_crc = 0;
  brix_testing::SetBody(&body, data);
  Status unchecked(brix_put_object_from_buffer(options_.get(), "b", "obj3",
                                               &body, nullptr, nullptr));
  EXPECT_EQ(unchecked->code, 200);
}

TEST_F(BrixObjectTest, CopyEscapesTheSourceKey) {
  brx_list body;
  brix_testing::SetBody(&body, "copied bytes");
  Status put(brix_put_object_from_buffer(options_.get(), "src", "a b", &body,
                                         nullptr, nullptr));
  ASSERT_EQ(put->code, 200);
  Status copy(brix_copy_object(options_.get(), "src", "a b", "dst", "c.txt",
                               nullptr, nullptr));
  EXPECT_EQ(copy->code, 200);
  std::vector<Request> requests = Journal();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("x-brix-copy-source"), "/src/a%20b");
  EXPECT_EQ(requests[1].Header("content-type"), "text/plain");
  brix_testing::WriteFile(dir_.File("expected"), "copied bytes");
  EXPECT_TRUE(StoredEquals("/dst/c.txt", dir_.File("expected")));

  Status too_long(brix_copy_object(options_.get(), "src",
                                   std::string(1025, 'k').c_str(), "dst", "c",
                                   nullptr, nullptr));
  EXPECT_EQ(too_long->code, BRX_ERR_BAD_ARGUMENT);
  EXPECT_EQ(Text(too_long->error_code), "UrlEncodeFail");
  EXPECT_TRUE(Journal().empty());
}

TEST_F(BrixObjectTest, AppendSendsItsPosition) {
  const std::string first = brix_testing::Pattern(1000, 1);
  const std::string second = brix_testing::Pattern(777, 2);
  brx_list body;
  brix_testing::SetBody(&body, first);
  Status a(brix_append_object_from_buffer(options_.get(), "b", "log", 0, &body,
                                          nullptr, nullptr));
  EXPECT_EQ(a->code, 200);
  // The full form continues the CRC of what is already there.
  brix_testing::SetBody(&body, second);
  Status b(brix_do_append_object_from_buffer(
      options_.get(), "b", "log", 1000, brx_crc64(0, first.data(), first.size()),
      &body, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(b->code, 200);
  brix_testing::SetBody(&body, second);
  Status wrong(brix_append_object_from_buffer(options_.get(), "b", "log", 5,
                                              &body, nullptr, nullptr));
  EXPECT_EQ(wrong->code, 409);
  EXPECT_EQ(Text(wrong->error_code), "PositionNotEqualToLength");
  std::vector<Request> requests = Journal();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_TRUE(requests[0].HasParam("append"));
  EXPECT_EQ(requests[0].Param("position"), "0");
  EXPECT_EQ(requests[1].Param("position"), "1000");
  brix_testing::WriteFile(dir_.File("expected"), first + second);
  EXPECT_TRUE(StoredEquals("/b/log", dir_.File("expected")));
}

TEST_F(BrixObjectTest, HeadSymlinkAndDelete) {
  brx_list body;
  brix_testing::SetBody(&body, "12345");
  Status put(brix_put_object_from_buffer(options_.get(), "b", "target", &body,
                                         nullptr, nullptr));
  ASSERT_EQ(put->code, 200);
  brx_table* answer = brx_table_create(8);
  Status head(brix_head_object(options_.get(), "b", "target", nullptr, answer));
  EXPECT_EQ(head->code, 200);
  EXPECT_STREQ(brx_table_get(answer, "Content-Length"), "5");
  EXPECT_NE(brx_table_get(answer, "ETag"), nullptr);
  EXPECT_NE(brx_table_get(answer, "Last-Modified"), nullptr);
  Status link(brix_put_symlink(options_.get(), "b", "link", "target", nullptr));
  EXPECT_EQ(link->code, 200);
  brx_table_clear(answer);
  Status read_link(brix_get_symlink(options_.get(), "b", "link", answer));
  EXPECT_EQ(read_link->code, 200);
  EXPECT_STREQ(brx_table_get(answer, "x-brix-symlink-target"), "target");
  Status restore(brix_restore_object(options_.get(), "b", "target", nullptr,
                                     nullptr));
  EXPECT_EQ(restore->code, 200);
  Status del(brix_delete_object(options_.get(), "b", "target", nullptr));
  EXPECT_EQ(del->code, 204);
  Status gone(brix_head_object(options_.get(), "b", "target", nullptr, nullptr));
  EXPECT_EQ(gone->code, 404);
  std::vector<Request> requests = Journal();
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_TRUE(requests[2].HasParam("symlink"));
  EXPECT_EQ(requests[2].Header("x-brix-symlink-target"), "target");
  EXPECT_TRUE(requests[4].HasParam("restore"));
  brx_table_free(answer);
}

TEST_F(BrixObjectTest, PresignedUrlsPassTheStandinsCheck) {
  const std::string data = brix_testing::Pattern(3000);
  brx_list body;
  brix_testing::SetBody(&body, data);
  Status put(brix_put_object_from_buffer(options_.get(), "b", "shared", &body,
                                         nullptr, nullptr));
  ASSERT_EQ(put->code, 200);
  Journal();
  const int64_t expires = time(nullptr) + 600;
  brx_http_request* req = brx_http_request_create();
  req->method = BRX_HTTP_GET;
  char* url = brix_gen_signed_url(options_.get(), "b", "shared", expires, req);
  brx_http_request_free(req);
  ASSERT_NE(url, nullptr);
  EXPECT_NE(std::string(url).find("security-token="), std::string::npos);
  brx_list out;
  brx_list_init(&out);
  Status got(brix_get_object_to_buffer_by_url(options_.get(), url, nullptr,
                                              nullptr, &out, nullptr));
  EXPECT_EQ(got->code, 200);
  EXPECT_EQ(brix_testing::Joined(&out), data);
  brx_buf_list_free(&out);
  const std::string target = dir_.File("by-url");
  Status to_file(brix_get_object_to_file_by_url(options_.get(), url, nullptr,
                                                nullptr, target.c_str(), nullptr));
  EXPECT_EQ(to_file->code, 200);
  EXPECT_EQ(brix_testing::ReadFile(target), data);
  // A changed URL fails the check.
  std::string tampered(url);
  tampered.replace(tampered.find("shared"), 6, "shareD");
  Status refused(brix_get_object_to_buffer_by_url(
      options_.get(), tampered.c_str(), nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(refused->code, 403);
  free(url);

  req = brx_http_request_create();
  req->method = BRX_HTTP_PUT;
  url = brix_gen_signed_url(options_.get(), "b", "uploaded", expires, req);
  brx_http_request_free(req);
  ASSERT_NE(url, nullptr);
  const std::string file = dir_.File("upload.bin");
  brix_testing::WriteFile(file, data);
  Status put_url(brix_put_object_from_file_by_url(options_.get(), url,
                                                  file.c_str(), nullptr, nullptr));
  EXPECT_EQ(put_url->code, 200);
  free(url);
  EXPECT_TRUE(StoredEquals("/b/uploaded", file));
  std::vector<Request> requests = standin_.Journal();
  ASSERT_EQ(requests.size(), 4u);
  for (const Request& r : requests) {
    EXPECT_FALSE(r.Has("authorization"));
    EXPECT_FALSE(r.Has("x-brix-security-token"));
    EXPECT_EQ(r.Param("security-token"), kiv_test::BrixStandinProcess::kToken);
  }
  EXPECT_EQ(requests[2].status, 403);
}

}  // namespace brix_object_test
