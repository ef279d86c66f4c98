#include "utils/http_client.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "utils/curl_library.hpp"
#include "utils/process.hpp"

namespace zelvo::utils {
namespace {

struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

// What one exchange has received so far; reset for every redirect hop.
struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const Context* ctx = nullptr;
  const HttpOptions* options = nullptr;
  const HttpBodySink* sink = nullptr;
  std::size_t body_bytes = 0;
  std::string error_body;
  bool error_body_full = false;
  bool too_large = false;
  std::optional<Error> sink_error;
};

bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

long StatusOf(const Transfer& transfer) {
  long status = 0;
  transfer.curl->easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Keeps the start of a non-2xx body; past the limit the answer is not read
// further, which ends the transfer without making it a failure.
size_t KeepErrorBody(Transfer& transfer, std::string_view piece) {
  const std::size_t limit = transfer.options->max_error_body_bytes;
  const std::size_t room = limit - std::min(limit, transfer.error_body.size());
  transfer.error_body.append(piece.substr(0, room));
  if (piece.size() > room) {
    transfer.error_body_full = true;
    return 0;
  }
  return piece.size();
}

// libcurl hands the body over decompressed: the limit holds for what the
// answer really takes, not for what crossed the network.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view piece(data, size * count);
  if (!IsSuccessStatus(StatusOf(transfer))) return KeepErrorBody(transfer, piece);
  if (transfer.body_bytes + piece.size() > transfer.options->max_body_bytes) {
    transfer.too_large = true;
    return 0;
  }
  transfer.body_bytes += piece.size();
  if (Result<void> taken = (*transfer.sink)(piece); !taken) {
    transfer.sink_error = taken.error();
    return 0;
  }
  return piece.size();
}

// Called often during the transfer, and at least once a second while the
// peer is silent: a non-zero answer aborts.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->ctx->Cancelled() ? 1 : 0;
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const UrlParts&) const = default;
};

// The scheme, host and port of an address as libcurl reads it; nullopt when
// it cannot be read.
std::optional<UrlParts> PartsOf(const CurlLibrary& curl, const std::string& url) {
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> handle(curl.url(), curl.url_cleanup);
  if (!handle || curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl.url_get(handle.get(), which, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
    std::string text = value;
    curl.free(value);
    return text;
  };
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  auto port = part(CURLUPART_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return UrlParts{*scheme, *host, *port};
}

// Why the redirect from `from` to `to` is not followed, or nullopt.
std::optional<Error> RefusedRedirect(const CurlLibrary& curl, RedirectRule rule, const std::string& from,
                                     const std::string& to) {
  const auto source = PartsOf(curl, from);
  const auto target = PartsOf(curl, to);
  if (!source || !target) return Error("redirecionamento para endereço inválido recusado");
  if (rule == RedirectRule::kSameOrigin && source != target) {
    return Error("redirecionamento para outro endereço recusado");
  }
  if (source->scheme == "https" && target->scheme != "https") {
    return Error("redirecionamento de https para http recusado");
  }
  return std::nullopt;
}

std::string TimeoutText(const HttpOptions& options, std::chrono::steady_clock::duration elapsed) {
  const bool whole_exchange =
      options.timeout.count() > 0 && (options.stall_limit.count() == 0 || elapsed >= options.timeout);
  if (whole_exchange) return fmt::format("tempo esgotado ({} ms)", options.timeout.count());
  return fmt::format("tempo esgotado: nenhum dado recebido em {} s", options.stall_limit.count());
}

Error TransferError(const CurlLibrary& curl, CURLcode code, const char* detail, const std::string& timeout_text) {
  const std::string why = detail[0] != '\0' ? detail : curl.easy_strerror(code);
  auto reason = [&why](std::string_view text) { return Error(fmt::format("{}: {}", text, why)); };
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return reason(timeout_text);
    case CURLE_COULDNT_CONNECT:
      return reason("não foi possível conectar");
    case CURLE_COULDNT_RESOLVE_HOST:
      return reason("não foi possível resolver o endereço");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return reason("falha na conexão segura (TLS)");
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
      return Error(fmt::format("{}: {}", ErrHttpCutShort.message(), why), ErrHttpCutShort.kind());
    case CURLE_UNSUPPORTED_PROTOCOL:
      return reason("endereço com protocolo não permitido; apenas http e https");
    case CURLE_URL_MALFORMAT:
      return reason("endereço inválido");
    default:
      return reason("falha de comunicação");
  }
}

void SetLimits(const CurlLibrary& lib, CURL* curl, const HttpOptions& options) {
  if (options.timeout.count() > 0) lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  if (options.stall_limit.count() > 0) {
    const long seconds = static_cast<long>(options.stall_limit.count());
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
  }
}

void SetMethodAndBody(const CurlLibrary& lib, CURL* curl, const HttpRequest& request) {
  if (request.body) {
    lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    lib.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.method == "GET" && !request.body) {
    lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method != "POST" || !request.body) {
    lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

void SetTransfer(const CurlLibrary& lib, CURL* curl, Transfer& transfer, char* detail) {
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // A release document or an answer cannot point at a local file or any
  // other protocol libcurl speaks.
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by StreamHttp itself, hop by hop, after its own
  // checks.
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
}

}  // namespace

Result<HttpAnswer> StreamHttp(const Context& ctx, const HttpRequest& request, const HttpOptions& options,
                              const HttpBodySink& sink) {
  if (ctx.Cancelled()) return Fail(ErrCancelled);
  const CurlLibrary& lib = *ZELVO_TRY(Curl());
  std::unique_ptr<CURL, EasyDeleter> handle(lib.easy_init(), EasyDeleter{&lib});
  if (!handle) return Fail("não foi possível preparar a requisição HTTP");
  CURL* curl = handle.get();

  Transfer transfer{.curl = &lib, .handle = curl, .ctx = &ctx, .options = &options, .sink = &sink};
  char detail[CURL_ERROR_SIZE] = {};
  curl_slist* raw_headers = nullptr;
  for (const auto& header : request.headers) raw_headers = lib.slist_append(raw_headers, header.c_str());
  // Bodies go at once; no waiting for a "100 Continue".
  raw_headers = lib.slist_append(raw_headers, "Expect:");
  std::unique_ptr<curl_slist, ListDeleter> headers(raw_headers, ListDeleter{&lib});
  lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (!options.user_agent.empty()) lib.easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
  if (!options.trusted_certificates.empty()) {
    lib.easy_setopt(curl, CURLOPT_CAINFO, options.trusted_certificates.c_str());
  }
  lib.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (options.path_as_is) lib.easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  SetTransfer(lib, curl, transfer, detail);
  SetLimits(lib, curl, options);
  SetMethodAndBody(lib, curl, request);

  const auto start = std::chrono::steady_clock::now();
  std::string url = request.url;
  CURLcode code = CURLE_OK;
  long status = 0;
  for (int hop = 0;; ++hop) {
    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    transfer.error_body.clear();
    transfer.error_body_full = false;
    code = lib.easy_perform(curl);
    status = StatusOf(transfer);
    // A redirect's body is of no use: one cut off at the limit is no reason
    // to stop.
    const bool answered = code == CURLE_OK || (transfer.error_body_full && !transfer.sink_error);
    char* location = nullptr;
    if (!answered || !IsRedirect(status) || lib.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
      break;
    }
    const std::string next = location;
    if (auto refused = RefusedRedirect(lib, options.redirects, url, next)) return Fail(*refused);
    if (hop >= kMaxRedirects) return Fail("redirecionamentos demais");
    url = next;
  }
  if (transfer.sink_error) return Fail(*transfer.sink_error);
  if (transfer.too_large) return Fail(Errorf("resposta maior que o limite de {} MiB", options.max_body_bytes >> 20));
  if (code == CURLE_ABORTED_BY_CALLBACK || ctx.Cancelled()) return Fail(ErrCancelled);
  // Once an error status has arrived, a failure while reading its body only
  // shortens what is kept of it.
  const bool error_answer = status != 0 && !IsSuccessStatus(status);
  if (code != CURLE_OK && !error_answer) {
    return Fail(TransferError(lib, code, detail, TimeoutText(options, std::chrono::steady_clock::now() - start)));
  }
  return HttpAnswer{status, error_answer ? std::move(transfer.error_body) : std::string()};
}

Result<HttpAnswer> SendHttp(const Context& ctx, const HttpRequest& request, const HttpOptions& options) {
  std::string body;
  HttpAnswer answer = ZELVO_TRY(StreamHttp(ctx, request, options, [&body](std::string_view piece) -> Result<void> {
    body.append(piece);
    return {};
  }));
  if (IsSuccessStatus(answer.status)) answer.body = std::move(body);
  return answer;
}

}  // namespace zelvo::utils
