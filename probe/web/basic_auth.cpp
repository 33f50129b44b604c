#include "basic_auth.h"

#include <crypt.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <thread>

namespace probe {
namespace {

constexpr std::size_t kMostGranted = 64;

// Standard base64 (RFC 4648), padding required; false on anything else.
bool Base64Decode(std::string_view in, std::string& out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (in.size() % 4 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = in[i + k];
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad != 0 || (v[k] = value(c)) < 0) {
        return false;
      }
    }
    const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return true;
}

// The system's bcrypt of `password` with the salt and cost of `hash`.
std::string Crypt(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), hash.c_str(), data.get(),
                             sizeof(crypt_data));
  return out != nullptr && out[0] != '*' ? std::string(out) : std::string();
}

bool SameInConstantTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return d == 0;
}

int CostOf(const std::string& hash) { return std::stoi(hash.substr(4, 2)); }

}  // namespace

bool IsBcryptHash(const std::string& hash) {
  if (hash.size() != 60 || hash[0] != '$' || hash[1] != '2' ||
      (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y') || hash[3] != '$' ||
      hash[6] != '$' || !std::isdigit(static_cast<unsigned char>(hash[4])) ||
      !std::isdigit(static_cast<unsigned char>(hash[5]))) {
    return false;
  }
  const int cost = CostOf(hash);
  if (cost < 4 || cost > 31) return false;
  // The salt and hash in bcrypt's own alphabet, which crypt judges.
  return !Crypt("", hash).empty();
}

BasicAuth::BasicAuth(std::map<std::string, std::string> users, Wait wait)
    : users_(std::move(users)), wait_(std::move(wait)) {
  if (!wait_) {
    wait_ = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
  }
  const auto dearest = std::max_element(
      users_.begin(), users_.end(), [](const auto& a, const auto& b) {
        return CostOf(a.second) < CostOf(b.second);
      });
  if (dearest == users_.end()) return;
  // The decoy is the dearest hash with its salt changed: no password a
  // client sends can be known to match it, and it costs as much.
  decoy_ = dearest->second;
  decoy_[7] = decoy_[7] == 'a' ? 'b' : 'a';
  dearest_ = CostOf(decoy_);
  const bool costsDiffer = std::any_of(
      users_.begin(), users_.end(),
      [this](const auto& u) { return CostOf(u.second) != dearest_; });
  if (costsDiffer) {
    // How long the dearest takes here, before any request needs to know.
    const auto start = std::chrono::steady_clock::now();
    Crypt("", decoy_);
    decoyNs_ = std::chrono::nanoseconds(std::chrono::steady_clock::now() -
                                        start)
                   .count();
  }
}

bool BasicAuth::Allows(const char* authorization) const {
  if (users_.empty()) return true;
  if (authorization == nullptr) return false;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = granted_.find(authorization);
    if (found != granted_.end() && found->second > now) return true;
  }
  std::string user, password;
  bool known = false;
  const std::string* hash = &decoy_;
  // The scheme is case-insensitive (RFC 7617).
  if (strncasecmp(authorization, "Basic ", 6) == 0) {
    std::string decoded;
    if (Base64Decode(authorization + 6, decoded)) {
      const std::size_t colon = decoded.find(':');
      if (colon != std::string::npos) {
        user = decoded.substr(0, colon);
        password = decoded.substr(colon + 1);
        const auto found = users_.find(user);
        if (found != users_.end()) {
          known = true;
          hash = &found->second;
        }
      }
    }
  }
  // Every request costs one bcrypt, whether the user is known or not.
  const auto start = std::chrono::steady_clock::now();
  const std::string computed = Crypt(password, *hash);
  const bool allowed = SameInConstantTime(computed, *hash) && known;
  const auto took = std::chrono::steady_clock::now() - start;
  if (hash == &decoy_) {
    decoyNs_ = std::chrono::nanoseconds(took).count();
  } else if (!allowed && CostOf(*hash) < dearest_) {
    // A known user of a cheaper cost: held as long as an unknown one.
    const auto rest = std::chrono::nanoseconds(decoyNs_.load()) - took;
    if (rest > std::chrono::nanoseconds::zero()) wait_(rest);
  }
  if (allowed) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto i = granted_.begin(); i != granted_.end();) {
      i = i->second <= now ? granted_.erase(i) : std::next(i);
    }
    if (granted_.size() < kMostGranted) {
      granted_[authorization] = now + std::chrono::minutes(1);
    }
  }
  return allowed;
}

}  // namespace probe
