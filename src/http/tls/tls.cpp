/*
 * Builds one OpenSSL server context from a certificate chain and its private key, then gives the
 * server's state a hook that turns an accepted socket into a TLS connection. The hook is set last,
 * so a failed load or check returns with the server's state unchanged.
 */
#include "http/tls/tls.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "http/served.hpp"

namespace zelvo::http {

using namespace served;

Result<void> ServeWithTls(HttpServer& server, const std::string& certificate_file, const std::string& key_file) {
  auto context = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
  context->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                       net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1 |
                       net::ssl::context::single_dh_use);
  ErrorCode ec;
  context->use_certificate_chain_file(certificate_file, ec);
  if (ec) return Fail(Errorf("não foi possível ler o certificado TLS {}: {}", certificate_file, ec.message()));
  context->use_private_key_file(key_file, net::ssl::context::pem, ec);
  if (ec) return Fail(Errorf("não foi possível ler a chave TLS {}: {}", key_file, ec.message()));
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    return Fail(Errorf("a chave TLS {} não corresponde ao certificado {}", key_file, certificate_file));
  }
  State& state = server.Internals();
  // The lambda's copy of the shared pointer keeps the context alive after this function returns.
  // The state is captured by reference, so it must exist whenever the hook runs.
  state.AdmitSecure = [&state, context](tcp::socket socket) {
    Open(state, std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(state, std::move(socket), *context));
  };
  return {};
}

}  // namespace zelvo::http
