// HTTP Basic authentication against bcrypt hashes, as Prometheus sends it
// (civetweb's own is Digest, which Prometheus does not speak). The hash is
// checked by the system's crypt library. An unknown user costs a bcrypt of
// the dearest cost among the users', a wrong password for a user of a
// cheaper cost is held as long as that takes, and hashes are compared in
// constant time: the answer's timing tells nothing of which users exist. A request without
// credentials is refused at once. Credentials that passed are remembered
// for a minute (64 at most), so a page's requests and a scraper's do not
// each cost a bcrypt; whatever fails always does. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace probe {

// $2a$, $2b$ or $2y$, a two-digit cost, 53 characters of salt and hash,
// and accepted by the system's crypt.
bool IsBcryptHash(const std::string& hash);

class BasicAuth {
 public:
  using Wait = std::function<void(std::chrono::nanoseconds)>;

  // `users`: name to bcrypt hash. With none, every request passes.
  // `wait` holds a failed answer back (std::this_thread::sleep_for unless
  // given).
  explicit BasicAuth(std::map<std::string, std::string> users,
                     Wait wait = {});

  bool required() const { return !users_.empty(); }
  // True when `authorization` (the header's value, or null) holds a known
  // user and its password.
  bool Allows(const char* authorization) const;

 private:
  std::map<std::string, std::string> users_;
  // What an unknown user's password is checked against: a hash of the
  // dearest cost among the users', so that it takes as long.
  std::string decoy_;
  int dearest_ = 0;
  // How long the decoy took last: what a cheaper failure is held to.
  mutable std::atomic<std::int64_t> decoyNs_{0};
  Wait wait_;
  // Authorization headers that passed, and until when they stand.
  mutable std::mutex lock_;
  mutable std::map<std::string, std::chrono::steady_clock::time_point>
      granted_;
};

}  // namespace probe
