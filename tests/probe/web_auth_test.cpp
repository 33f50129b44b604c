// The web address's password: HTTP Basic against bcrypt hashes (the
// system's crypt), every failure alike; and its settings file, read whole
// or refused with one line naming what is wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>
#include <fstream>
#include <string>

#include "basic_auth.h"
#include "web_config.h"

namespace {

using probe::BasicAuth;

// bcrypt of "s3cret" (cost 4), "other" (cost 5, $2y$) and "a:b" (a colon
// belongs to the password).
const std::string kAlice =
    "$2b$04$abcdefghijklmnopqrstuuLZYjhNQAOdpbzt4WxWlUHjv1wsyH5DG";
const std::string kBob =
    "$2y$05$0123456789abcdefghijkuVN1RizVxOFVYrzP.29FOPJJZVnM1BE2";
const std::string kCarol =
    "$2b$04$zyxwvutsrqponmlkjihgfey4iRqk33V3CTzePe6T7ST7pyW4LudY6";

struct AuthCase {
  const char* name;
  const char* header;  // null: none sent
  bool allowed;
};

class WebAuth : public ::testing::TestWithParam<AuthCase> {};

BasicAuth& Users() {
  static BasicAuth auth({{"alice", kAlice}, {"bob", kBob}, {"carol", kCarol}});
  return auth;
}

TEST_P(WebAuth, AllowsTheRightPasswordAlone) {
  const AuthCase& c = GetParam();
  EXPECT_EQ(Users().Allows(c.header), c.allowed);
  // Asked again (a success is remembered): the same answer.
  EXPECT_EQ(Users().Allows(c.header), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    All, WebAuth,
    ::testing::Values(
        AuthCase{"alice", "Basic YWxpY2U6czNjcmV0", true},  // alice:s3cret
        AuthCase{"bob", "Basic Ym9iOm90aGVy", true},        // bob:other
        AuthCase{"none", nullptr, false},
        AuthCase{"wrong_password", "Basic YWxpY2U6d3Jvbmc=", false},
        AuthCase{"carol_colon", "Basic Y2Fyb2w6YTpi", true},  // carol:a:b
        AuthCase{"carol_wrong", "Basic Y2Fyb2w6czNjcmV0", false},
        AuthCase{"unknown_user", "Basic ZGF2ZTpzM2NyZXQ=", false},
        // bob with alice's password; alice with bob's.
        AuthCase{"crossed", "Basic Ym9iOnMzY3JldA==", false},
        AuthCase{"no_colon", "Basic YWxpY2U=", false},
        AuthCase{"bad_base64", "Basic YWxpY2U6czNjcmV0!", false},
        AuthCase{"unpadded", "Basic YWxpY2U6czNjcmV", false},
        AuthCase{"lower_scheme", "basic YWxpY2U6czNjcmV0", true},  // RFC 7617
        AuthCase{"bearer", "Bearer YWxpY2U6czNjcmV0", false},
        AuthCase{"empty", "", false}),
    [](const auto& info) { return info.param.name; });

// With users of different costs, a wrong password for a cheaper user is
// held back as long as the dearest bcrypt (an unknown user's decoy) takes;
// nothing else is.
TEST(WebAuthTiming, ACheaperUsersFailureIsHeldToTheDearestCost) {
  // bcrypt of "dear", cost 8: sixteen times alice's cost 4.
  const std::string kDear =
      "$2b$08$rOoYb8XPZW0dXXLMzTv0Mu.U8bVj2z0vDX8NJgqkVLq3PoGKWPwd6";
  std::vector<std::chrono::nanoseconds> waits;
  const BasicAuth mixed({{"alice", kAlice}, {"dave", kDear}},
                        [&](std::chrono::nanoseconds d) { waits.push_back(d); });
  const struct {
    const char* what;
    const char* header;
    bool allowed;
    bool held;
  } cases[] = {
      {"alice, wrong", "Basic YWxpY2U6d3Jvbmc=", false, true},
      {"dave, wrong", "Basic ZGF2ZTp3cm9uZw==", false, false},  // dave:wrong
      {"unknown user", "Basic ZWxsYTpkZWFy", false, false},     // ella:dear
      {"alice, right", "Basic YWxpY2U6czNjcmV0", true, false},
      {"dave, right", "Basic ZGF2ZTpkZWFy", true, false},  // dave:dear
  };
  for (const auto& c : cases) {
    waits.clear();
    EXPECT_EQ(mixed.Allows(c.header), c.allowed) << c.what;
    ASSERT_EQ(waits.size(), c.held ? 1u : 0u) << c.what;
    if (c.held) {
      EXPECT_GT(waits[0].count(), 0) << c.what;
    }
  }

  // One cost for all: nothing is held back.
  waits.clear();
  const BasicAuth even({{"alice", kAlice}, {"carol", kCarol}},
                       [&](std::chrono::nanoseconds d) { waits.push_back(d); });
  EXPECT_FALSE(even.Allows("Basic YWxpY2U6d3Jvbmc="));
  EXPECT_FALSE(even.Allows("Basic ZWxsYTpkZWFy"));
  EXPECT_TRUE(waits.empty());
}

TEST(WebAuthOpen, WithoutUsersEveryRequestPasses) {
  const BasicAuth open({});
  EXPECT_FALSE(open.required());
  EXPECT_TRUE(open.Allows(nullptr));
}

TEST(BcryptHash, OnlyWhatCryptTakesAsBcrypt) {
  const struct {
    std::string hash;
    bool ok;
  } cases[] = {
      {kAlice, true},
      {kBob, true},
      {"$2a$04$abcdefghijklmnopqrstuuLZYjhNQAOdpbzt4WxWlUHjv1wsyH5DG", true},
      {"$2x$04$abcdefghijklmnopqrstuuLZYjhNQAOdpbzt4WxWlUHjv1wsyH5DG", false},
      {"$2b$03$abcdefghijklmnopqrstuuLZYjhNQAOdpbzt4WxWlUHjv1wsyH5DG", false},
      {"$2b$32$abcdefghijklmnopqrstuuLZYjhNQAOdpbzt4WxWlUHjv1wsyH5DG", false},
      {"$2b$04$abcdefghijklmnopqrstuuLZYjhNQAOdpbzt4WxWlUHjv1wsyH5D", false},
      {"$2b$04$abcdefghijklmnopqrstu!LZYjhNQAOdpbzt4WxWlUHjv1wsyH5DG", false},
      {"$6$salt$hash", false},
      {"s3cret", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probe::IsBcryptHash(c.hash), c.ok) << c.hash;
  }
}

struct ConfigCase {
  const char* name;
  std::string text;
  std::string error;  // after "PATH: "; empty: read whole
};

class WebConfigFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(WebConfigFile, ReadWholeOrRefusedWithOneLine) {
  const ConfigCase& c = GetParam();
  const std::string path = ::testing::TempDir() + "web-" + c.name + ".yml";
  std::ofstream(path) << c.text;
  probe::WebConfig config;
  const std::string why = probe::ReadWebConfig(path, config);
  std::remove(path.c_str());
  if (c.error.empty()) {
    EXPECT_EQ(why, "");
    return;
  }
  EXPECT_EQ(why.rfind(path + ": ", 0), 0u) << why;
  EXPECT_NE(why.find(c.error), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << "one line: " << why;
}

INSTANTIATE_TEST_SUITE_P(
    All, WebConfigFile,
    ::testing::Values(
        ConfigCase{"users", "basic_auth_users:\n  alice: " + kAlice +
                                "\n  bob: '" + kBob + "'\n",
                   ""},
        ConfigCase{"empty", "", ""},
        ConfigCase{"not_yaml", "basic_auth_users: [alice\n", "not YAML"},
        ConfigCase{"not_a_map", "- alice\n", "not a map of settings"},
        ConfigCase{"unknown_key", "basic_auth_user:\n  alice: " + kAlice + "\n",
                   "unknown key \"basic_auth_user\""},
        ConfigCase{"plain_password", "basic_auth_users:\n  alice: s3cret\n",
                   "\"alice\": not a bcrypt hash"},
        ConfigCase{"users_a_list", "basic_auth_users:\n  - alice\n",
                   "basic_auth_users: not a map"},
        ConfigCase{"colon_in_name",
                   "basic_auth_users:\n  \"a:b\": " + kAlice + "\n",
                   "\"a:b\": not a user name"},
        ConfigCase{"tls",
                   "tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n"
                   "  client_auth_type: RequireAndVerifyClientCert\n"
                   "  client_ca_file: ca.crt\n  min_version: TLS13\n"
                   "  cipher_suites: [TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256]\n"
                   "  curve_preferences: [X25519, CurveP256]\n"
                   "  prefer_server_cipher_suites: false\n",
                   ""},
        ConfigCase{"tls_empty", "tls_server_config:\n", ""},
        ConfigCase{"tls_no_key", "tls_server_config:\n  cert_file: a.crt\n",
                   "tls_server_config: key_file: missing"},
        ConfigCase{"tls_no_cert", "tls_server_config:\n  key_file: a.key\n",
                   "tls_server_config: cert_file: missing"},
        ConfigCase{"tls_unknown_key",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  certfile: c\n",
                   "tls_server_config: unknown key \"certfile\""},
        ConfigCase{"tls_inline_cert",
                   "tls_server_config:\n  cert: \"-----BEGIN\"\n",
                   "tls_server_config: cert: not supported"},
        ConfigCase{"tls_client_auth",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  client_auth_type: RequireAndVerify\n",
                   "client_auth_type: \"RequireAndVerify\": not NoClientCert"},
        ConfigCase{"tls_version",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  min_version: TLS1.2\n",
                   "min_version: \"TLS1.2\": not TLS10"},
        ConfigCase{"tls_versions_crossed",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  min_version: TLS13\n  max_version: TLS12\n",
                   "min_version: above max_version"},
        ConfigCase{"tls_verify_without_ca",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  client_auth_type: VerifyClientCertIfGiven\n",
                   "client_ca_file: missing"},
        ConfigCase{"tls_ca_not_verified",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  client_auth_type: RequestClientCert\n  client_ca_file: c\n",
                   "client_ca_file: given, but client_auth_type does not verify"},
        ConfigCase{"tls_prefer_not_bool",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  prefer_server_cipher_suites: sometimes\n",
                   "prefer_server_cipher_suites: not true or false"},
        ConfigCase{"tls_suites_not_list",
                   "tls_server_config:\n  cert_file: a\n  key_file: b\n"
                   "  cipher_suites: TLS_AES_128_GCM_SHA256\n",
                   "cipher_suites: not a list"}),
    [](const auto& info) { return info.param.name; });

// The files a TLS setting names are found beside the settings file, as the
// exporters find them; a CA alone means verifying client certificates.
TEST(WebConfigTls, PathsFromTheFilesDirectoryAndCaMeansVerify) {
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "web-tls-paths.yml";
  std::ofstream(path) << "tls_server_config:\n  cert_file: certs/a.crt\n"
                         "  key_file: /etc/ssl/private/a.key\n"
                         "  client_ca_file: ca.crt\n";
  probe::WebConfig config;
  const std::string why = probe::ReadWebConfig(path, config);
  std::remove(path.c_str());
  ASSERT_EQ(why, "");
  ASSERT_TRUE(config.tls.has_value());
  EXPECT_EQ(config.tls->certFile, dir + "certs/a.crt");
  EXPECT_EQ(config.tls->keyFile, "/etc/ssl/private/a.key");
  EXPECT_EQ(config.tls->clientCaFile, dir + "ca.crt");
  EXPECT_EQ(config.tls->clientAuth, probe::ClientAuth::RequireAndVerify);
  EXPECT_EQ(config.tls->minVersion, 2);  // TLS 1.2 unless said
  EXPECT_TRUE(config.users.empty());
}

TEST(WebConfigFileMissing, SaysItCannotOpenIt) {
  probe::WebConfig config;
  EXPECT_EQ(probe::ReadWebConfig("/nonexistent/web.yml", config),
            "/nonexistent/web.yml: cannot open it");
}

}  // namespace
