// TLS for the HTTP server: its own package, so that only a program that
// serves TLS (the cloud service) links OpenSSL's TLS library.
#pragma once

#include <string>

#include "http/http_server.hpp"
#include "utils/error.hpp"

namespace zelvo::http {

// From now on every connection the server accepts speaks TLS 1.2 or later
// with the certificate chain and private key of these PEM files. Call it
// before Serve; a file that cannot be read, or a key that does not match
// the certificate, is an error in Portuguese naming it.
Result<void> ServeWithTls(HttpServer& server, const std::string& certificate_file, const std::string& key_file);

}  // namespace zelvo::http
