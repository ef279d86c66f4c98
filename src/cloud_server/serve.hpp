// The two things the zelvo-cloud program does: serve the API until SIGINT or
// SIGTERM, and publish a cloud-agent package to the catalogue.
#pragma once

#include <string>

#include "cloud_server/server_options.hpp"

namespace zelvo::cloud_server {

// Opens the store, listens, prints the service's URL on standard output and
// serves until SIGINT or SIGTERM; then stops accepting, lets the requests
// being answered finish (a few seconds at most) and closes the store. The
// exit status.
int Serve(const ServerOptions& options);

// Publishes the package folder into the store the options name and prints
// its slug, version and checksum. The exit status.
int PublishAgent(const ServerOptions& options, const std::string& folder);

}  // namespace zelvo::cloud_server
