/*
 * Gives a test its own HTTP peer, ready as soon as the object exists: the constructor binds,
 * listens and then starts the thread. That thread handles one connection at a time, reading the
 * request up to its blank line before it acts by mode. The test thread follows progress through
 * atomic counters and flags, while the list of held connections is left to the serving thread
 * until it has been joined.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for download tests, on its own thread: it
// answers every request with one status, extra header lines and body, or
// (Silent) accepts and never answers, or (EndlessHeaders) sends header lines
// until the client goes. Plain POSIX sockets, so it needs nothing of the layer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

class LoopbackHttpServer {
 public:
  enum class Mode { Answer, Silent, EndlessHeaders };

  LoopbackHttpServer(int status, std::string body, Mode mode = Mode::Answer, std::string headers = "")
      : status_(status), body_(std::move(body)), mode_(mode), headers_(std::move(headers)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads back which one, for Url.
    a.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, since Serve uses the listening socket and the members set up before it.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    // The thread must have ended before the descriptors it uses are closed and held_ is read.
    stop_ = true;
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Requests() const { return requests_; }
  // EndlessHeaders: the client has closed the connection (a send failed).
  bool ClientGone() const { return clientGone_; }

  // A loopback port where nothing listens: connections are refused.
  static int RefusedPort() {
    // Binding finds a port that is free, and closing the socket without listening leaves nobody
    // there to accept.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      // The 20 ms timeout brings the loop back to stop_, so destruction does not hang waiting for
      // a client.
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Counts accepted connections, before anything has been read from them.
      ++requests_;
      if (mode_ == Mode::Silent) {
        // Kept open so the client sees neither an answer nor a close; the destructor closes it.
        held_.push_back(fd);
        continue;
      }
      std::string request;
      char buf[4096];
      // Searches all the text received so far, so a blank line split between two reads is still
      // found.
      while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      if (mode_ == Mode::EndlessHeaders) {
        std::string filler;
        // One block is 3510 bytes, so a header cap of 64 KiB is passed within 19 blocks.
        for (int i = 0; i < 64; ++i) filler += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'a') + "\r\n";
        std::string next = "HTTP/1.1 200 OK\r\n" + filler;
        while (!stop_) {
          pollfd q{fd, POLLOUT, 0};
          if (::poll(&q, 1, 20) <= 0) continue;
          // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
          // would by default end the test program.
          if (::send(fd, next.data(), next.size(), MSG_NOSIGNAL) <= 0) break;
          // The status line goes out only once; after it come header lines alone.
          next = filler;
        }
        // The loop also ends when the server is stopped, which must not count as the client
        // leaving.
        clientGone_ = !stop_;
        ::close(fd);
        continue;
      }
      std::string reply = "HTTP/1.1 " + std::to_string(status_) + (status_ == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body_.size()) +
                          "\r\n" + headers_ + "Connection: close\r\n\r\n" + body_;
      size_t sent = 0;
      while (sent < reply.size() && !stop_) {
        // A send may take only part of a large body, so the next one continues at sent.
        ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client broke off
        sent += static_cast<size_t>(n);
      }
      ::close(fd);
    }
  }

  int status_;
  std::string body_;
  Mode mode_;
  int listen_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::string headers_;
  std::atomic<int> requests_{0};
  std::atomic<bool> clientGone_{false};
  std::vector<int> held_;
  std::thread thread_;
};

}  // namespace testhttp
