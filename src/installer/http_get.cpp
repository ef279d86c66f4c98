#include "installer/http_get.hpp"

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "utils/curl_library.hpp"
#include "utils/process.hpp"

namespace zelvo::installer {
namespace {

using utils::CurlLibrary;

struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const BodySink* sink = nullptr;
  const ContextPtr* context = nullptr;
  std::optional<Error> sink_error;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  long status = 0;
  transfer->curl->easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  if (!IsSuccessStatus(status)) return bytes;  // an error page: read and dropped
  Result<void> taken = (*transfer->sink)(std::string_view(data, bytes));
  if (!taken) {
    transfer->sink_error = taken.error();
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// Called often during the transfer, and at least once a second while the
// peer is silent: a non-zero answer aborts.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return (*transfer->context && (*transfer->context)->Cancelled()) ? 1 : 0;
}

Error TransferError(const CurlLibrary& curl, CURLcode code, const char* detail) {
  std::string reason = detail[0] != '\0' ? detail : curl.easy_strerror(code);
  switch (code) {
    case CURLE_PARTIAL_FILE:
      return Error("download incompleto: a conexão terminou antes do fim dos dados (" + reason + ")");
    case CURLE_COULDNT_RESOLVE_HOST:
      return Error("não foi possível resolver o endereço (" + reason + ")");
    case CURLE_COULDNT_CONNECT:
      return Error("não foi possível conectar (" + reason + ")");
    case CURLE_OPERATION_TIMEDOUT:
      return Error(fmt::format("tempo esgotado: nenhum dado recebido em {} s ({})", kStallLimit.count(), reason));
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Error("endereço com protocolo não permitido; apenas http e https (" + reason + ")");
    case CURLE_URL_MALFORMAT:
      return Error("endereço inválido (" + reason + ")");
    default:
      return Error("erro de rede (" + reason + ")");
  }
}

}  // namespace

Result<long> HttpGetStream(const ContextPtr& context, const std::string& url, const BodySink& sink) {
  if (context && context->Cancelled()) return Fail(utils::ErrCancelled);
  const CurlLibrary& curl = *ZELVO_TRY(utils::Curl());
  std::unique_ptr<CURL, EasyDeleter> handle(curl.easy_init(), EasyDeleter{&curl});
  if (!handle) return Fail("não foi possível iniciar o cliente HTTP");

  Transfer transfer{&curl, handle.get(), &sink, &context, std::nullopt};
  char detail[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  curl.easy_setopt(h, CURLOPT_URL, url.c_str());
  curl.easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // A stalled server must not hang init for ever: without a byte for this
  // long (while connecting or while downloading), the transfer ends.
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kStallLimit.count()));
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallLimit.count()));

  CURLcode code = curl.easy_perform(h);
  if (transfer.sink_error) return Fail(*transfer.sink_error);
  if (code == CURLE_ABORTED_BY_CALLBACK || (context && context->Cancelled())) return Fail(utils::ErrCancelled);
  if (code != CURLE_OK) return Fail(TransferError(curl, code, detail));
  long status = 0;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

Result<HttpText> HttpGet(const ContextPtr& context, const std::string& url) {
  HttpText answer;
  long status = ZELVO_TRY(HttpGetStream(context, url, [&answer](std::string_view piece) -> Result<void> {
    if (answer.Body.size() + piece.size() > kMaxTextBodyBytes) {
      return Fail(Errorf("resposta maior que o limite de {} MiB", kMaxTextBodyBytes >> 20));
    }
    answer.Body.append(piece);
    return {};
  }));
  answer.Status = status;
  return answer;
}

}  // namespace zelvo::installer
