// The web address's certificate and private key, as files on disk that a
// renewal replaces: read at start and read again, between handshakes,
// whenever either file has changed. A pair that cannot be used (a renewal
// half written, a key that does not match) leaves the last good pair
// serving and is told once, as a warning. Thread-safe: each handshake asks
// on its server thread.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace probe {

class TlsCredentials {
 public:
  using Warn = std::function<void(const std::string&)>;

  // `certFile`: PEM, the certificate and then its chain; `keyFile`: PEM,
  // its private key, not encrypted.
  TlsCredentials(std::string certFile, std::string keyFile, Warn warn);
  ~TlsCredentials();
  TlsCredentials(const TlsCredentials&) = delete;
  TlsCredentials& operator=(const TlsCredentials&) = delete;

  // Reads both files: "" or one line of why they cannot serve ("cert_file
  // PATH: cannot read it: …", "key_file PATH: does not match …").
  std::string Load();
  // "" or a line saying the key file can be read by every user.
  std::string KeyWarning() const;

  // Gives `ctx`, or one handshake's `ssl`, the pair as it is on disk now.
  bool Use(SSL_CTX* ctx);
  bool Use(SSL* ssl);

 private:
  struct Pair;
  // Each file's identity and last change: a renewal changes one of them.
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec changed{};
    bool operator==(const Stamp& o) const;
  };
  static Stamp StampOf(const std::string& path);
  std::string Read(std::shared_ptr<const Pair>& out) const;
  std::shared_ptr<const Pair> Current();

  const std::string certFile_;
  const std::string keyFile_;
  const Warn warn_;
  std::mutex lock_;
  std::shared_ptr<const Pair> pair_;
  // The files as last read, good or not.
  Stamp certRead_;
  Stamp keyRead_;
};

}  // namespace probe
