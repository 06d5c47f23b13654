/*
 * Runs the stream against real files in a temporary folder, comparing the raw bytes on disk or
 * what a second stream reads back. Byte order, position and end of file belong to each stream, so
 * the order flag is set before the first multi-byte field. Writes may still be pending until
 * Close, which is why a test closes a stream before it reads the file directly. Failures show as
 * null, false, zeros or short text, not as exceptions, and opens that might block run in a child
 * process.
 */
#include "framework/core/BinaryStream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "framework/core/FolderItem.h"
#include "tests/framework/ChildProcess.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

class BinaryStreamTest : public ::testing::Test {
 protected:
  fw::FolderItem Item(const std::string& name) const { return fw::FolderItem(dir_ / name); }
  fwtest::TempFolder dir_;
};

// Writes 19 bytes in all: 2 + 2 + 4 + 4 for the numbers, three single bytes, then a length byte
// and three characters. The expected strings and the reads in the next test follow this order.
void WriteEveryKind(fw::BinaryStream& s) {
  s.WriteShort(-2);
  s.WriteUShort(0x1234);
  s.WriteLong(-1000);
  s.WriteUInt32(0xA1B2C3D4u);
  s.WriteBoolean(true);
  s.WriteBoolean(false);
  s.WriteByte(0x7F);
  s.WritePString("abc");
}

TEST_F(BinaryStreamTest, FieldsAreWrittenInTheFlaggedByteOrder) {
  // -1000 is FF FF FC 18 in big-endian order, and single bytes are the same in both strings. The
  // explicit 19 keeps the zero byte inside, and "abc" is a literal of its own because its letters
  // would otherwise be read as more hex digits of \x03.
  const std::string big("\xFF\xFE\x12\x34\xFF\xFF\xFC\x18\xA1\xB2\xC3\xD4\x01\x00\x7F\x03" "abc", 19);
  const std::string little("\xFE\xFF\x34\x12\x18\xFC\xFF\xFF\xD4\xC3\xB2\xA1\x01\x00\x7F\x03" "abc", 19);
  for (bool le : {false, true}) {
    auto file = Item(le ? "le" : "be");
    auto out = fw::BinaryStream::Create(file);
    ASSERT_TRUE(out);
    out->LittleEndian = le;
    WriteEveryKind(*out);
    EXPECT_EQ(out->Position(), 19);
    EXPECT_EQ(out->Length(), 19);
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(fwtest::ReadFile(file.NativePath()), le ? little : big);

    auto in = fw::BinaryStream::Open(file);
    ASSERT_TRUE(in);
    in->LittleEndian = le;
    EXPECT_EQ(in->ReadShort(), -2);
    EXPECT_EQ(in->ReadUShort(), 0x1234);
    EXPECT_EQ(in->ReadLong(), -1000);
    EXPECT_EQ(in->ReadUInt32(), 0xA1B2C3D4u);
    EXPECT_TRUE(in->ReadBoolean());
    EXPECT_FALSE(in->ReadBoolean());
    EXPECT_EQ(in->ReadByte(), 0x7F);
    EXPECT_FALSE(in->EndOfFile());
    EXPECT_EQ(in->ReadPString(), "abc");
    // At the end before any read goes past it.
    EXPECT_TRUE(in->EndOfFile());
  }
}

TEST_F(BinaryStreamTest, PStringIsCutTo255Bytes) {
  auto file = Item("p");
  auto out = fw::BinaryStream::Create(file);
  out->WritePString(std::string(300, 'x'));
  ASSERT_TRUE(out->Close());
  std::string bytes = fwtest::ReadFile(file.NativePath());
  // One length byte and 255 characters: a length byte cannot count further, so the other 45 are
  // dropped.
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 255);
}

TEST_F(BinaryStreamTest, BooleanReadsAnyNonZeroByteAsTrue) {
  fwtest::WriteFile(dir_ / "b", std::string("\x00\x01\x02\xFF", 4));
  auto in = fw::BinaryStream::Open(Item("b"));
  EXPECT_FALSE(in->ReadBoolean());
  EXPECT_TRUE(in->ReadBoolean());
  EXPECT_TRUE(in->ReadBoolean());
  EXPECT_TRUE(in->ReadBoolean());
}

TEST_F(BinaryStreamTest, ReadsPastTheEndGiveZerosAndShortTextWithoutThrowing) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(fw::BinaryStream&)> check;
  };
  // A field that does not fit is not pieced together from what is left: of three bytes the first
  // short takes two, the second gives 0 and still moves to the end at 3. Text is cut instead, so a
  // length byte of 10 before "abc" gives those three characters.
  const Case cases[] = {
      {"short cut in half", std::string("\x01\x02\x03", 3),
       [](fw::BinaryStream& s) {
         EXPECT_EQ(s.ReadShort(), 0x0102);
         EXPECT_EQ(s.ReadShort(), 0);
         EXPECT_EQ(s.Position(), 3);
       }},
      {"long with two bytes left", std::string("\x7F\x7F", 2),
       [](fw::BinaryStream& s) { EXPECT_EQ(s.ReadLong(), 0); }},
      {"pstring longer than the file", std::string("\x0A" "abc", 4),
       [](fw::BinaryStream& s) { EXPECT_EQ(s.ReadPString(), "abc"); }},
      {"pstring at the end", std::string(),
       [](fw::BinaryStream& s) { EXPECT_EQ(s.ReadPString(), ""); }},
      {"boolean at the end", std::string(),
       [](fw::BinaryStream& s) { EXPECT_FALSE(s.ReadBoolean()); }},
      {"read of a huge count", std::string("xyz"),
       [](fw::BinaryStream& s) {
         s.SetPosition(1);
         EXPECT_EQ(s.Read(int64_t{1} << 50), "yz");
       }},
      {"read beyond the end", std::string("xyz"),
       [](fw::BinaryStream& s) {
         s.SetPosition(10);
         EXPECT_EQ(s.Read(2), "");
         EXPECT_EQ(s.ReadUInt32(), 0u);
       }},
      {"read at a negative position", std::string("xyz"),
       [](fw::BinaryStream& s) {
         s.SetPosition(-2);
         EXPECT_EQ(s.Read(3), "");
         EXPECT_EQ(s.ReadShort(), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fwtest::WriteFile(dir_ / "f", c.bytes);
    auto in = fw::BinaryStream::Open(Item("f"));
    ASSERT_TRUE(in);
    // The expected 0x0102 relies on big-endian order.
    in->LittleEndian = false;
    EXPECT_NO_THROW(c.check(*in));
    // Holds for all the cases, even after a read at a negative position, so a loop that runs until
    // the end of the file stops there too.
    EXPECT_TRUE(in->EndOfFile());
  }
}

TEST_F(BinaryStreamTest, PositionIs64Bit) {
  // Just above 2^32, so a position held in 32 bits would wrap round to 10. Only one byte is
  // written; the gap before it reads back as zeros.
  const int64_t far = (int64_t{1} << 32) + 10;
  auto file = Item("sparse");
  auto out = fw::BinaryStream::Create(file);
  out->SetPosition(far);
  out->WriteByte(7);
  EXPECT_EQ(out->Length(), far + 1);
  ASSERT_TRUE(out->Close());
  EXPECT_EQ(file.Length(), far + 1);

  auto in = fw::BinaryStream::Open(file);
  EXPECT_EQ(in->Length(), far + 1);
  in->SetPosition(far);
  EXPECT_EQ(in->ReadByte(), 7);
  EXPECT_TRUE(in->EndOfFile());
  in->SetPosition(far - 1);
  EXPECT_EQ(in->ReadByte(), 0);
}

TEST_F(BinaryStreamTest, ReadWriteStreamOverwritesInPlaceAndReadsItsOwnWrites) {
  fwtest::WriteFile(dir_ / "rw", "abcdef");
  auto s = fw::BinaryStream::Open(Item("rw"), true);
  ASSERT_TRUE(s);
  s->SetPosition(2);
  s->Write("XY");
  s->SetPosition(1);
  // The file now holds "abXYef", so four bytes from position 1 span old and new data. The write at
  // 6, right at the end, then makes it longer.
  EXPECT_EQ(s->Read(4), "bXYe");
  s->SetPosition(6);
  s->Write("gh");
  EXPECT_EQ(s->Length(), 8);
  ASSERT_TRUE(s->Close());
  EXPECT_EQ(fwtest::ReadFile(dir_ / "rw"), "abXYefgh");
}

TEST_F(BinaryStreamTest, ReadBlockReadsWhatReadReadsWithoutACopy) {
  fwtest::WriteFile(dir_ / "rb", "0123456789");
  auto s = fw::BinaryStream::Open(Item("rb"), true);
  ASSERT_TRUE(s);
  s->SetPosition(8);
  s->Write("xy");  // pending writes are read back
  s->SetPosition(3);
  EXPECT_EQ(s->ReadBlock(4).Bytes(), "3456");
  EXPECT_EQ(s->Position(), 7);
  EXPECT_FALSE(s->EndOfFile());
  // Ten bytes are asked for at position 7 of a 10-byte file, so three come back, the last two from
  // the write above.
  EXPECT_EQ(s->ReadBlock(10).Bytes(), "7xy");  // short at the end
  EXPECT_TRUE(s->EndOfFile());
  EXPECT_EQ(s->ReadBlock(1).Size(), 0);
  s->SetPosition(-5);
  EXPECT_EQ(s->ReadBlock(3).Size(), 0);
}

TEST_F(BinaryStreamTest, LargeScatteredWritesAndReadsRoundTrip) {
  std::string pattern;
  // The i / 256 term shifts the values by one every 256 bytes, so data misplaced by 256 does not
  // match by chance.
  for (int i = 0; i < 300000; ++i) pattern.push_back(static_cast<char>(i * 7 + i / 256));
  auto file = Item("big");
  auto out = fw::BinaryStream::Create(file);
  // Writes the start, then the tail, and last fills the gap between with 50000 pieces of 3 bytes.
  // This mixes large writes, jumps backwards and many small writes in one file.
  out->Write(pattern.substr(0, 100000));
  out->SetPosition(250000);
  out->Write(pattern.substr(250000));
  out->SetPosition(100000);
  for (int i = 100000; i < 250000; i += 3) out->Write(pattern.substr(static_cast<size_t>(i), 3));
  ASSERT_TRUE(out->Close());
  ASSERT_EQ(fwtest::ReadFile(file.NativePath()), pattern);

  auto in = fw::BinaryStream::Open(file);
  // The first read takes 13 bytes, which makes the size odd, so the next ones ask for 70000 each;
  // the last gets the 19987 that remain.
  std::string back;
  while (!in->EndOfFile()) back += in->Read(back.size() % 2 ? 70000 : 13);
  EXPECT_EQ(back, pattern);
}

TEST_F(BinaryStreamTest, OpenGivesNilWhenTheFileCannotBeOpened) {
  fwtest::MakeFolder(dir_ / "folder");
  fwtest::WriteFile(dir_ / "locked", "x");
  ::chmod((dir_ / "locked").c_str(), 0);
  EXPECT_FALSE(fw::BinaryStream::Open(Item("missing")));
  EXPECT_FALSE(fw::BinaryStream::Open(Item("folder")));
  EXPECT_FALSE(fw::BinaryStream::Open(fw::FolderItem("")));
  EXPECT_FALSE(fw::BinaryStream::Create(Item("folder")));
  EXPECT_FALSE(fw::BinaryStream::Create(Item("missing/inside")));
  // Permission bits do not stop root, so this check only makes sense for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(fw::BinaryStream::Open(Item("locked")));
  }
}

TEST_F(BinaryStreamTest, CreateReplacesAnExistingFileAndALinkInItsPlace) {
  fwtest::WriteFile(dir_ / "old", "old contents, long");
  auto out = fw::BinaryStream::Create(Item("old"));
  out->Write("new");
  ASSERT_TRUE(out->Close());
  EXPECT_EQ(fwtest::ReadFile(dir_ / "old"), "new");

  fwtest::WriteFile(dir_ / "target", "keep me");
  ASSERT_EQ(::symlink((dir_ / "target").c_str(), (dir_ / "link").c_str()), 0);
  out = fw::BinaryStream::Create(Item("link"));
  ASSERT_TRUE(out);
  out->Write("fresh");
  ASSERT_TRUE(out->Close());
  // Create takes the place of the link itself. Had it followed the link, the target would have
  // been overwritten.
  EXPECT_EQ(fwtest::ReadFile(dir_ / "target"), "keep me");
  EXPECT_FALSE(Item("link").IsLink());
  EXPECT_EQ(fwtest::ReadFile(dir_ / "link"), "fresh");
}

TEST_F(BinaryStreamTest, WriteFailuresAreReportedByClose) {
  fwtest::WriteFile(dir_ / "ro", "abc");
  auto ro = fw::BinaryStream::Open(Item("ro"));
  // The stream was opened without the read-write argument, so the write cannot succeed; the error
  // is remembered until Close reports it.
  ro->WriteByte(1);
  EXPECT_TRUE(ro->WriteError());
  EXPECT_FALSE(ro->Close());
  EXPECT_EQ(fwtest::ReadFile(dir_ / "ro"), "abc");

  // A write the system refuses part-way: past the process's file size limit.
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 4;
  // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error instead.
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  auto big = fw::BinaryStream::Create(Item("big"));
  ASSERT_TRUE(big);
  // Set only after Create has succeeded, so that the write of 10 bytes against a limit of 4 is
  // what fails. Just the soft limit is lowered, which the process may raise again.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  big->Write(std::string(10, 'x'));
  bool synced = big->Sync();
  bool closed = big->Close();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldSignal);
  // Checked only after the limit and the signal are restored, so a failed check can still write
  // its output.
  EXPECT_FALSE(synced);
  EXPECT_FALSE(closed);

  auto ok = fw::BinaryStream::Create(Item("ok"));
  ok->Write("fine");
  EXPECT_TRUE(ok->Close());
  EXPECT_TRUE(ok->Close());  // a second close changes nothing
}

// What sits under a name may be no file at all: a FIFO with no writer
// blocks open(2) for ever and a device reads without end. Each open runs in a
// child process so that a hang fails the case instead of the whole run.
TEST_F(BinaryStreamTest, OnlyRegularFilesAreOpenedAndNothingBlocks) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fwtest::MakeFolder(dir_ / "folder");
  fwtest::WriteFile(dir_ / "target", "linked");
  ASSERT_EQ(::symlink((dir_ / "target").c_str(), (dir_ / "link").c_str()), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds; the structure was zeroed, so the path
  // always ends in a zero byte.
  std::strncpy(addr.sun_path, (dir_ / "sock").c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    const char* what;
    std::string path;
    bool readWrite;
    bool opens;
  };
  const Case cases[] = {
      {"a FIFO with no writer", dir_ / "fifo", false, false},
      {"a FIFO for reading and writing", dir_ / "fifo", true, false},
      {"a folder", dir_ / "folder", false, false},
      {"an endless device", "/dev/zero", false, false},
      {"a socket", dir_ / "sock", false, false},
      {"a link to a regular file", dir_ / "link", false, true},
      {"a link to a regular file, read-write", dir_ / "link", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The child reports 0 for no stream, 1 for the right contents and 2 for anything else, so a
    // stream opened on the wrong thing is not mistaken for a refusal.
    int result = fwtest::RunInChild([&] {
      auto s = fw::BinaryStream::Open(fw::FolderItem(c.path), c.readWrite);
      if (!s) return 0;
      return s->Read(100) == "linked" ? 1 : 2;
    });
    EXPECT_EQ(result, c.opens ? 1 : 0);
  }
  ::close(sock);
}

TEST_F(BinaryStreamTest, CreateRefusesWhatIsNotARegularFileAndLeavesItThere) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a planted FIFO", dir_ / "fifo"},
      {"a device", "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int result = fwtest::RunInChild([&] { return fw::BinaryStream::Create(fw::FolderItem(c.path)) ? 1 : 0; });
    EXPECT_EQ(result, 0);
  }
  struct stat st;
  // lstat looks at the name itself without opening it, which shows that the FIFO was neither
  // replaced nor removed.
  ASSERT_EQ(::lstat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(BinaryStreamTest, CreateUniqueGivesEachWriterItsOwnPrivateFile) {
  fw::FolderItem folder(dir_.Path());
  mode_t oldMask = ::umask(0);  // the file is private whatever the umask
  fw::Ref<fw::FolderItem> firstItem, secondItem;
  auto first = fw::BinaryStream::CreateUnique(folder, "prefs.new-", &firstItem);
  auto second = fw::BinaryStream::CreateUnique(folder, "prefs.new-", &secondItem);
  ::umask(oldMask);
  ASSERT_TRUE(first && second && firstItem && secondItem);
  EXPECT_NE(firstItem->NativePath(), secondItem->NativePath());
  for (const auto& item : {firstItem, secondItem}) {
    EXPECT_EQ(item->Parent()->NativePath(), dir_.Path());
    EXPECT_EQ(item->Name().rfind("prefs.new-", 0), 0u) << item->Name();
    // The name must be longer than the prefix: the part added to it is what makes it unique.
    EXPECT_GT(item->Name().size(), std::string("prefs.new-").size());
    struct stat st;
    ASSERT_EQ(::lstat(item->NativePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  // Two writers at once, field by field: neither sees the other's bytes.
  for (int i = 0; i < 3; ++i) {
    // The writes take turns, so two streams sharing a file would show mixed letters.
    first->WriteByte('a');
    second->WriteByte('b');
  }
  EXPECT_TRUE(first->Sync());
  EXPECT_TRUE(first->Close());
  EXPECT_TRUE(second->Close());
  EXPECT_EQ(fwtest::ReadFile(firstItem->NativePath()), "aaa");
  EXPECT_EQ(fwtest::ReadFile(secondItem->NativePath()), "bbb");

  std::set<std::string> names;
  // The streams are dropped at once but their files stay, so each new name has to avoid all the
  // earlier ones.
  for (int i = 0; i < 50; ++i) {
    fw::Ref<fw::FolderItem> item;
    ASSERT_TRUE(fw::BinaryStream::CreateUnique(folder, "x", &item));
    names.insert(item->Name());
  }
  EXPECT_EQ(names.size(), 50u);
}

TEST_F(BinaryStreamTest, CreateUniqueIsNilWhereNoNewFileCanBe) {
  fwtest::WriteFile(dir_ / "plain", "");
  struct Case {
    const char* what;
    std::string folder, prefix;
  };
  const Case cases[] = {
      {"a prefix that is a path", dir_.Path(), "../escape"},
      {"a missing folder", dir_ / "missing", "p"},
      {"a file for a folder", dir_ / "plain", "p"},
  };
  for (const auto& c : cases) {
    // Starts with a stale item to show that a failed call clears it, so a caller cannot go on with
    // an old path.
    fw::Ref<fw::FolderItem> item = std::make_shared<fw::FolderItem>("/stale");
    EXPECT_FALSE(fw::BinaryStream::CreateUnique(fw::FolderItem(c.folder), c.prefix, &item)) << c.what;
    EXPECT_FALSE(item) << c.what;
  }
  // Only "plain" is left in the folder: the failed calls put nothing there.
  EXPECT_EQ(fw::FolderItem(dir_.Path()).Count(), 1);
}

}  // namespace
