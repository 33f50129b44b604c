// The probe's web address: one HTTP server (civetweb, the server
// prometheus-cpp itself is built on) for the page, its JSON API, the live
// event stream and the Prometheus metrics. Read-only: GET and HEAD, the
// resources of web_routes.h. Each response says no-store and nosniff; the
// page's resources come with a Content-Security-Policy that lets it load
// nothing but its own script and style and talk to nothing but this
// address.
//
// A client of the stream holds one of the server's threads and reads the
// stream's ring at its own pace: the probe's thread only appends to the
// ring, so a slow client, or one that never reads, stalls nothing but its
// own connection. Such a client keeps its place among the kMaxStreams
// until it goes (civetweb bounds the reading of a request, not a write
// the client does not take); the page's resources, the API and the
// metrics have threads of their own beyond those places.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "basic_auth.h"
#include "event_stream.h"
#include "tls_context.h"

struct mg_connection;
struct mg_context;

namespace probe {

// What the server hands out, made when asked; each called on a server
// thread, so each takes the locks it needs.
struct WebContent {
  std::function<std::string()> groups;
  std::function<std::string()> events;
  std::function<std::string()> metrics;
};

class WebServer {
 public:
  // Streams at once: room for 100 pages and the streams of pages just
  // closed, which hold their place until a write to them fails (a
  // keep-alive every kKeepAliveMs finds them).
  static constexpr int kMaxStreams = 128;
  static constexpr int kKeepAliveMs = 5'000;
  // A stream's client takes what came at most every kBatchMs, up to
  // kMostLines at once (the ring holds 4,096: at 100,000 changes a second,
  // 20 ms of them).
  static constexpr int kBatchMs = 20;
  static constexpr std::size_t kMostLines = 4096;
  // Reading a request may take this long (a client that sends its
  // request slowly, or never, gives its thread back).
  static constexpr int kRequestTimeoutMs = 10'000;

  // `users`: user name to bcrypt hash; every request must come from one
  // (none: open to all). `tls`, when given and checked (TlsContext::Check),
  // serves every connection over TLS and nothing without it; it must
  // outlive the server.
  WebServer(WebContent content, EventStream& stream,
            std::map<std::string, std::string> users = {},
            TlsContext* tls = nullptr);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Listens on `address` ("HOST:PORT"; "[IPV6]:PORT" where civetweb was
  // built with IPv6, which Debian's is not); empty when serving, else one
  // line of why not.
  std::string Start(const std::string& address);
  // Ends every stream and stops serving.
  void Stop();

 private:
  static int OnRequest(mg_connection* c);
  int Serve(mg_connection* c);
  int ServeStream(mg_connection* c, bool head);

  BasicAuth auth_;
  TlsContext* tls_;

  WebContent content_;
  EventStream& stream_;
  mg_context* context_ = nullptr;
  // Why the TLS context could not be set up, when it could not.
  std::string tlsError_;
  std::atomic<int> streams_{0};
};

}  // namespace probe
