/*
 * Checks generated keys, self-signed certificates and their PEM, DER, fingerprint and statistics
 * forms. The parameterized tests write each certificate to a temporary directory and run the
 * openssl command-line tool on it, so the expected values come from outside the code under test.
 * Small helpers run the tool, pick a field from its output and turn its dates into epoch seconds.
 * The remaining tests need no tool: they cover parameter validation, refused generation, lifetime
 * limits, shared references, digest buffer sizes and the parsing of ASN.1 times.
 */
#include "webrtc/rtc_base/sslidentity.h"

#include <time.h>

#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/opensslidentity.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace rtc {
namespace {

// What `openssl x509 <args>` prints about |pem|.
std::string OpensslX509(const std::string& pem,
                        const std::vector<std::string>& args) {
  // The directory object lives until the function returns, so the certificate file exists for as
  // long as the tool needs it.
  kiv_test::ScopedTempDir dir("kiv_cert_");
  std::vector<std::string> argv = {"openssl", "x509", "-in",
                                   dir.Write("cert.pem", pem)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  // A failed run returns its output as ordinary text, so the caller's comparison fails and shows
  // the tool's message instead of an empty string.
  if (kiv_test::RunCommand(argv, &output) != 0)
    return "openssl failed: " + output;
  return output;
}

// The value after "<key>=" in a line of |text|.
std::string Field(const std::string& text, const std::string& key) {
  // The key may match in the middle of a line: "Fingerprint" finds the value in a line such as
  // "sha256 Fingerprint=AB:CD", whatever digest name precedes it. The first match wins.
  size_t pos = text.find(key + "=");
  if (pos == std::string::npos)
    return "";
  pos += key.size() + 1;
  // Without a final newline, find gives npos and the length becomes larger than the rest of the
  // text, which substr cuts to what is there.
  return text.substr(pos, text.find('\n', pos) - pos);
}

// Seconds since the epoch of openssl's "2026-12-16 03:46:28Z".
int64_t ParseIsoTime(const std::string& text) {
  // Zeroed because strptime sets just the fields its format names; the others would otherwise be
  // indeterminate when timegm reads the struct.
  struct tm tm = {};
  // The trailing "Z" is left unparsed, as strptime accepts leftover text. An empty or malformed
  // field gives -1, which then fails the range checks of the caller.
  if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm))
    return -1;
  // timegm reads the fields as UTC; mktime would shift the result by the time zone of the machine
  // that runs the test.
  return timegm(&tm);
}

// Pins both bounds of the RSA modulus from each side: 2048 and 8192 pass, 2047 and 8193 do not. An
// exponent equal to the modulus size, 2048 for 2048, is still refused. The casts make enum values
// that validation has to reject. The last three checks pin the defaults chosen when just a key
// type is given.
TEST(KeyParamsTest, Validity) {
  struct Case {
    KeyParams params;
    bool valid;
  } const kCases[] = {
      {KeyParams(KT_RSA), true},
      {KeyParams(KT_ECDSA), true},
      {KeyParams(), true},
      {KeyParams::RSA(2048, 65537), true},
      {KeyParams::RSA(8192, 65537), true},
      {KeyParams::RSA(2047, 65537), false},  // Too small to be safe.
      {KeyParams::RSA(512, 65537), false},
      {KeyParams::RSA(8193, 65537), false},
      {KeyParams::RSA(2048, 3), false},  // The exponent must exceed the size.
      {KeyParams::RSA(2048, 2048), false},
      {KeyParams::ECDSA(static_cast<ECCurve>(1)), false},
      {KeyParams(static_cast<KeyType>(2)), false},
  };
  // The index goes into the failure message because the table rows carry no name of their own.
  for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
    EXPECT_EQ(kCases[i].valid, kCases[i].params.IsValid()) << "case " << i;
  EXPECT_EQ(2048u, KeyParams(KT_RSA).rsa_params().mod_size);
  EXPECT_EQ(65537u, KeyParams(KT_RSA).rsa_params().pub_exp);
  EXPECT_EQ(EC_NIST_P256, KeyParams(KT_ECDSA).ec_curve());
}

// Bad parameters must give null rather than a crash or a fallback key, and the log must say why.
// The captured log tells the curve refusal from the key type refusal, which look alike to a caller
// that gets null for both.
TEST(KeyPairTest, RefusesUnknownCurvesAndTypes) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(nullptr,
            OpenSSLKeyPair::Generate(KeyParams::ECDSA(static_cast<ECCurve>(1))));
  EXPECT_TRUE(log.Contains("ECDSA key requested for unknown curve"));
  EXPECT_EQ(nullptr,
            OpenSSLKeyPair::Generate(KeyParams(static_cast<KeyType>(2))));
  EXPECT_TRUE(log.Contains("Key type requested not understood"));
  // The same bad curve one level up: the failed key generation has to reach the caller of
  // SSLIdentity::Generate as null, with a log line of its own.
  EXPECT_EQ(nullptr, SSLIdentity::Generate("x", KeyParams::ECDSA(
                                                     static_cast<ECCurve>(1))));
  EXPECT_TRUE(log.Contains("Identity generation failed"));
}

// One generated identity of each key type, read back by the openssl tool.
class GeneratedIdentityTest : public testing::TestWithParam<KeyType> {};

TEST_P(GeneratedIdentityTest, OpensslReadsWhatTheCertificateSays) {
  const int64_t lifetime = 7 * 24 * 3600;
  // The clock is read on both sides of the generation because RSA key generation can take seconds.
  // The exact moment used for the validity period is unknown but lies between the two readings.
  const int64_t before = time(nullptr);
  std::unique_ptr<SSLIdentity> identity = SSLIdentity::GenerateWithExpiration(
      "kiv.example", KeyParams(GetParam()), lifetime);
  const int64_t after = time(nullptr);
  // Fatal on purpose, since the following lines dereference the identity.
  ASSERT_TRUE(identity);
  const std::string pem = identity->certificate().ToPEMString();

  std::string text = OpensslX509(pem, {"-noout", "-text"});
  EXPECT_NE(std::string::npos, text.find("Version: 3 (0x2)")) << text;
  // Subject and issuer carry the same name because the certificate is self-signed.
  EXPECT_NE(std::string::npos, text.find("Subject: CN = kiv.example")) << text;
  EXPECT_NE(std::string::npos, text.find("Issuer: CN = kiv.example")) << text;
  // Version 3 permits extensions, but none are expected here, so adding one to the generator
  // breaks this check.
  EXPECT_EQ(std::string::npos, text.find("X509v3 extensions")) << text;
  if (GetParam() == KT_RSA) {
    EXPECT_NE(std::string::npos,
              text.find("Signature Algorithm: sha256WithRSAEncryption"));
    EXPECT_NE(std::string::npos, text.find("Public-Key: (2048 bit)"));
    EXPECT_NE(std::string::npos, text.find("Exponent: 65537 (0x10001)"));
  } else {
    EXPECT_NE(std::string::npos, text.find("Signature Algorithm: ecdsa-with-SHA256"));
    EXPECT_NE(std::string::npos, text.find("ASN1 OID: prime256v1"));
  }

  // The ISO date option gives the dates the layout that ParseIsoTime expects; the tool's default
  // layout starts with a month name and would parse as -1.
  std::string fields = OpensslX509(
      pem, {"-noout", "-serial", "-startdate", "-enddate", "-dateopt", "iso_8601"});
  // 64 random bits with the top one set: 16 hex digits, the first 8 or more.
  std::string serial = Field(fields, "serial");
  // Has to be fatal: on an empty serial the stoul call below would throw instead of reporting a
  // failed check.
  ASSERT_EQ(16u, serial.size()) << fields;
  EXPECT_GE(std::stoul(serial.substr(0, 1), nullptr, 16), 8u) << serial;
  int64_t not_before = ParseIsoTime(Field(fields, "notBefore"));
  int64_t not_after = ParseIsoTime(Field(fields, "notAfter"));
  // The validity starts one day (86400 s) before the generation, so a peer whose clock runs
  // somewhat behind still accepts the certificate. The end is counted from the generation itself,
  // so the whole span is the lifetime plus one day: 7 days requested give 8 days between the two
  // dates.
  EXPECT_GE(not_before, before - 86400);
  EXPECT_LE(not_before, after - 86400);
  EXPECT_GE(not_after, before + lifetime);
  EXPECT_LE(not_after, after + lifetime);
  // Ties the library's own reading of the expiry to the tool's, to the second.
  EXPECT_EQ(not_after, identity->certificate().CertificateExpirationTime());

  std::string algorithm;
  ASSERT_TRUE(identity->certificate().GetSignatureDigestAlgorithm(&algorithm));
  EXPECT_EQ("sha-256", algorithm);
}

// Compares the complete colon-separated hex text, so letter case and separators must agree with
// the tool as well as the digest bytes.
TEST_P(GeneratedIdentityTest, FingerprintsMatchOpenssl) {
  std::unique_ptr<SSLIdentity> identity =
      SSLIdentity::Generate("fp", KeyParams(GetParam()));
  ASSERT_TRUE(identity);
  const std::string pem = identity->certificate().ToPEMString();
  struct Case {
    const char* name;
    const char* openssl_name;
  } const kCases[] = {{"sha-1", "-sha1"}, {"sha-256", "-sha256"},
                      {"sha-512", "-sha512"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SSLFingerprint> fingerprint =
        SSLFingerprint::Create(c.name, identity.get());
    ASSERT_TRUE(fingerprint);
    std::string output = OpensslX509(pem, {"-noout", "-fingerprint", c.openssl_name});
    EXPECT_EQ(Field(output, "Fingerprint"), fingerprint->GetRfc4572Fingerprint());
  }
}

// Uses files rather than text output because DER is binary, and compares whole files, so even PEM
// line breaks have to match the tool's. The key checks derive the public key twice, once from the
// private key and once from the certificate; both must equal PublicKeyToPEMString, which proves
// that key and certificate belong together.
TEST_P(GeneratedIdentityTest, PemAndDerRoundTripThroughOpenssl) {
  std::unique_ptr<SSLIdentity> identity =
      SSLIdentity::Generate("", KeyParams(GetParam()));
  ASSERT_TRUE(identity);
  const SSLCertificate& certificate = identity->certificate();
  const std::string pem = certificate.ToPEMString();
  kiv_test::ScopedTempDir dir("kiv_cert_");
  const std::string cert_file = dir.Write("cert.pem", pem);

  // DER: ours equals the tool's conversion of our PEM, and back again.
  Buffer der;
  certificate.ToDER(&der);
  ASSERT_EQ(0, kiv_test::RunCommand({"openssl", "x509", "-in", cert_file,
                                     "-outform", "DER", "-out",
                                     dir.File("cert.der")}));
  // The string is built with an explicit size because DER can contain zero bytes, at which a plain
  // C string would end.
  EXPECT_EQ(dir.Read("cert.der"),
            std::string(der.data<char>(), der.size()));
  ASSERT_EQ(0, kiv_test::RunCommand({"openssl", "x509", "-inform", "DER", "-in",
                                     dir.File("cert.der"), "-out",
                                     dir.File("again.pem")}));
  EXPECT_EQ(pem, dir.Read("again.pem"));

  // The private key is a usable unencrypted key of this certificate.
  const std::string key_file =
      dir.Write("key.pem", identity->PrivateKeyToPEMString());
  std::string output;
  ASSERT_EQ(0, kiv_test::RunCommand({"openssl", "pkey", "-in", key_file,
                                     "-pubout", "-out", dir.File("pub.pem")},
                                    &output))
      << output;
  EXPECT_EQ(identity->PublicKeyToPEMString(), dir.Read("pub.pem"));
  ASSERT_EQ(0, kiv_test::RunCommand({"openssl", "x509", "-in", cert_file,
                                     "-noout", "-pubkey", "-out",
                                     dir.File("cert_pub.pem")}));
  EXPECT_EQ(identity->PublicKeyToPEMString(), dir.Read("cert_pub.pem"));

  // An empty common name becomes a random 8-character one, as issuer too.
  std::string subject = Field(OpensslX509(pem, {"-noout", "-subject"}), "subject");
  std::string issuer = Field(OpensslX509(pem, {"-noout", "-issuer"}), "issuer");
  ASSERT_EQ(0u, subject.find("CN = ")) << subject;
  // Skips the five characters of "CN = ", which the assertion above has found at the start.
  std::string name = subject.substr(5);
  // Eight characters plus two quotes make ten; taking 8 from index 1 drops both quotes. An
  // unquoted name has 8 characters and passes through unchanged.
  if (name.size() == 10 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, 8);  // Quoted for a '+' in it.
  EXPECT_EQ(8u, name.size()) << subject;
  EXPECT_EQ(subject, issuer);

  // Statistics carry the same fingerprint and DER.
  std::unique_ptr<SSLCertificateStats> stats = certificate.GetStats();
  ASSERT_TRUE(stats);
  EXPECT_EQ("sha-256", stats->fingerprint_algorithm);
  EXPECT_EQ(SSLFingerprint::Create("sha-256", &certificate)->GetRfc4572Fingerprint(),
            stats->fingerprint);
  std::string der_base64;
  // Encodes the DER already proven equal to the tool's, so the statistics are checked against a
  // verified value.
  Base64::EncodeFromArray(der.data(), der.size(), &der_base64);
  EXPECT_EQ(der_base64, stats->base64_certificate);
  EXPECT_EQ(nullptr, stats->issuer);
}

// Runs each of the three parameterized tests once per key type, six runs in all.
INSTANTIATE_TEST_SUITE_P(KeyTypes, GeneratedIdentityTest,
                         testing::Values(KT_ECDSA, KT_RSA));

TEST(SSLIdentityTest, LifetimeWindow) {
  // The validity starts 86400 s before now, so a lifetime of -86401 would end one second before it
  // starts. The largest 64-bit lifetime cannot be added to the current time without overflow. Both
  // must give null.
  EXPECT_EQ(nullptr, SSLIdentity::GenerateWithExpiration("x", KeyParams(), -86401));
  EXPECT_EQ(nullptr, SSLIdentity::GenerateWithExpiration(
                         "x", KeyParams(), std::numeric_limits<int64_t>::max()));
  const int64_t before = time(nullptr);
  // Zero is accepted: the certificate expires at the moment of its generation, which lies between
  // the two clock readings.
  std::unique_ptr<SSLIdentity> identity =
      SSLIdentity::GenerateWithExpiration("x", KeyParams(), 0);
  ASSERT_TRUE(identity);
  int64_t expiry = identity->certificate().CertificateExpirationTime();
  EXPECT_GE(expiry, before);
  EXPECT_LE(expiry, time(nullptr));
  // The default lifetime is 30 days.
  identity = SSLIdentity::Generate("x", KeyParams());
  ASSERT_TRUE(identity);
  // The clock reading predates both generations in this test, so the 5 s tolerance has to cover
  // the time they take together.
  EXPECT_NEAR(before + 30 * 86400,
              identity->certificate().CertificateExpirationTime(), 5);
}

// Destroys each original before using its reference, so a reference that merely pointed into the
// original would fail here. The texts are taken beforehand for the comparison, and the last step
// shows that a certificate outlives the identity it came from.
TEST(SSLIdentityTest, ReferencesShareTheCertificateAndKey) {
  std::unique_ptr<SSLIdentity> identity = SSLIdentity::Generate("x", KeyParams());
  ASSERT_TRUE(identity);
  std::unique_ptr<SSLIdentity> copy = identity->GetReference();
  const std::string pem = identity->certificate().ToPEMString();
  const std::string key = identity->PrivateKeyToPEMString();
  identity.reset();
  EXPECT_EQ(pem, copy->certificate().ToPEMString());
  EXPECT_EQ(key, copy->PrivateKeyToPEMString());
  std::unique_ptr<SSLCertificate> certificate = copy->certificate().GetReference();
  copy.reset();
  EXPECT_EQ(pem, certificate->ToPEMString());
}

// A SHA-256 digest takes 32 bytes: a limit of 31 is refused rather than truncated, and exactly 32
// is enough. The limit passed in counts, not the real array size of 64.
TEST(SSLIdentityTest, CertificateDigestNeedsRoomForTheWholeDigest) {
  std::unique_ptr<SSLIdentity> identity = SSLIdentity::Generate("x", KeyParams());
  ASSERT_TRUE(identity);
  unsigned char digest[64];
  size_t length = 0;
  EXPECT_FALSE(identity->certificate().ComputeDigest("sha-256", digest, 31, &length));
  EXPECT_FALSE(identity->certificate().ComputeDigest("sha-3", digest, 64, &length));
  // Both refusals, for lack of room and for the unknown name, must leave the length as it was.
  EXPECT_EQ(0u, length);
  ASSERT_TRUE(identity->certificate().ComputeDigest("sha-256", digest, 32, &length));
  EXPECT_EQ(32u, length);
}

// The short form has a two-digit year, where 49 means 2049 and 50 means 1950; the long form has
// four digits. Valid texts are thus exactly 13 or 15 characters including the "Z". A result of -1
// stands for malformed text and also for a date before 1970. The leap day row works out as 11016
// days * 86400 + 43200 = 951825600.
TEST(ASN1TimeToSecTest, ShortAndLongForms) {
  struct Case {
    const char* text;
    bool long_format;
    int64_t expected;
  } const kCases[] = {
      {"490101000000Z", false, 2493072000},     // 2049
      {"500101000000Z", false, -1},             // 1950, before the epoch
      {"700101000000Z", false, 0},
      {"20250101000000Z", true, 1735689600},
      {"20000229120000Z", true, 951825600},
      {"2501010000Z", false, -1},               // no seconds
      {"250101000000.5Z", false, -1},           // fractional seconds
      {"250101000000", false, -1},              // no 'Z'
      {"2501010000000Z", false, -1},            // one digit too many
      {"2025010100000Z", true, -1},             // one digit too few
      {"25a101000000Z", false, -1},             // not a digit
      {"251301000000Z", false, -1},             // month 13
      {"", false, -1},
      {"Z", true, -1},
  };
  for (const Case& c : kCases) {
    const std::string text = c.text;
    EXPECT_EQ(c.expected,
              ASN1TimeToSec(reinterpret_cast<const unsigned char*>(text.data()),
                            text.size(), c.long_format))
        << text;
  }
}

}  // namespace
}  // namespace rtc
