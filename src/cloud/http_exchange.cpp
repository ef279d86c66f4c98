/*
 * Runs one HTTP request on a fresh libcurl handle and turns the outcome into an answer or an
 * error. SendHTTP sets the options once, then performs one blocking transfer per redirect hop.
 * During a transfer libcurl calls OnBody with the received bytes and OnProgress to ask about
 * cancellation; both reach the request's state through a single Transfer that lives on SendHTTP's
 * stack. After the last hop the transfer's flag, the curl code and the status are weighed in that
 * order.
 */
#include "cloud/http_exchange.hpp"

#include <memory>

#include <fmt/format.h>

#include "utils/curl_library.hpp"

namespace zelvo::cloud {
namespace {

using utils::CurlLibrary;

// The cleanup function is reached through the CurlLibrary object, so the deleter has to carry a
// pointer to it.
struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const Context* ctx = nullptr;
  std::size_t error_body_limit = 0;
  std::string body;
  bool capped = false;
  // Set when a 2xx body passes kMaxAnswerBodyBytes. libcurl reports that stop only as a write
  // error, so SendHTTP looks at this flag before the curl code to give the real cause.
  bool too_large = false;
};

bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

bool IsSuccess(long status) { return status >= 200 && status <= 299; }

// libcurl's write callback: returning fewer bytes than were given makes it end the transfer with
// CURLE_WRITE_ERROR, which is how both limits stop the reading.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  long status = 0;
  // The headers come before the body, so the status is already known at the first block and
  // decides which limit applies.
  transfer->curl->easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  if (!IsSuccess(status)) {
    // An error body is only read up to the limit; stopping here is not a
    // failure of the exchange.
    const size_t room = transfer->error_body_limit - std::min(transfer->error_body_limit, transfer->body.size());
    // With a limit of 4096 and 4000 bytes held, room is 96: a block of 200 adds its first 96 bytes
    // and stops the transfer.
    transfer->body.append(data, std::min(room, bytes));
    if (bytes > room) {
      transfer->capped = true;
      return 0;
    }
    return bytes;
  }
  // Bytes arrive here decompressed: the limit holds for what the answer
  // really takes in memory, not for what crossed the network.
  if (transfer->body.size() + bytes > kMaxAnswerBodyBytes) {
    transfer->too_large = true;
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Scheme, host and port of an address, as libcurl reads it; empty when it
// cannot be read.
std::string Origin(const CurlLibrary& curl, const std::string& url) {
  CURLU* handle = curl.url();
  if (handle == nullptr) return "";
  std::string origin;
  if (curl.url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* value = nullptr;
      if (curl.url_get(handle, part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
        origin.clear();
        break;
      }
      origin += std::string(value) + "|";
      // The part was allocated by libcurl and has to go back through its own free.
      curl.free(value);
    }
  }
  curl.url_cleanup(handle);
  return origin;
}

// A non-zero return makes easy_perform end with CURLE_ABORTED_BY_CALLBACK. libcurl also calls this
// while no bytes arrive, so a stalled transfer can still be cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return transfer->ctx->Cancelled() ? 1 : 0;
}

std::string Reason(const CurlLibrary& curl, CURLcode code, const char* detail, std::chrono::milliseconds timeout) {
  std::string text;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      text = fmt::format("tempo esgotado ({} ms)", timeout.count());
      break;
    case CURLE_COULDNT_CONNECT:
      text = "não foi possível conectar";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      text = "endereço não encontrado";
      break;
    case CURLE_ABORTED_BY_CALLBACK:
      // Returns at once, as a cancellation needs no technical cause after it.
      return "operação cancelada";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      text = "falha na conexão segura (TLS)";
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
      text = "resposta interrompida";
      break;
    default:
      text = "falha de comunicação";
  }
  // The error buffer holds the more precise text but may be left empty; the code's general
  // description then takes its place.
  std::string why = detail != nullptr && detail[0] != '\0' ? detail : curl.easy_strerror(code);
  return text + ": " + why;
}

}  // namespace

Result<HTTPAnswer> SendHTTP(const Context& ctx, const HTTPRequest& request, std::chrono::milliseconds timeout,
                            std::size_t error_body_limit) {
  const CurlLibrary& lib = *ZELVO_TRY(utils::Curl());
  std::unique_ptr<CURL, EasyDeleter> handle(lib.easy_init(), EasyDeleter{&lib});
  if (!handle) return Fail("não foi possível preparar a requisição HTTP");
  CURL* curl = handle.get();

  Transfer transfer{.curl = &lib, .handle = curl, .ctx = &ctx, .error_body_limit = error_body_limit};
  char detail[CURL_ERROR_SIZE] = {};

  curl_slist* raw_headers = nullptr;
  for (const auto& header : request.headers) raw_headers = lib.slist_append(raw_headers, header.c_str());
  // Bodies go at once; no waiting for a "100 Continue".
  raw_headers = lib.slist_append(raw_headers, "Expect:");
  std::unique_ptr<curl_slist, ListDeleter> headers(raw_headers, ListDeleter{&lib});

  lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  // Keeps libcurl from using signals for its time-outs, which does not go well with several
  // threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default; without this line OnProgress would not run and a
  // cancellation would go unnoticed.
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (request.body) {
    // The explicit size lets a body contain NUL bytes. POSTFIELDS keeps only the pointer, so
    // request.body must stay unchanged until the last hop is done.
    lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    lib.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
  }
  // Setting POSTFIELDS has already selected POST, so a POST with a body needs nothing more. Other
  // combinations replace the method name: a PATCH with a body is sent like a POST, a DELETE
  // without one like a GET.
  if (request.method == "GET" && !request.body) {
    lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method != "POST" || !request.body) {
    lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // Redirects are followed here, and only within the same scheme, host and
  // port: the request carries a password or a token, which must never
  // travel to an address the user did not configure.
  const std::string origin = Origin(lib, request.url);
  std::string url = request.url;
  CURLcode code = CURLE_OK;
  long status = 0;
  // The options stay on the handle, so each hop repeats the same method, headers and body with
  // only the address changed.
  for (int hop = 0;; ++hop) {
    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Drops the text of the previous redirect, which would otherwise precede the final body and
    // count towards its limit.
    transfer.body.clear();
    code = lib.easy_perform(curl);
    status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    // libcurl gives the redirect target as an absolute address, even for a relative Location. A
    // redirect status without a target ends the loop and is returned as an ordinary answer.
    if (code != CURLE_OK || !IsRedirect(status) ||
        lib.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) {
      break;
    }
    // Copied because the string belongs to the handle and does not outlast the next transfer.
    const std::string next = location;
    // Two unreadable addresses would compare equal as empty texts, so an empty origin refuses the
    // redirect by itself.
    if (origin.empty() || Origin(lib, next) != origin) {
      return Fail(Errorf("falha na requisição {} {}: redirecionamento para outro endereço recusado", request.method,
                         request.url));
    }
    // Ten redirects are followed, which makes eleven requests at most; a redirect in the eleventh
    // answer is the error.
    if (hop >= 10) {
      return Fail(Errorf("falha na requisição {} {}: redirecionamentos demais", request.method, request.url));
    }
    url = next;
  }
  if (transfer.too_large) {
    return Fail(Errorf("falha na requisição {} {}: resposta maior que o limite de {} MiB", request.method,
                       request.url, kMaxAnswerBodyBytes >> 20));
  }

  // Once an error status has arrived, a failure while reading its body only
  // shortens the message; a cancellation is still reported as such.
  const bool error_answer = status != 0 && !IsSuccess(status);
  // A 500 whose body was stopped at the limit ends with a write error and is still an answer; a
  // 200 cut short is an error. Status 0 means that no answer arrived, so the curl code decides.
  if (code != CURLE_OK && !(error_answer && code != CURLE_ABORTED_BY_CALLBACK)) {
    return Fail(Errorf("falha na requisição {} {}: {}", request.method, request.url,
                       Reason(lib, code, detail, timeout)));
  }
  return HTTPAnswer{static_cast<int>(status), std::move(transfer.body)};
}

}  // namespace zelvo::cloud
