/*
 * Wraps file descriptors as the callables the server reads and writes through, turning system
 * errors into Results. Neither callable closes its descriptor.
 */
#include "mcpcloud/stream.hpp"

#include <cerrno>
#include <unistd.h>

#include "utils/files.hpp"

namespace zelvo::mcpcloud {

ReadFunc DescriptorReader(int fd) {
  return [fd](char* data, std::size_t size) -> Result<std::size_t> {
    for (;;) {
      const ssize_t got = ::read(fd, data, size);
      // A short read is returned as it is; the caller asks again for more.
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return Fail(Errorf("ler mensagem MCP: {}", utils::SystemReason(errno)));
    }
  };
}

WriteFunc DescriptorWriter(int fd) {
  return [fd](std::string_view bytes) -> Result<void> {
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        return Fail(Errorf("escrever resposta MCP: {}", utils::SystemReason(errno)));
      }
      // The system may take only part, say 10 of 25 bytes; the remaining 15 go round again.
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
  };
}

}  // namespace zelvo::mcpcloud
