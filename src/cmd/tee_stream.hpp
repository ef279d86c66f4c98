// An output stream that writes everything to two other streams, used to show
// installer output on the screen while keeping it in the init log.
#pragma once

#include <ostream>
#include <streambuf>

namespace zelvo::cmd {

class TeeBuffer : public std::streambuf {
 public:
  TeeBuffer(std::ostream& first, std::ostream& second) : first_(first), second_(second) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    first_.put(static_cast<char>(c));
    second_.put(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    first_.write(text, count);
    second_.write(text, count);
    return count;
  }
  int sync() override {
    first_.flush();
    second_.flush();
    return 0;
  }

 private:
  std::ostream& first_;
  std::ostream& second_;
};

class TeeStream : public std::ostream {
 public:
  TeeStream(std::ostream& first, std::ostream& second) : std::ostream(&buffer_), buffer_(first, second) {}

 private:
  TeeBuffer buffer_;
};

}  // namespace zelvo::cmd
