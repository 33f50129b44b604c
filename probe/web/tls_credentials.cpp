#include "tls_credentials.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace probe {

struct TlsCredentials::Pair {
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  EVP_PKEY* key = nullptr;
  ~Pair() {
    X509_free(cert);
    sk_X509_pop_free(chain, X509_free);
    EVP_PKEY_free(key);
  }
};

namespace {

// The whole file, or why not.
std::string Slurp(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot read it: ") + std::strerror(errno);
  out.assign(std::istreambuf_iterator<char>(in), {});
  return {};
}

struct BioDeleter {
  void operator()(BIO* b) const { BIO_free(b); }
};

std::unique_ptr<BIO, BioDeleter> MemoryBio(const std::string& text) {
  return std::unique_ptr<BIO, BioDeleter>(
      BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// No pass phrase is ever asked for: an encrypted key is refused.
int NoPassphrase(char*, int, int, void*) { return 0; }

}  // namespace

bool TlsCredentials::Stamp::operator==(const Stamp& o) const {
  return device == o.device && inode == o.inode && size == o.size &&
         changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

TlsCredentials::TlsCredentials(std::string certFile, std::string keyFile,
                               Warn warn)
    : certFile_(std::move(certFile)),
      keyFile_(std::move(keyFile)),
      warn_(std::move(warn)) {}

TlsCredentials::~TlsCredentials() = default;

TlsCredentials::Stamp TlsCredentials::StampOf(const std::string& path) {
  Stamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.changed = st.st_mtim;
  return s;
}

std::string TlsCredentials::Read(std::shared_ptr<const Pair>& out) const {
  const std::string cert = "cert_file " + certFile_ + ": ";
  const std::string key = "key_file " + keyFile_ + ": ";
  std::string text;
  if (auto why = Slurp(certFile_, text); !why.empty()) return cert + why;
  auto pair = std::make_shared<Pair>();
  auto bio = MemoryBio(text);
  pair->cert = PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr);
  if (pair->cert == nullptr) {
    ERR_clear_error();
    return cert + "no PEM certificate in it";
  }
  pair->chain = sk_X509_new_null();
  while (X509* next = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    sk_X509_push(pair->chain, next);
  }
  ERR_clear_error();  // the end of the file
  if (auto why = Slurp(keyFile_, text); !why.empty()) return key + why;
  bio = MemoryBio(text);
  pair->key = PEM_read_bio_PrivateKey(bio.get(), nullptr, &NoPassphrase,
                                      nullptr);
  OPENSSL_cleanse(text.data(), text.size());
  if (pair->key == nullptr) {
    ERR_clear_error();
    return key + "no PEM private key in it (or one with a pass phrase)";
  }
  if (X509_check_private_key(pair->cert, pair->key) != 1) {
    ERR_clear_error();
    return key + "does not match the certificate of cert_file " + certFile_;
  }
  out = std::move(pair);
  return {};
}

std::string TlsCredentials::Load() {
  std::lock_guard<std::mutex> hold(lock_);
  certRead_ = StampOf(certFile_);
  keyRead_ = StampOf(keyFile_);
  std::shared_ptr<const Pair> pair;
  if (auto why = Read(pair); !why.empty()) return why;
  pair_ = std::move(pair);
  return {};
}

std::string TlsCredentials::KeyWarning() const {
  struct stat st {};
  if (::stat(keyFile_.c_str(), &st) != 0 || (st.st_mode & S_IROTH) == 0) {
    return {};
  }
  std::ostringstream line;
  line << "key_file " << keyFile_ << " can be read by every user of this "
       << "machine (mode " << std::oct << (st.st_mode & 07777)
       << "); chmod o-r it";
  return line.str();
}

std::shared_ptr<const TlsCredentials::Pair> TlsCredentials::Current() {
  std::lock_guard<std::mutex> hold(lock_);
  const Stamp cert = StampOf(certFile_);
  const Stamp key = StampOf(keyFile_);
  if (!(cert == certRead_) || !(key == keyRead_)) {
    certRead_ = cert;
    keyRead_ = key;
    std::shared_ptr<const Pair> pair;
    const std::string why = Read(pair);
    if (why.empty()) {
      pair_ = std::move(pair);
    } else if (warn_) {
      warn_(why + "; still serving the certificate read before");
    }
  }
  return pair_;
}

bool TlsCredentials::Use(SSL_CTX* ctx) {
  const auto pair = Current();
  return pair != nullptr && SSL_CTX_use_certificate(ctx, pair->cert) == 1 &&
         SSL_CTX_use_PrivateKey(ctx, pair->key) == 1 &&
         SSL_CTX_set1_chain(ctx, pair->chain) == 1;
}

bool TlsCredentials::Use(SSL* ssl) {
  const auto pair = Current();
  return pair != nullptr && SSL_use_certificate(ssl, pair->cert) == 1 &&
         SSL_use_PrivateKey(ssl, pair->key) == 1 &&
         SSL_set1_chain(ssl, pair->chain) == 1;
}

}  // namespace probe
