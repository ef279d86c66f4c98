// One HTTP exchange as the routes see it, free of the network
// library: the request read in full and the answer to send, either whole or
// as a stream that goes on (the event stream).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zelvo::http {

struct Request {
  std::string method;
  std::string target;  // as received, percent-escapes kept
  std::string path;    // the target without its query, percent-decoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string peer;  // the client's IP address

  bool HasHeader(const std::string& lower_name) const { return headers.contains(lower_name); }
  // The value, or "" when the header is absent.
  std::string Header(const std::string& lower_name) const;
};

// An answer whose body is produced while the connection stays open. All
// three calls come from the network thread, one at a time.
class StreamBody {
 public:
  virtual ~StreamBody() = default;
  // The bytes to send now, possibly none.
  virtual std::string Take() = 0;
  // Nothing more will come once what Take gave has been sent.
  virtual bool Finished() const = 0;
  // The connection has ended; called once.
  virtual void Close() = 0;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set: the headers go out at once and the body is the stream's, chunked.
  std::shared_ptr<StreamBody> stream;

  // Replaces a header of the same name.
  void SetHeader(const std::string& name, std::string value);
  void SetContent(std::string content, std::string type);
};

// The path of a target: the query cut off, %XX escapes decoded (a broken
// escape is kept as it is).
std::string DecodedPath(std::string_view target);

}  // namespace zelvo::http
