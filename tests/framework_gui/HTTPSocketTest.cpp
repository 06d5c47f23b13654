// The HTTP download against a real server on loopback: what each ending
// reports, in which order, and what it leaves in the file.
#include "framework/core/HTTPSocket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/core/System.h"
#include "framework/core/Thread.h"
#include "tests/framework_gui/LoopbackHttpServer.h"

namespace {

using testhttp::LoopbackHttpServer;

// The socket's events are expected to arrive during the short sleeps. The condition is tested once
// more after the deadline, so one met during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, int ms) {
  const int64_t end = fw::System::Ticks() + ms;
  while (!done() && fw::System::Ticks() < end) fw::Thread::Sleep(5);
  return done();
}

// The socket's callbacks append their names to events and keep their arguments in the fields
// below, so a test can check both the order of events and what they carried. Run performs one
// whole request and expects events to be empty beforehand, so a test clears it between requests.
class HTTPSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs side by side from sharing a file. A leftover is removed
    // because several tests check that no file appears.
    path = ::testing::TempDir() + "kp-http-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    socket.Connected = [this] { events.push_back("connected"); };
    socket.DownloadComplete = [this](const std::string& a, int s, const std::map<std::string, std::string>& h,
                                     const fw::FolderItem& f) {
      events.push_back("complete");
      address = a, status = s, headers = h, written = f.NativePath();
    };
    socket.Error = [this](int code) {
      events.push_back("error");
      errorCode = code;
    };
  }
  void TearDown() override { std::remove(path.c_str()); }
  // "connected" is only a stage on the way; a complete or error as the latest event is an ending.
  bool Ended() const { return !events.empty() && events.back() != "connected"; }
  void Run(const std::string& url) {
    ASSERT_TRUE(socket.Get(url, fw::FolderItem(path)));
    // Callbacks come later, from the waiting below, so a caller can finish its own setup after Get
    // returns.
    EXPECT_TRUE(events.empty()) << "no event fires inside Get";
    ASSERT_TRUE(WaitFor([this] { return Ended(); }, 5000));
    fw::Thread::Sleep(20);  // nothing further comes
    EXPECT_FALSE(socket.Busy());
  }

  fw::HTTPSocket socket;
  std::string path, address, written;
  std::vector<std::string> events;
  int status = 0, errorCode = 0;
  std::map<std::string, std::string> headers;
};

TEST_F(HTTPSocketTest, AnswersAreWrittenWhateverTheStatus) {
  struct Case {
    int status;
    std::string body;
  };
  // A 404 is an answer like any other and ends in complete, and an empty body still produces a
  // file.
  for (const Case& c : {Case{200, "2.0\nhttps://example.com/\n"}, Case{404, "<html>gone</html>"}, Case{200, ""}}) {
    SCOPED_TRACE(c.status);
    events.clear();
    LoopbackHttpServer server(c.status, c.body);
    const std::string url = server.Url("/v.txt");
    Run(url);
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "complete"}));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(address, url);
    EXPECT_EQ(written, path);
    // Indexing adds an empty string for a missing header, which fails here even for the empty
    // body, where "0" is expected.
    EXPECT_EQ(headers["Content-Length"], std::to_string(c.body.size()));
    // Checked apart from the content, since for an empty body the content alone may not tell an
    // empty file from none.
    EXPECT_TRUE(fw::FolderItem(path).Exists());
    EXPECT_EQ(fw::FolderItem(path).ReadAll(), c.body);
  }
}

TEST_F(HTTPSocketTest, FailuresReportErrorAndWriteNothing) {
  // 3 MiB against the cap of 64 KiB set below, 48 times too much.
  const std::string big(3 * 1024 * 1024, 'x');
  LoopbackHttpServer large(200, big);
  LoopbackHttpServer silent(200, "", LoopbackHttpServer::Mode::Silent);
  struct Case {
    const char* name;
    std::string url;
    int code;  // 0: any of the platform's own codes
  };
  const Case cases[] = {
      {"body past the cap", large.Url("/v.txt"), fw::HTTPSocket::kErrorTooLarge},
      {"server that never answers", silent.Url("/v.txt"), fw::HTTPSocket::kErrorTimedOut},
      {"refused", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/v.txt", 0},
      {"not http", "ftp://127.0.0.1/v.txt", fw::HTTPSocket::kErrorAddress},
      {"no address", "", fw::HTTPSocket::kErrorAddress},
  };
  // Both limits hold for every row of the table; the 300 ms are what end the request to the silent
  // server.
  socket.SetMaxBodyBytes(64 * 1024);
  socket.SetTimeLimit(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    errorCode = 0;
    const int64_t start = fw::System::Ticks();
    // Run requires Get to return true, so even an unusable or empty address is accepted first and
    // reported through Error afterwards.
    Run(c.url);
    EXPECT_LT(fw::System::Ticks() - start, 3000);
    // A failed ASSERT inside Run leaves only Run, not this test, and back() on an empty vector is
    // undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "error");
    // Exactly one error and no complete. Whether "connected" came first is left open, as the rows
    // fail at different stages.
    EXPECT_EQ(std::count(events.begin(), events.end(), "error"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "complete"), 0);
    if (c.code != 0) EXPECT_EQ(errorCode, c.code);
    else EXPECT_GT(errorCode, 0);
    EXPECT_FALSE(fw::FolderItem(path).Exists());
  }
}

// Headers are capped like the body, and the time limit ends a transfer for
// good: a server that never ends its headers sees its connection closed
// there and then, and nothing of the transfer goes on.
TEST_F(HTTPSocketTest, EndlessHeadersEndAtTheCapOrTheLimitWithTheConnectionClosed) {
  struct Case {
    const char* name;
    // The second row's cap, 2 to the power of 40, is far more than can arrive in 300 ms, so only
    // the time limit can end that transfer.
    int64_t headerCap;
    int code;
  };
  const Case cases[] = {
      {"header cap", 64 * 1024, fw::HTTPSocket::kErrorTooLarge},
      {"time limit", int64_t{1} << 40, fw::HTTPSocket::kErrorTimedOut},
  };
  socket.SetTimeLimit(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row, so that ClientGone starts out false.
    LoopbackHttpServer endless(200, "", LoopbackHttpServer::Mode::EndlessHeaders);
    socket.SetMaxHeaderBytes(c.headerCap);
    events.clear();
    const int64_t start = fw::System::Ticks();
    Run(endless.Url("/v.txt"));
    EXPECT_LT(fw::System::Ticks() - start, 3000);
    // No "connected" here, although the server accepted and sent data: that event does not come
    // while the headers are unfinished.
    EXPECT_EQ(events, std::vector<std::string>{"error"});
    EXPECT_EQ(errorCode, c.code);
    EXPECT_FALSE(fw::FolderItem(path).Exists());
    // The server notices the closed connection only when a later send fails, so this is waited for
    // rather than read once.
    EXPECT_TRUE(WaitFor([&] { return endless.ClientGone(); }, 2000)) << "the connection was left open";
  }
}

// A redirect is followed (once more than the limit is refused); headers
// under the cap and a body in chunks arrive whole.
TEST_F(HTTPSocketTest, RedirectsAreFollowedToTheAnswer) {
  LoopbackHttpServer target(200, "2.0\nhttps://example.com/\n");
  // The extra header line carries its own line ending, because the server pastes it into the reply
  // unchanged.
  LoopbackHttpServer hop(302, "moved", LoopbackHttpServer::Mode::Answer,
                         "Location: " + target.Url("/final.txt") + "\r\n");
  Run(hop.Url("/v.txt"));
  // Two servers were contacted, yet the redirect stays hidden: one "connected", and the status and
  // body of the final answer.
  EXPECT_EQ(events, (std::vector<std::string>{"connected", "complete"}));
  EXPECT_EQ(status, 200);
  // The address reported is the one asked for, not the one the redirect led to.
  EXPECT_EQ(address, hop.Url("/v.txt"));
  EXPECT_EQ(fw::FolderItem(path).ReadAll(), "2.0\nhttps://example.com/\n");
  EXPECT_EQ(target.Requests(), 1);

  // A relative Location that points back at itself, so every answer causes another request until
  // the socket gives up.
  LoopbackHttpServer loop(302, "", LoopbackHttpServer::Mode::Answer, "Location: /v.txt\r\n");
  // The first half left a file behind, which would defeat the check that the failed request writes
  // none.
  std::remove(path.c_str());
  events.clear();
  Run(loop.Url("/v.txt"));
  EXPECT_EQ(events.back(), "error");
  // The first request plus at most five followed redirects.
  EXPECT_LE(loop.Requests(), 6);
  EXPECT_FALSE(fw::FolderItem(path).Exists());
}

TEST_F(HTTPSocketTest, SecondGetWhileBusyIsRefused) {
  LoopbackHttpServer silent(200, "", LoopbackHttpServer::Mode::Silent);
  socket.SetTimeLimit(200);
  ASSERT_TRUE(socket.Get(silent.Url("/a"), fw::FolderItem(path)));
  EXPECT_TRUE(socket.Busy());
  // The refused call returns false and raises no event of its own; the single error counted below
  // belongs to the first request.
  EXPECT_FALSE(socket.Get(silent.Url("/b"), fw::FolderItem(path)));
  ASSERT_TRUE(WaitFor([this] { return Ended(); }, 3000));
  EXPECT_EQ(std::count(events.begin(), events.end(), "error"), 1);
  // Over: the socket takes the next request.
  LoopbackHttpServer server(200, "ok");
  events.clear();
  Run(server.Url("/c"));
  EXPECT_EQ(events.back(), "complete");
}

TEST_F(HTTPSocketTest, DisconnectEndsSilently) {
  LoopbackHttpServer silent(200, "", LoopbackHttpServer::Mode::Silent);
  socket.SetTimeLimit(100);
  ASSERT_TRUE(socket.Get(silent.Url("/a"), fw::FolderItem(path)));
  // Waits until the server has accepted, so that Disconnect breaks off a transfer under way and
  // not one still starting.
  WaitFor([&] { return silent.Requests() > 0; }, 2000);
  socket.Disconnect();
  // Longer than the 100 ms limit, so a time limit still running after Disconnect would show up as
  // an error event.
  fw::Thread::Sleep(250);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(socket.Busy());
}

}  // namespace
