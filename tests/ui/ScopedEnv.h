#pragma once
// Settings from the environment for one test, put back as they were (set or
// unset) when it ends, the last one set first.
#include <stdlib.h>

#include <string>
#include <vector>

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) ::setenv(it->name.c_str(), it->value.c_str(), 1);
      else ::unsetenv(it->name.c_str());
    }
  }

  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? old : "", old != nullptr});
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Adds path to a colon-separated list setting (KESTROVA_VOLUMES).
  void Append(const std::string& name, const std::string& path) {
    const char* old = std::getenv(name.c_str());
    std::string list = old ? old : "";
    Set(name, list.empty() ? path : list + ":" + path);
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};
