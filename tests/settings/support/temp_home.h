// A throw-away home folder for one test: HOME and the XDG folders point into it.
#pragma once

#include <string>

#include "settings/environment.h"

namespace korvo::test {

class TempHome {
 public:
  TempHome();   // creates the folder and sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
  ~TempHome();  // removes everything below it and restores the variables
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  Environment env() const;

 private:
  std::string root_;
  std::string savedHome_, savedConfig_, savedData_;
  bool hadHome_ = false, hadConfig_ = false, hadData_ = false;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The permission bits of `path`, or -1 when it does not exist.
int ModeOf(const std::string& path);
bool Exists(const std::string& path);

}  // namespace korvo::test
