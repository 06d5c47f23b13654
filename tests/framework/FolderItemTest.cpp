/*
 * Exercises fw::FolderItem on real files, links, FIFOs and devices: naming, listing, kinds,
 * deleting, copying, dates, reading and path resolution. The fixture's temporary folder holds the
 * entries that tests create, and the items under test are built from paths inside it. Results are
 * mostly checked by another route than the item that did the work, such as a fresh item, a plain
 * file read or stat. Failures are expected as a false or empty result, an error code on the item
 * that was called, or NilObjectException from ReadAll.
 */
#include "framework/core/FolderItem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "framework/core/Date.h"
#include "framework/core/Exceptions.h"
#include "tests/framework/ChildProcess.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

class FolderItemTest : public ::testing::Test {
 protected:
  // Each call builds a new item, so a change made through one item and seen through another must
  // have come from the file system.
  fw::FolderItem Dir() const { return fw::FolderItem(dir_.Path()); }
  // Joins the path directly instead of going through Child, so a name with a slash such as
  // "missing/new" is possible here.
  fw::FolderItem Item(const std::string& name) const { return fw::FolderItem(dir_ / name); }
  fwtest::TempFolder dir_;
};

std::vector<std::string> Names(const fw::FolderItem& folder) {
  std::vector<std::string> names;
  // The count is taken once. If Item then finds fewer entries, the null result becomes "<nil>" and
  // shows up in the comparison instead of crashing the test.
  int n = folder.Count();
  for (int i = 1; i <= n; ++i) {
    auto item = folder.Item(i);
    names.push_back(item ? item->Name() : "<nil>");
  }
  return names;
}

// The deletion walk the program uses: list first, files then folders, the
// folder itself last.
void DeleteTree(fw::FolderItem& f) {
  // Items are numbered by position, so deleting during the listing would move later entries down
  // and skip some. Collecting them first avoids that.
  std::vector<fw::Ref<fw::FolderItem>> files, folders;
  if (f.Exists() && f.Directory()) {
    for (int i = 1; i <= f.Count(); ++i) {
      auto e = f.Item(i);
      (e->Directory() ? folders : files).push_back(e);
    }
  }
  // A link to a folder lands here too, since Directory() is false for links. Delete then removes
  // the link, and the walk does not enter its target.
  for (auto& e : files) e->Delete();
  for (auto& e : folders) DeleteTree(*e);
  // Has to come last, because Delete refuses a folder that still has entries.
  if (f.Exists()) f.Delete();
}

TEST_F(FolderItemTest, ChildIsNilOnlyForNamesThatAreNotOneComponent) {
  // The explicit length keeps the NUL inside the name. As a plain C string it would end at "a",
  // which is a valid name.
  const std::string bad[] = {"", ".", "..", "a/b", "/", "/etc", "../x", std::string("a\0b", 3)};
  for (const auto& name : bad) EXPECT_FALSE(Dir().Child(name)) << "'" << name << "'";

  // Three dots, a colon and a backslash have no special meaning in a POSIX path, so these are
  // ordinary single components.
  const std::string good[] = {"...", " ", ".hidden", "a b", "caf\xC3\xA9", "a:b", "x\\y"};
  for (const auto& name : good) {
    auto c = Dir().Child(name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->NativePath(), dir_ / name);
    EXPECT_EQ(c->Name(), name);
    // Child gives an item for a valid name even when nothing is there yet. Null is kept for bad
    // names.
    EXPECT_FALSE(c->Exists());
  }
  // The root already ends in a slash, so the join must not produce "//etc".
  EXPECT_EQ(fw::FolderItem("/").Child("etc")->NativePath(), "/etc");
}

TEST_F(FolderItemTest, NameAndParentOfPaths) {
  struct Case {
    std::string path, name, parent;
  };
  // The root is its own name and has no parent, written here as an empty string. A trailing slash
  // adds no component, so "/a/b/" is still b in /a.
  const Case cases[] = {
      {"/", "/", ""},
      {"/a", "a", "/"},
      {"/a/b", "b", "/a"},
      {"/a/b/", "b", "/a"},
  };
  for (const auto& c : cases) {
    fw::FolderItem f(c.path);
    EXPECT_EQ(f.Name(), c.name) << c.path;
    auto p = f.Parent();
    EXPECT_EQ(p ? p->NativePath() : "", c.parent) << c.path;
  }
}

TEST_F(FolderItemTest, ItemsAreOneBasedInByteOrderOfTheirNames) {
  for (const char* n : {"b", "a2", "C", "a"}) fwtest::WriteFile(dir_ / n, "");
  fwtest::MakeFolder(dir_ / "B");
  auto dir = Dir();
  // Capitals come before small letters in byte order, and the folder B is sorted among the files
  // rather than grouped apart.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"B", "C", "a", "a2", "b"}));
  EXPECT_FALSE(dir.Item(0));
  // One past the last of five entries.
  EXPECT_FALSE(dir.Item(6));
  EXPECT_FALSE(dir.Item(-1));
  EXPECT_EQ(dir.Item(1)->NativePath(), dir_ / "B");

  // A plain file or a missing path lists as empty rather than failing.
  EXPECT_EQ(Item("a").Count(), 0);
  EXPECT_FALSE(Item("a").Item(1));
  EXPECT_EQ(Item("missing").Count(), 0);
}

TEST_F(FolderItemTest, ListingFollowsChangesToTheFolder) {
  auto dir = Dir();
  fwtest::WriteFile(dir_ / "one", "");
  fwtest::WriteFile(dir_ / "two", "");
  // This listing fills whatever dir may remember, so the checks below show that the same item
  // notices later changes.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"one", "two"}));
  Item("one").Delete();
  // With "one" gone, "two" moves from position 2 to position 1.
  EXPECT_EQ(dir.Item(1)->Name(), "two");
  EXPECT_FALSE(dir.Item(2));
  fwtest::WriteFile(dir_ / "three", "");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"three", "two"}));
}

TEST_F(FolderItemTest, ListingOfAFolderUnchangedForAWhileStillSeesTheNextChange) {
  fwtest::WriteFile(dir_ / "one", "");
  fwtest::WriteFile(dir_ / "two", "");
  // Past the window in which file times cannot tell changes apart.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  auto dir = Dir();
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"one", "two"}));
  Item("two").Delete();
  // One entry goes and one comes, so the count stays at two and a check of the count alone would
  // miss the change.
  fwtest::WriteFile(dir_ / "zero", "");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"one", "zero"}));
}

TEST_F(FolderItemTest, KindsOfItem) {
  fwtest::WriteFile(dir_ / "file", "abc");
  fwtest::MakeFolder(dir_ / "folder");
  ASSERT_EQ(::symlink((dir_ / "folder").c_str(), (dir_ / "folderlink").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "nowhere").c_str(), (dir_ / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "file").c_str(), (dir_ / "filelink").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool exists, directory, file, link;
    int64_t length;
  };
  // Existence is that of the entry itself, so a dangling link exists. A link to a file counts as a
  // file with its target's length, 3, but a link to a folder is not a directory, which keeps tree
  // walks from entering it. A FIFO exists without being a file or a folder.
  const Case cases[] = {
      {"file", true, false, true, false, 3},
      {"folder", true, true, false, false, 0},
      {"folderlink", true, false, false, true, 0},
      {"filelink", true, false, true, true, 3},
      {"dangling", true, false, false, true, 0},
      {"fifo", true, false, false, false, 0},
      {"missing", false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    auto f = Item(c.name);
    EXPECT_EQ(f.Exists(), c.exists) << c.name;
    EXPECT_EQ(f.Directory(), c.directory) << c.name;
    EXPECT_EQ(f.IsFile(), c.file) << c.name;
    EXPECT_EQ(f.IsLink(), c.link) << c.name;
    EXPECT_EQ(f.Length(), c.length) << c.name;
  }
  EXPECT_TRUE(fw::FolderItem("/dev/null").Exists());
  EXPECT_FALSE(fw::FolderItem("/dev/null").IsFile());
}

TEST_F(FolderItemTest, DeleteRemovesFilesAndEmptyFoldersOnly) {
  fwtest::WriteFile(dir_ / "file", "x");
  fwtest::MakeFolder(dir_ / "empty");
  fwtest::MakeFolder(dir_ / "full");
  fwtest::WriteFile(dir_ / "full/inner", "x");
  struct Case {
    const char* name;
    bool deleted;
  };
  const Case cases[] = {{"file", true}, {"empty", true}, {"full", false}, {"missing", false}};
  for (const auto& c : cases) {
    auto f = Item(c.name);
    EXPECT_EQ(f.Delete(), c.deleted) << c.name;
    // The error code is zero exactly when Delete succeeded, so callers can rely on either one.
    EXPECT_EQ(f.LastErrorCode() == 0, c.deleted) << c.name;
  }
  EXPECT_FALSE(Item("file").Exists());
  EXPECT_FALSE(Item("empty").Exists());
  // The refused delete must leave the contents alone as well as the folder.
  EXPECT_TRUE(fw::FolderItem(dir_ / "full/inner").Exists());
}

TEST_F(FolderItemTest, DeletingATreeNeverFollowsLinksOutOfIt) {
  fwtest::TempFolder outside;
  fwtest::WriteFile(outside / "precious", "keep");
  fwtest::MakeFolder(outside / "sub");
  fwtest::MakeFolder(dir_ / "tree");
  fwtest::MakeFolder(dir_ / "tree/nested");
  fwtest::WriteFile(dir_ / "tree/nested/file", "x");
  // The dangerous case: if this link passed for a folder, the walk would list the outside folder
  // and delete "precious" and "sub" from there.
  ASSERT_EQ(::symlink(outside.Path().c_str(), (dir_ / "tree/nested/out").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "precious").c_str(), (dir_ / "tree/filelink").c_str()), 0);

  auto tree = Item("tree");
  // The top level deletes filelink and then enters nested, where file and out go as files,
  // followed by nested and finally tree.
  DeleteTree(tree);
  EXPECT_FALSE(tree.Exists());
  EXPECT_EQ(fwtest::ReadFile(outside / "precious"), "keep");
  EXPECT_TRUE(fw::FolderItem(outside / "sub").Directory());

  // A link handed to Delete itself goes, its folder stays.
  ASSERT_EQ(::symlink(outside.Path().c_str(), (dir_ / "link").c_str()), 0);
  EXPECT_TRUE(Item("link").Delete());
  EXPECT_TRUE(fw::FolderItem(outside / "precious").Exists());
}

TEST_F(FolderItemTest, CreateAsFolder) {
  auto f = Item("new");
  EXPECT_TRUE(f.CreateAsFolder());
  EXPECT_TRUE(f.Directory());
  EXPECT_TRUE(f.CreateAsFolder());  // already there
  fwtest::WriteFile(dir_ / "plain", "");
  // A file of that name is in the way, so success for an existing entry applies to folders only.
  EXPECT_FALSE(Item("plain").CreateAsFolder());
  auto deep = Item("missing/new");
  // Only the last component is created. A missing parent is an error and is not filled in.
  EXPECT_FALSE(deep.CreateAsFolder());
  EXPECT_EQ(deep.LastErrorCode(), ENOENT);
}

TEST_F(FolderItemTest, CopyFileToAFileOrIntoAFolder) {
  // Eleven bytes with a NUL and a byte that is not valid UTF-8, so a copy that handled the data as
  // text would be caught.
  const std::string bytes("photo\0data\xFF", 11);
  fwtest::WriteFile(dir_ / "src", bytes);
  fwtest::MakeFolder(dir_ / "dest");
  // Longer than the source on purpose: if the old contents were not cut off, their tail would
  // remain after the copy.
  fwtest::WriteFile(dir_ / "existing", "something much longer than the photo");
  auto src = Item("src");

  EXPECT_TRUE(src.CopyFileTo(Item("copy")));
  EXPECT_EQ(fwtest::ReadFile(dir_ / "copy"), bytes);
  EXPECT_TRUE(src.CopyFileTo(Item("existing")));
  EXPECT_EQ(fwtest::ReadFile(dir_ / "existing"), bytes);
  // A folder as target means a new file inside it under the source's own name, here dest/src.
  EXPECT_TRUE(src.CopyFileTo(Item("dest")));
  EXPECT_EQ(fwtest::ReadFile(dir_ / "dest/src"), bytes);
  EXPECT_EQ(fwtest::ReadFile(dir_ / "src"), bytes);
}

// A copy keeps the source's date, not the time of the copy, into a new file
// and over an old one alike.
TEST_F(FolderItemTest, CopyFileToKeepsTheSourcesModificationTime) {
  fwtest::WriteFile(dir_ / "src", "photo");
  fwtest::WriteFile(dir_ / "old", "an older file");
  auto src = Item("src");
  // Years away from the time of the test run, so a copy stamped with the current time cannot match
  // by chance.
  const fw::Date taken(3250000000.0);  // 2006, in seconds since 1904
  ASSERT_TRUE(src.SetModificationDate(taken));
  for (const char* target : {"new", "old"}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(src.CopyFileTo(Item(target)));
    EXPECT_EQ(Item(target).ModificationDate().ToUnixTime(), taken.ToUnixTime());
  }
}

TEST_F(FolderItemTest, CopyFileToFailsWithoutHarm) {
  const std::string bytes = "original";
  fwtest::WriteFile(dir_ / "src", bytes);
  fwtest::MakeFolder(dir_ / "folder");
  struct Case {
    const char* what;
    std::string from, to;
  };
  // The "into its own folder" row comes to the same file as "onto itself", because a folder target
  // takes the source's name. Opening that target for writing before noticing would empty the
  // source.
  const Case cases[] = {
      {"missing source", dir_ / "nothing", dir_ / "out1"},
      {"folder as source", dir_ / "folder", dir_ / "out2"},
      {"onto itself", dir_ / "src", dir_ / "src"},
      {"into its own folder", dir_ / "src", dir_.Path()},
      {"into a missing folder", dir_ / "src", dir_ / "missing/out"},
  };
  for (const auto& c : cases) {
    fw::FolderItem from(c.from);
    EXPECT_FALSE(from.CopyFileTo(fw::FolderItem(c.to))) << c.what;
    // The error is reported on the source item, not on the target.
    EXPECT_NE(from.LastErrorCode(), 0) << c.what;
  }
  EXPECT_EQ(fwtest::ReadFile(dir_ / "src"), bytes);
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(Item("out1").Exists());
  EXPECT_FALSE(Item("out2").Exists());
}

TEST_F(FolderItemTest, ModificationDateRoundTripsThroughLocalTime) {
  fwtest::WriteFile(dir_ / "f", "x");
  auto f = Item("f");
  fw::Date when(2012, 3, 29, 17, 30, 24);
  ASSERT_TRUE(f.SetModificationDate(when));
  fw::Date back = f.ModificationDate();
  EXPECT_EQ(back.TotalSeconds(), when.TotalSeconds());
  // Reads the time straight from the system. A mistake made the same way in setting and getting
  // would cancel out in the comparison above.
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "f").c_str(), &st), 0);
  EXPECT_EQ(static_cast<int64_t>(st.st_mtime), when.ToUnixTime());
  EXPECT_FALSE(Item("missing").SetModificationDate(when));
}

TEST_F(FolderItemTest, ReadAllGivesEveryByteOrThrowsNilObject) {
  const std::string bytes("a\0b\0c", 5);
  fwtest::WriteFile(dir_ / "f", bytes);
  EXPECT_EQ(Item("f").ReadAll(), bytes);
  fwtest::WriteFile(dir_ / "empty", "");
  // An empty file gives an empty string, while failure throws, so the two can be told apart.
  EXPECT_EQ(Item("empty").ReadAll(), "");
  EXPECT_THROW(Item("missing").ReadAll(), fw::NilObjectException);
  EXPECT_THROW(Dir().ReadAll(), fw::NilObjectException);
  // Files that report no size still read whole.
  EXPECT_FALSE(fw::FolderItem("/proc/self/mountinfo").ReadAll().empty());
}

// A FIFO with no writer blocks open(2) for ever and /dev/zero reads without
// end: each step runs in a child process so a hang fails instead of stalling.
TEST_F(FolderItemTest, ReadAllAndCopyTakeOnlyRegularFiles) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fwtest::WriteFile(dir_ / "src", "photo");
  ASSERT_EQ(::symlink((dir_ / "src").c_str(), (dir_ / "link").c_str()), 0);
  // A step answers 1 for success, 0 for a refusal and 2 for a read with the wrong contents.
  // RunInChild adds negative values for a hang or a crash, which match no expected value.
  struct Case {
    const char* what;
    std::function<int()> step;
    int want;
  };
  auto reads = [](const std::string& path) {
    // The path is captured by value because the step runs long after this lambda's parameter is
    // gone.
    return [path] {
      try {
        return fw::FolderItem(path).ReadAll() == "photo" ? 1 : 2;
      } catch (const fw::NilObjectException&) {
        return 0;
      }
    };
  };
  auto copies = [](const std::string& from, const std::string& to) {
    return [from, to] { return fw::FolderItem(from).CopyFileTo(fw::FolderItem(to)) ? 1 : 0; };
  };
  // Order matters for "out": the refused copies come first and the one that succeeds last, so its
  // contents can be checked after the loop.
  const Case cases[] = {
      {"read a FIFO", reads(dir_ / "fifo"), 0},
      {"read an endless device", reads("/dev/zero"), 0},
      {"read through a link", reads(dir_ / "link"), 1},
      {"copy from a FIFO", copies(dir_ / "fifo", dir_ / "out"), 0},
      {"copy from a device", copies("/dev/zero", dir_ / "out"), 0},
      {"copy onto a FIFO", copies(dir_ / "src", dir_ / "fifo"), 0},
      {"copy onto a device", copies(dir_ / "src", "/dev/null"), 0},
      {"copy from a link", copies(dir_ / "link", dir_ / "out"), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(fwtest::RunInChild(c.step), c.want) << c.what;
  struct stat st;
  // lstat looks at the entry without opening it, so it cannot block. It shows that the refused
  // copy did not replace the FIFO with a regular file.
  ASSERT_EQ(::lstat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The copy ran in a child process, but its file is on disk and can be read here.
  EXPECT_EQ(fwtest::ReadFile(dir_ / "out"), "photo");
}

TEST_F(FolderItemTest, RealPathResolvesLinksAndKeepsWhatIsNotThereYet) {
  fwtest::TempFolder other;
  fwtest::MakeFolder(dir_ / "real");
  fwtest::WriteFile(dir_ / "real/file", "x");
  ASSERT_EQ(::symlink((dir_ / "real").c_str(), (dir_ / "alias").c_str()), 0);
  ASSERT_EQ(::symlink(other.Path().c_str(), (dir_ / "away").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "nowhere").c_str(), (dir_ / "dangling").c_str()), 0);
  // The temporary folder may itself lie below a link, so the expected paths start from its
  // resolved form. realpath allocates the result, which is copied into a string before being
  // freed.
  char* base = ::realpath(dir_.Path().c_str(), nullptr);
  char* otherBase = ::realpath(other.Path().c_str(), nullptr);
  ASSERT_TRUE(base && otherBase);
  const std::string real(base), away(otherBase);
  ::free(base);
  ::free(otherBase);
  struct Case {
    std::string path, want;
  };
  // The part that exists is resolved and the missing rest is appended, so alias/new/deeper becomes
  // real/new/deeper. A dangling link keeps its own name instead of its target's. An empty result
  // means the path was refused, as for dots below a missing folder or a relative path that is not
  // there.
  const Case cases[] = {
      {dir_ / "real/file", real + "/real/file"},
      {dir_ / "alias/file", real + "/real/file"},
      {dir_ / "alias/new/deeper", real + "/real/new/deeper"},
      {dir_ / "away/new", away + "/new"},
      {dir_ / "dangling", real + "/dangling"},
      {dir_ / "real/../real/file", real + "/real/file"},
      // Below a missing folder ".." would be taken as text and seem inside.
      {dir_ / "missing/../../etc", ""},
      {dir_ / "missing/./x", ""},
      {"/", "/"},
      {"/no-such-top-folder-kp", "/no-such-top-folder-kp"},
      {"", ""},
      {"relative-and-missing-kp", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::FolderItem(c.path).RealPath(), c.want) << c.path;
}

}  // namespace
