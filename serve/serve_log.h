// serve's log: one line per event on stderr (the journal under systemd), whole lines from
// any thread.
#pragma once

#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

namespace korvo {

class ServeLog {
 public:
  explicit ServeLog(std::ostream& out);
  // Each line, with its line break, to `sink` (called one line at a time).
  explicit ServeLog(std::function<void(const std::string& line)> sink) : sink_(std::move(sink)) {}
  ServeLog(const ServeLog&) = delete;
  ServeLog& operator=(const ServeLog&) = delete;

  // Writes "korvo-wimax serve: " and `line`, control characters shown as \xHH.
  void Line(std::string_view line);

 private:
  std::mutex mutex_;
  std::function<void(const std::string& line)> sink_;
};

}  // namespace korvo
