#include "web_server.h"

#include <civetweb.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "web_assets.h"
#include "web_routes.h"

namespace probe {
namespace {

// How much kinder than the receive path the server's threads are.
constexpr int kWebNice = 10;

constexpr const char* kCommonHeaders =
    "Cache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    // The page loads its own script and style and talks to this address
    // alone; nothing inline, nothing framed.
    "Content-Security-Policy: default-src 'none'; script-src 'self'; "
    "style-src 'self'; connect-src 'self'; img-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'\r\n";

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 503:
      return "Service Unavailable";
  }
  return "Error";
}

void Respond(mg_connection* c, int status, std::string_view type,
             std::string_view body, bool head, const char* extra = "") {
  mg_printf(c,
            "HTTP/1.1 %d %s\r\n%sContent-Type: %.*s\r\n"
            "Content-Length: %zu\r\n%sConnection: close\r\n\r\n",
            status, Reason(status), kCommonHeaders,
            static_cast<int>(type.size()), type.data(), body.size(), extra);
  if (!head && !body.empty()) mg_write(c, body.data(), body.size());
}

void RespondError(mg_connection* c, int status, bool head,
                  const char* extra = "") {
  const std::string body = std::to_string(status) + " " + Reason(status) + "\n";
  Respond(c, status, "text/plain; charset=utf-8", body, head, extra);
}

}  // namespace

WebServer::WebServer(WebContent content, EventStream& stream,
                     std::map<std::string, std::string> users,
                     TlsContext* tls)
    : auth_(std::move(users)),
      tls_(tls),
      content_(std::move(content)),
      stream_(stream) {}

WebServer::~WebServer() { Stop(); }

std::string WebServer::Start(const std::string& address) {
  if (!address.empty() && address.front() == '[' &&
      !mg_check_feature(MG_FEATURES_IPV6)) {
    return "this system's civetweb serves IPv4 only; give an IPv4 address "
           "(0.0.0.0 for all)";
  }
  const unsigned wanted = tls_ != nullptr ? MG_FEATURES_TLS : 0;
  if ((mg_init_library(wanted) & wanted) != wanted) {
    mg_exit_library();
    return "TLS cannot be served: civetweb did not load OpenSSL (as "
           "libssl.so and libcrypto.so)";
  }
  // A TLS port ("s") takes nothing but TLS: a plain request gets no page.
  const std::string ports = address + (tls_ != nullptr ? "s" : "");
  const std::string threads = std::to_string(kMaxStreams + 20);
  const std::string timeout = std::to_string(kRequestTimeoutMs);
  const char* options[] = {"listening_ports", ports.c_str(),
                           "num_threads", threads.c_str(),
                           "request_timeout_ms", timeout.c_str(),
                           "enable_keep_alive", "no",
                           nullptr};
  mg_callbacks callbacks{};
  callbacks.begin_request = &WebServer::OnRequest;
  // The server's threads give way to the receive path: a client that asks
  // as fast as it can must not cost hellos on a busy machine.
  callbacks.init_thread = [](const mg_context*, int) -> void* {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWebNice);
    return nullptr;
  };
  // The TLS context civetweb makes is set up here, whole: civetweb then
  // adds nothing of its own.
  if (tls_ != nullptr) {
    callbacks.init_ssl = [](void* ctx, void* user) {
      auto* self = static_cast<WebServer*>(user);
      self->tlsError_ = self->tls_->Configure(ctx);
      return self->tlsError_.empty() ? 1 : -1;
    };
  }
  // civetweb's own complaints (a client gone) are no business of stderr.
  callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
  context_ = mg_start(&callbacks, this, options);
  if (context_ == nullptr) {
    mg_exit_library();
    if (!tlsError_.empty()) return tlsError_;
    return "cannot listen on " + address;
  }
  return {};
}

void WebServer::Stop() {
  if (context_ == nullptr) return;
  stream_.Close();
  mg_stop(context_);
  context_ = nullptr;
  mg_exit_library();
}

int WebServer::OnRequest(mg_connection* c) {
  auto* self = static_cast<WebServer*>(mg_get_user_data(mg_get_context(c)));
  return self->Serve(c);
}

int WebServer::Serve(mg_connection* c) {
  const mg_request_info* info = mg_get_request_info(c);
  const std::string_view path = info->local_uri ? info->local_uri : "";
  // Every path behind the password, the same answer for any failure.
  if (!auth_.Allows(mg_get_header(c, "Authorization"))) {
    RespondError(c, 401, false,
                 "WWW-Authenticate: Basic realm=\"standora-probe\", "
                 "charset=\"UTF-8\"\r\n");
    return 401;
  }
  const Route route = RouteRequest(info->request_method, path);
  if (route.status == 405) {
    RespondError(c, 405, false, "Allow: GET, HEAD\r\n");
    return 405;
  }
  if (route.status != 200) {
    RespondError(c, route.status, route.head);
    return route.status;
  }
  switch (route.resource) {
    case Resource::Page:
      Respond(c, 200, "text/html; charset=utf-8", kPageHtml, route.head);
      break;
    case Resource::Script:
      Respond(c, 200, "text/javascript; charset=utf-8", kPageScript,
              route.head);
      break;
    case Resource::Style:
      Respond(c, 200, "text/css; charset=utf-8", kPageStyle, route.head);
      break;
    case Resource::Icon:
      Respond(c, 200, "image/svg+xml", kPageIcon, route.head);
      break;
    case Resource::Groups:
      Respond(c, 200, "application/json", content_.groups(), route.head);
      break;
    case Resource::Events:
      Respond(c, 200, "application/json", content_.events(), route.head);
      break;
    case Resource::Metrics:
      Respond(c, 200, "text/plain; version=0.0.4; charset=utf-8",
              content_.metrics(), route.head);
      break;
    case Resource::Stream:
      return ServeStream(c, route.head);
    case Resource::None:
      break;
  }
  return 200;
}

int WebServer::ServeStream(mg_connection* c, bool head) {
  if (streams_.fetch_add(1) >= kMaxStreams) {
    streams_.fetch_sub(1);
    RespondError(c, 503, head);
    return 503;
  }
  struct Leave {
    std::atomic<int>& n;
    ~Leave() { n.fetch_sub(1); }
  } leave{streams_};
  mg_printf(c,
            "HTTP/1.1 200 OK\r\n%sContent-Type: text/event-stream; "
            "charset=utf-8\r\nConnection: close\r\n\r\n",
            kCommonHeaders);
  if (head) return 200;
  // From now on: what came before is the documents' (see WebContent).
  std::uint64_t next = stream_.end();
  std::string out = "retry: 2000\n\n";
  std::vector<std::string> lines;
  for (;;) {
    if (!out.empty() &&
        mg_write(c, out.data(), out.size()) <= 0) {
      return 200;  // gone
    }
    out.clear();
    lines.clear();
    const std::uint64_t first = next;
    switch (stream_.Take(next, lines, kMostLines,
                         std::chrono::milliseconds(kKeepAliveMs))) {
      case EventStream::Wait::Closed:
        return 200;
      case EventStream::Wait::Idle:
        out = ": keep-alive\n\n";  // finds a client that has gone
        break;
      case EventStream::Wait::Lagged:
        // Too far behind: the page reads the state afresh.
        out = "event: lagged\ndata: {}\n\n";
        break;
      case EventStream::Wait::Lines:
        for (std::size_t i = 0; i < lines.size(); ++i) {
          out += "id: " + std::to_string(first + i) + "\ndata: ";
          out += lines[i];
          out += "\n\n";
        }
        // A busy stream is sent in batches: a client wakes at most
        // 1000 / kBatchMs times a second, however many lines come, and
        // never competes with the receive path line by line.
        std::this_thread::sleep_for(std::chrono::milliseconds(kBatchMs));
        break;
    }
  }
}

}  // namespace probe
