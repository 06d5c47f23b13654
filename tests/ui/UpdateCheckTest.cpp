// The update check against a real server on loopback, and the offer's sheet:
// which answers make an offer, that every other ending starts the device
// search and leaves no version file, and what the sheet shows and does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/App.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/System.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/framework_gui/LoopbackHttpServer.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/MainWindow.h"
#include "ui/NewVersionWindow.h"
#include "ui/VersionThread.h"

namespace {

using testhttp::LoopbackHttpServer;
using fw::testing::DialogScript;

// Asks done() about every 5 ms until it holds or the time is up. The sleep also lets the check's
// thread and the timers go on. The answer is asked for once more at the end, so a condition that
// came true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, int ms) {
  const int64_t end = fw::System::Ticks() + ms;
  while (!done() && fw::System::Ticks() < end) fw::Thread::Sleep(5);
  return done();
}

// The version of the program under test, so that the cases stay right when it changes.
std::string Running() { return fw::Application::Instance()->ShortVersion(); }

// Where a check would leave its download. Null when the system has no temporary folder.
fw::Ref<fw::FolderItem> VersionFile() {
  auto t = fw::SpecialFolder::Temporary();
  return t ? t->Child(VersionThread::kVersionFileName) : nullptr;
}

// Runs each test against the real main window. A check ends in one of two states that the tests
// can see: the offer's sheet is up, or FindiPodTimer repeats, which is the device search.
class UpdateCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A static local is made on the first call only, so the derived fixture, which runs this
    // function again for its own suite, still shares the one App.
    static App app;
    (void)app;
  }
  void SetUp() override {
    Module1::ResetToStartValues();
    config = fixtures::MakeTempFolder("kp-update");
    // The environment is set before the main window is made, because the window reads it for its
    // own check at open.
    env.Set("XDG_CONFIG_HOME", config);
    // The window's own check at open is refused at once and over before the test's.
    env.Set("KESTROVA_UPDATE_CHECK", "on");
    env.Set("KESTROVA_WEB_HOST", "127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()));
    MainWindow& w = MainWindow::Instance();
    EXPECT_TRUE(fw::Thread::RunUntilIdle(5000));
    // The refused check has just started the search. Without turning the timer off, SearchOn()
    // would be true before the test's own check had even begun.
    w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
    // Room for a loaded machine; the silent server's test sets a short limit.
    w.TCPSocket1.SetTimeLimit(10000);
    // A search that starts finds nothing to load while the flag stands.
    Module1::BuildThreadRunning = true;
    DialogScript::Clear();
  }
  void TearDown() override {
    // The sheet goes first, since closing it starts the search on the main window and so needs
    // that window. Then the threads run out, and only after that does the main window close.
    if (NewVersionWindow::Exists()) NewVersionWindow::Instance().Close();
    fw::Thread::RunUntilIdle(3000);
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    Module1::ResetToStartValues();
    DialogScript::Clear();
  }
  static bool SearchOn() { return MainWindow::Instance().FindiPodTimer.Mode() == fw::Timer::ModeMultiple; }
  // Exists() is asked first so that the question itself does not make a sheet. A sheet that exists
  // but is not shown is no offer yet.
  static bool OfferUp() { return NewVersionWindow::Exists() && NewVersionWindow::Instance().Visible(); }

  // Runs a check against url until it offers or starts the search.
  void Check(const std::string& url) {
    Module1::downloadSite = url;
    MainWindow::Instance().CheckVersion();
    // A failed ASSERT leaves only this function. The test goes on after it, and its own checks
    // then report the state.
    ASSERT_TRUE(WaitFor([] { return OfferUp() || SearchOn(); }, 5000));
  }

  ScopedEnv env;
  std::string config;
};

TEST_F(UpdateCheckTest, OnlyANewerVersionIsOffered) {
  const std::string page = "\nhttps://example.com/download\n";
  // 3,145,728 nines: digits only, so it has the look of a much newer version, and still no offer
  // may come of it.
  const std::string big(3 * 1024 * 1024, '9');
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool offer;
  };
  // Adding ".1" to the running version makes a newer one whatever that version is: 1.2 becomes
  // 1.2.1. Each refused case spoils one thing, so "error page" carries a body that would be
  // offered with status 200, and the last case ends in a byte that is not complete UTF-8.
  const Case cases[] = {
      {"newer", 200, Running() + ".1" + page + "Faster::Smaller", true},
      {"newer, CR LF", 200, "999\r\nhttp://example.com/x\r\n", true},
      {"same", 200, Running() + page, false},
      {"older", 200, "0.0.0.1" + page, false},
      {"error page", 404, "999" + page, false},
      {"empty", 200, "", false},
      {"megabytes", 200, big + page, false},
      {"not a version", 200, "<html>" + page, false},
      {"not a web address", 200, "999\nftp://example.com/x\n", false},
      {"one line", 200, "999\n", false},
      {"not UTF-8", 200, "999" + page + "caf\xe9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended with the search on, which would end this wait at once.
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    LoopbackHttpServer server(c.status, c.body);
    Check(server.Url("/kestrovaphoto/kestrova_photo_version.txt"));
    EXPECT_EQ(OfferUp(), c.offer);
    EXPECT_EQ(SearchOn(), !c.offer) << "the search waits for the sheet only";
    // Asked while the sheet is still up, so the file has to be gone before the user answers.
    EXPECT_FALSE(VersionFile()->Exists());
    if (c.offer) {
      // Declining the offer closes the sheet at once and starts the search that had waited for it.
      NewVersionWindow::Instance().PushButton1.Push();
      EXPECT_FALSE(NewVersionWindow::Exists());
      EXPECT_TRUE(SearchOn());
    }
    // The thread must end before the next round, as a check asked for while another is running is
    // ignored. It also has to end before this round's server goes away.
    EXPECT_TRUE(fw::Thread::RunUntilIdle(3000));
  }
  EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(UpdateCheckTest, NoAnswerStartsTheSearchSilently) {
  LoopbackHttpServer silent(200, "", LoopbackHttpServer::Mode::Silent);
  // Replaces the 10 seconds from SetUp, so the silent server costs the test 300 ms.
  MainWindow::Instance().TCPSocket1.SetTimeLimit(300);
  const std::string urls[] = {silent.Url("/v.txt"),
                              "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/v.txt"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    const int64_t start = fw::System::Ticks();
    Check(url);
    // Far above the 300 ms limit, to allow for a slow machine, yet below the 10 seconds of SetUp,
    // so it fails if the short limit is not used.
    EXPECT_LT(fw::System::Ticks() - start, 3000);
    EXPECT_TRUE(SearchOn());
    EXPECT_FALSE(OfferUp());
    EXPECT_FALSE(VersionFile()->Exists());
    EXPECT_TRUE(fw::Thread::RunUntilIdle(3000));
  }
  EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(UpdateCheckTest, OfferStoresTheFileAndASecondCheckIsIgnored) {
  // Set beforehand to show that an answer of two lines leaves the old features alone.
  Module1::webFeatures = "kept";
  LoopbackHttpServer twoLines(200, "999\nhttps://example.com/a\n");
  Check(twoLines.Url("/v.txt"));
  ASSERT_TRUE(OfferUp());
  EXPECT_EQ(Module1::webVersion, "999");
  EXPECT_EQ(Module1::webaddress, "https://example.com/a");
  EXPECT_EQ(Module1::webFeatures, "kept") << "a file without line 3 keeps the features";
  // While this check waits on its sheet another one does not start.
  LoopbackHttpServer other(200, "1000\nhttps://example.com/b\nx\n");
  MainWindow::Instance().CheckVersion();
  // Time enough for a second check, had one started, to reach the server and be counted.
  fw::Thread::Sleep(100);
  EXPECT_EQ(other.Requests(), 0);
  NewVersionWindow::Instance().PushButton1.Push();
  // The first check ends only after its sheet is closed. The next CheckVersion would be ignored
  // before that.
  ASSERT_TRUE(fw::Thread::RunUntilIdle(3000));

  LoopbackHttpServer three(200, "999\nhttps://example.com/a\nOne::Two\n");
  MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  Check(three.Url("/v.txt"));
  ASSERT_TRUE(OfferUp());
  EXPECT_EQ(Module1::webFeatures, "One::Two");
  NewVersionWindow& sheet = NewVersionWindow::Instance();
  EXPECT_EQ(sheet.StaticText2.Text(), "There is a new version (999) of " + Module1::kApplicationName() +
                                          " available. Would you like to download this new version?");
  EXPECT_EQ(sheet.StaticText4.Text(), "One\rTwo");
  std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
  // Opened so that the picture shows the features as well.
  sheet.DisclosureTriangle1.Push();
  fw::Thread::Sleep(50);
  auto shot = fw::testing::ScreenShot(sheet);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/new-version.png")));
}

TEST(NewVersionTexts, PlaceholdersAndLineBreaks) {
  const std::string q = NewVersionWindow::kNewVersionAvail();
  EXPECT_EQ(NewVersionWindow::FilledQuestion(q, "2.1", "Kestrova Photo"),
            "There is a new version (2.1) of Kestrova Photo available. Would you like to download this new version?");
  EXPECT_EQ(NewVersionWindow::FilledQuestion("", "", "N"), "");
  // The first of each only; the version goes in before the name is looked for.
  EXPECT_EQ(NewVersionWindow::FilledQuestion("(?\?\?\?)(?\?\?\?) $$$$", "v$$$$", "N"), "(vN)(?\?\?\?) $$$$");
  struct Case {
    const char* in;
    const char* out;
  };
  // Pairs are taken from the left: in "a:::b" the first two colons become the line break and the
  // third stays. Four colons are two pairs, so they give two breaks with nothing between.
  for (const Case& c : {Case{"a::b::c", "a\rb\rc"}, Case{"a:::b", "a\r:b"}, Case{"::::", "\r\r"},
                        Case{"plain text", "plain text"}, Case{"", ""}}) {
    EXPECT_EQ(NewVersionWindow::FeatureLines(c.in), c.out) << c.in;
  }
}

TEST(VersionNumbers, ComparedPartByPart) {
  EXPECT_GT(VersionThread::CompareVersions("1.10", "1.9"), 0);
  EXPECT_EQ(VersionThread::CompareVersions("1.2", "1.2.0"), 0);
  EXPECT_LT(VersionThread::CompareVersions("1.2", "1.2.1"), 0);
  EXPECT_GT(VersionThread::CompareVersions("2", "1.99.99"), 0);
  // Each part needs at least one digit and nothing but digits, and blanks around the number are
  // not trimmed.
  for (const char* bad : {"", "1.", ".1", "1..2", "1.2b", " 1", "v1"})
    EXPECT_FALSE(VersionThread::IsVersionNumber(bad)) << bad;
  // Only http and https count, a host must follow the slashes, and a blank spoils the address. The
  // scheme may be in capitals.
  for (const char* bad : {"ftp://x", "https://", "http:///x", "https://a b", "javascript:alert(1)", "example.com"})
    EXPECT_FALSE(VersionThread::IsWebAddress(bad)) << bad;
  EXPECT_TRUE(VersionThread::IsWebAddress("HTTPS://example.com/dl?x=1"));
}

// Shows the sheet directly, without a server or a check, on top of the same main window.
class NewVersionWindowTest : public UpdateCheckTest {
 protected:
  // The three values are set before the sheet is made, since it takes its texts and its page from
  // them. ShowModalWithin returns while the sheet is up, which is what lets the tests push its
  // buttons.
  NewVersionWindow& ShowSheet(const std::string& features, const std::string& address = "https://example.com/dl") {
    Module1::webVersion = "9.9";
    Module1::webaddress = address;
    Module1::webFeatures = features;
    NewVersionWindow& w = NewVersionWindow::Instance();
    w.ShowModalWithin(MainWindow::Instance());
    return w;
  }
};

TEST_F(NewVersionWindowTest, TriangleTogglesAHeightThatFitsTheFeatures) {
  NewVersionWindow& w = ShowSheet("One::Two");
  EXPECT_EQ(w.Height(), NewVersionWindow::kClosedHeight);
  EXPECT_FALSE(w.DisclosureTriangle1.Value());
  w.DisclosureTriangle1.Push();
  EXPECT_TRUE(w.DisclosureTriangle1.Value());
  EXPECT_EQ(w.Height(), NewVersionWindow::kOpenHeight);
  w.SetHeight(300);  // the user's own size is not kept
  w.DisclosureTriangle1.Push();
  EXPECT_EQ(w.Height(), NewVersionWindow::kClosedHeight);
  // Closed so that the next ShowSheet makes a new sheet with the new features. The reference w
  // must not be used after this.
  w.Close();

  // Twenty features: the open sheet grows to show them all.
  std::string many = "Feature 1";
  // Joins the names with "::" between them and none at the end, so there are exactly twenty lines.
  for (int i = 2; i <= 20; ++i) many += "::Feature " + std::to_string(i);
  NewVersionWindow& tall = ShowSheet(many);
  tall.DisclosureTriangle1.Push();
  EXPECT_GT(tall.Height(), NewVersionWindow::kOpenHeight);
  // The lower edge of the text must lie inside the sheet, and its height must allow at least 12
  // for each of the twenty lines, 240 in all.
  EXPECT_LE(tall.StaticText4.Top() + tall.StaticText4.Height(), tall.Height());
  EXPECT_GE(tall.StaticText4.Height(), 20 * 12);
}

// The question is set in italics: upright, the same text draws otherwise.
TEST_F(NewVersionWindowTest, TheQuestionIsInItalics) {
  NewVersionWindow& w = ShowSheet("");
  auto shown = w.StaticText2.Grab();
  w.StaticText2.SetItalic(false);
  auto upright = w.StaticText2.Grab();
  // The loops below read both pictures at the same x, so the widths have to agree.
  ASSERT_EQ(shown->Width(), upright->Width());
  int differing = 0;
  for (int y = 0; y < shown->Height(); ++y)
    for (int x = 0; x < shown->Width(); ++x)
      differing += shown->RGBSurface().Pixel(x, y) != upright->RGBSurface().Pixel(x, y);
  // A margin, so that a few stray pixels do not pass for slanted letters.
  EXPECT_GT(differing, 100);
  w.Close();
}

// The page is handed over first, and once that has worked the program asks to quit.
TEST_F(NewVersionWindowTest, YesOpensThePageAndQuits) {
  NewVersionWindow& w = ShowSheet("");
  w.YesButton.Push();
  ASSERT_FALSE(DialogScript::Shown().empty());
  EXPECT_EQ(DialogScript::Shown().back().kind, "showurl");
  EXPECT_EQ(DialogScript::Shown().back().message, "https://example.com/dl");
  EXPECT_TRUE(fw::Application::Instance()->QuitRequested());
  EXPECT_FALSE(NewVersionWindow::Instance().Visible());
}

// An address that is not a web address never reaches the desktop: the box is the only entry. The
// sheet closes and the search starts, as after No.
TEST_F(NewVersionWindowTest, YesWithAnAddressThatCannotBeOpenedShowsIt) {
  NewVersionWindow& w = ShowSheet("", "not a page");
  w.YesButton.Push();
  ASSERT_EQ(DialogScript::Shown().size(), 1u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "msgbox");
  EXPECT_NE(DialogScript::Shown()[0].message.find("not a page"), std::string::npos);
  EXPECT_FALSE(NewVersionWindow::Exists());
  EXPECT_TRUE(SearchOn());
}

// Here the address is good but the hand-over fails, so both entries are there in that order. The
// program must not quit then, and the search shows that it goes on.
TEST_F(NewVersionWindowTest, YesWhenTheDesktopCannotOpenThePageShowsItAndStays) {
  NewVersionWindow& w = ShowSheet("");
  DialogScript::RefuseNextHandOffs(1);
  w.YesButton.Push();
  ASSERT_EQ(DialogScript::Shown().size(), 2u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "showurl");
  EXPECT_EQ(DialogScript::Shown()[1].kind, "msgbox");
  EXPECT_NE(DialogScript::Shown()[1].message.find("https://example.com/dl"), std::string::npos);
  EXPECT_TRUE(SearchOn());  // the program goes on
}

// The timer is turned off between the halves. Otherwise the search from the first close would
// satisfy the check after the second.
TEST_F(NewVersionWindowTest, AnyCloseStartsTheSearch) {
  // As the application's quit closes it.
  ShowSheet("").Close();
  EXPECT_FALSE(NewVersionWindow::Exists());
  EXPECT_TRUE(SearchOn());
  // Its close box, as No.
  MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  NewVersionWindow& w = ShowSheet("");
  EXPECT_TRUE(fw::testing::HasCloseBox(w));
  fw::testing::UserCloses(w);
  fw::Thread::Sleep(1);
  EXPECT_FALSE(NewVersionWindow::Exists());
  EXPECT_TRUE(SearchOn());
}

}  // namespace
