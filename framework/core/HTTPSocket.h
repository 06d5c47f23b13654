#pragma once
// An HTTP client for small downloads (HTTP/1.1 GET, redirects followed but
// never from https to http). Get() returns at once; the transfer runs on the
// event loop and ends in exactly one of DownloadComplete and Error, with
// Connected before DownloadComplete once the server answered. The body is
// written to the file whatever the status. A transfer that runs past the time
// limit, or whose headers or body grow past their caps, ends in Error: its
// connection is closed there and then, and no file is left behind.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fw {

class FolderItem;

class HTTPSocket {
 public:
  // Error codes beside the platform's own network codes (all positive).
  static constexpr int kErrorTimedOut = -1;
  static constexpr int kErrorTooLarge = -2;
  static constexpr int kErrorFile = -3;
  static constexpr int kErrorAddress = -4;

  HTTPSocket();
  ~HTTPSocket();
  HTTPSocket(const HTTPSocket&) = delete;
  HTTPSocket& operator=(const HTTPSocket&) = delete;

  std::string Address;
  int Port = 0;
  bool yield = false;

  // Starts downloading address (http or https) into file. False, and no
  // event, while a transfer runs; a bad address or file reports Error.
  bool Get(const std::string& address, const FolderItem& file);
  bool Busy() const;
  // Stops a running transfer without any event.
  void Disconnect();

  // The whole transfer's limit in ms (15 s unless changed).
  int TimeLimit() const { return timeLimitMs_; }
  void SetTimeLimit(int ms) { timeLimitMs_ = ms; }
  // The largest body kept, in bytes (1 MiB unless changed).
  int64_t MaxBodyBytes() const { return maxBodyBytes_; }
  void SetMaxBodyBytes(int64_t bytes) { maxBodyBytes_ = bytes; }
  // The most bytes of status line and headers taken (64 KiB unless changed).
  int64_t MaxHeaderBytes() const { return maxHeaderBytes_; }
  void SetMaxHeaderBytes(int64_t bytes) { maxHeaderBytes_ = bytes; }

  std::function<void()> Connected;
  // address, HTTP status, reply headers (names as the server sent them), the file written.
  std::function<void(const std::string&, int, const std::map<std::string, std::string>&, const FolderItem&)>
      DownloadComplete;
  std::function<void(int)> Error;

  struct Impl;

 private:
  int timeLimitMs_ = 15000;
  int64_t maxBodyBytes_ = 1024 * 1024;
  int64_t maxHeaderBytes_ = 64 * 1024;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
