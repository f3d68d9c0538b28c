/*
 * Runs the engine's file functions on real files in a temporary folder. Paths reach the engine as
 * UTF-16 through Path, while Touch and Read use the standard streams, so results are checked
 * without relying on the code under test. Failures are staged with real means: a child process
 * with a file size limit, a writer thread held in the middle of its work, and the pid of a process
 * that has ended. The write hook and its gate are shared between threads, so they are set before
 * the writer starts and cleared after it is joined.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "EngineTestSupport.h"
#include "platform/testing/TempFolder.h"
#include "engine/base/VFile.h"
#include "engine/base/VMem.h"

namespace mapengine::test {

namespace fs = std::filesystem;

class FileTest : public EngineTest {
protected:
  CVString Path(const std::string& rel) const {
    std::string full = root + "/" + rel;
    std::u16string u(full.begin(), full.end());
    return W(u.c_str());
  }
  // Replaces any earlier content. The stream is a temporary, so the file is closed and complete
  // when the statement ends.
  void Touch(const std::string& rel, const std::string& content = "") const {
    std::ofstream(root + "/" + rel) << content;
  }
  // A missing file also reads as an empty string, so a test that must tell the two apart asks
  // fs::exists.
  std::string Read(const std::string& rel) const {
    std::ifstream in(root + "/" + rel);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporaries of atomic writes left in the folder.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename().string().find(".tmp") != std::string::npos) {
        found.push_back(entry.path().filename().string());
      }
    }
    return found;
  }

  // Must stay above root, whose initialiser reads it: members are initialised in the order of
  // their declaration.
  TempFolder folder;
  std::string root = folder.path().str();
};

TEST_F(FileTest, OpenModesCreateTruncateOrRequireTheFile) {
  CVFile f;
  // Each row gives the file's state before the call, the expected result and the content
  // afterwards. Read and Update refuse a missing file, ReadWrite without Create keeps "old", and
  // mode 0 leaves an existing file empty.
  struct Case {
    unsigned mode;
    bool existing;
    int opened;
    std::string after;
  };
  const Case cases[] = {
      {kVFileRead, true, 1, "old"},
      {kVFileRead, false, 0, ""},
      {kVFileReadWrite, true, 1, "old"},
      {kVFileUpdate, true, 1, "old"},
      {kVFileUpdate, false, 0, ""},
      {kVFileCreate | kVFileReadWrite, true, 1, ""},
      {kVFileCreate | kVFileUpdate, false, 1, ""},
      {0, true, 1, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "f" + std::to_string(n++);
    if (c.existing) Touch(name, "old");
    EXPECT_EQ(f.Open(Path(name), c.mode), c.opened) << name;
    EXPECT_EQ(f.IsOpened(), c.opened);
    EXPECT_EQ(f.Close(), 0);
    if (c.opened) {
      EXPECT_EQ(Read(name), c.after) << name;
    }
  }
}

TEST_F(FileTest, ReadWriteSeekAndLength) {
  CVFile f;
  EXPECT_EQ(f.Read(nullptr, 0), 0u);
  EXPECT_EQ(f.GetLength(), 0);
  EXPECT_EQ(f.Close(), 0);
  ASSERT_EQ(f.Open(Path("data.bin"), kVFileCreate | kVFileUpdate), 1);
  EXPECT_EQ(f.Write("0123456789", 10), 10u);
  char dummy = 0;
  EXPECT_EQ(f.Write(&dummy, 0), 0u);
  EXPECT_EQ(f.Seek(4, 0), 4);
  // Asking for the length must not move the position, which is still 4 on the next line.
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.GetPosition(), 4);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "456");
  EXPECT_EQ(f.Read(buf, 0), 0u);
  // The second argument is the origin: 0 the start, 1 the current position, 2 the end. With 10
  // bytes, -2 from the end is 8, and 1 further from there is 9.
  EXPECT_EQ(f.Seek(-2, 2), 8);
  EXPECT_EQ(f.Seek(1, 1), 9);
  EXPECT_EQ(f.SeekToEnd(), 10);
  EXPECT_EQ(f.SeekToBegin(), 0);
  EXPECT_EQ(f.GetPosition(), 0);
  EXPECT_EQ(f.Seek(-1, 0), -1);
  EXPECT_EQ(f.Flush(), 0);
}

TEST_F(FileTest, PathsThatDoNotFitAreRefused) {
  std::string longName(kFilePathBytes, 'n');
  CVFile f;
  EXPECT_EQ(f.Open(Path(longName), kVFileCreate | kVFileUpdate), 0);
  EXPECT_FALSE(fs::exists(root + "/" + longName.substr(0, 200)));
  std::u16string longFolder(300, u'd');
  EXPECT_EQ(CreateFolderPath(W((u"/tmp/" + longFolder).c_str())), 0);
  EXPECT_EQ(FolderExists(W((u"/tmp/" + longFolder).c_str())), 0);
  EXPECT_EQ(RemoveFile(Path(longName)), 0);
  EXPECT_EQ(f.Open(CVString(), kVFileRead), 0);
}

// The filter need not be the ending, as "a.zip.tmp" is listed for "zip". "zipper", which begins
// with the filter, is not listed for it, and ".hidden.zip" is left out even with an empty filter.
TEST_F(FileTest, ListingFiltersAnywhereInTheName) {
  for (const char* name : {"a.zip", "a.zip.tmp", "b.txt", ".hidden.zip", "zipper"}) Touch(name);
  auto list = [&](const char16_t* filter) {
    CVString folder = Path("");
    CVArray<CVString, CVString&> names;
    // Put in beforehand to show that a listing replaces what the array held.
    CVString existing = W(u"stale");
    names.Add(existing);
    int n = ListFolderFiles(folder, W(filter), names);
    std::set<std::u16string> got;
    for (int i = 0; i < names.GetSize(); ++i) got.insert(U16(names[i]));
    EXPECT_EQ(n, static_cast<int>(got.size()));
    return got;
  };
  std::set<std::u16string> zips{u"a.zip", u"a.zip.tmp"};
  EXPECT_EQ(list(u"zip"), zips);
  EXPECT_EQ(list(u".zip"), zips);
  EXPECT_EQ(list(u""), (std::set<std::u16string>{u"a.zip", u"a.zip.tmp", u"b.txt", u"zipper"}));

  CVString backslashed = W((std::u16string(root.begin(), root.end()) + u"\\").c_str());
  CVArray<CVString, CVString&> names;
  EXPECT_EQ(ListFolderFiles(backslashed, W(u"txt"), names), 1);
  // The folder argument is changed in place: the caller's own string has lost its backslash.
  EXPECT_EQ(backslashed.Find(u'\\', 0), -1);

  CVString tooLong = W(std::u16string(256, u'x').c_str());
  CVString keep = W(u"keep");
  names.Add(keep);
  int before = names.GetSize();
  // A folder path that is too long is refused before the array is emptied, so the names in it
  // survive.
  EXPECT_EQ(ListFolderFiles(tooLong, CVString(), names), 0);
  EXPECT_EQ(names.GetSize(), before);
  CVString missing = Path("missing");
  EXPECT_EQ(ListFolderFiles(missing, CVString(), names), 0);
}

TEST_F(FileTest, FoldersAreCreatedWithTheirParents) {
  Touch("plain");
  EXPECT_EQ(FolderExists(Path("plain")), 0);
  EXPECT_EQ(FolderExists(Path("")), 1);
  EXPECT_EQ(CreateFolderPath(Path("x/y/z")), 1);
  EXPECT_EQ(FolderExists(Path("x/y/z")), 1);
  // The folders made on the way need full owner rights, or nothing could be created inside them.
  EXPECT_EQ((fs::status(root + "/x/y").permissions() & fs::perms::owner_all), fs::perms::owner_all);
  EXPECT_EQ(CreateFolderPath(Path("x/y/z/")), 1);
  EXPECT_EQ(CreateFolderPath(Path("plain/sub")), 0);
  // A file where the folder itself should be is no folder made.
  EXPECT_EQ(CreateFolderPath(Path("plain")), 0);
  EXPECT_EQ(CreateFolderPath(Path("plain/")), 0);
  EXPECT_EQ(Read("plain"), "");
}

TEST_F(FileTest, MoveCopiesOverTheTargetAndRemovesTheSource) {
  Touch("src", "payload");
  Touch("target", "old content");
  EXPECT_EQ(MoveFile(Path("src"), Path("deep/er/dst")), 1);
  EXPECT_EQ(Read("deep/er/dst"), "payload");
  EXPECT_FALSE(fs::exists(root + "/src"));
  Touch("src2", "second");
  EXPECT_EQ(MoveFile(Path("src2"), Path("target")), 1);
  EXPECT_EQ(Read("target"), "second");
  EXPECT_EQ(MoveFile(Path("absent"), Path("other")), 0);
  EXPECT_EQ(RemoveFile(Path("target")), 1);
  EXPECT_EQ(RemoveFile(Path("target")), 0);
}

// The disk fills up while a move copies: the target keeps its old content
// and the source stays. A child process whose files may not grow past 4 KiB
// stands for the full disk.
TEST_F(FileTest, AMoveThatCannotCopyWholeKeepsTheOldTarget) {
  Touch("src", std::string(64 * 1024, 'n'));
  Touch("target", "old content");
  // The limit is set in a child because it binds the whole process and would otherwise hold for
  // the tests that follow.
  pid_t child = fork();
  if (child == 0) {
    // The default action of SIGXFSZ ends the process. Once it is ignored, a write past the limit
    // fails with an error instead, which MoveFile can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips the exit handlers and destructors that the child shares with the test process.
    // The status is 0 when the move failed as expected.
    _exit(MoveFile(Path("src"), Path("target")) == 0 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the move reports its failure";
  EXPECT_TRUE(Read("target") == "old content") << "the old target is kept";
  EXPECT_EQ(Read("src").size(), 64u * 1024);
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
}

TEST_F(FileTest, DownloadedPackagesAreListedFromTheDocumentsFolder) {
  char cwd[512];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::u16string docs(root.begin(), root.end());
  docs += u"/";
  ASSERT_EQ(SetStartupPaths(VStr(docs.c_str()), VStr(docs.c_str())), 1);
  Touch("city.zip", "12345");
  Touch(".skip.zip", "1");
  Touch("notes.txt", "1");
  // A folder with a matching name is counted too, which makes the expected number 2.
  fs::create_directory(root + "/folder.zip");
  CVArray<void*, void*> packages;
  EXPECT_EQ(ListDownloadedPackages(0, packages, 0), 2);
  std::set<std::u16string> names;
  for (int i = 0; i < packages.GetSize(); ++i) {
    auto* record = static_cast<tagDownloadedPackage*>(packages[i]);
    names.insert(U16(record->name));
    if (U16(record->name) == u"city.zip") {
      EXPECT_EQ(record->size, 5);
    }
    // The records belong to the caller, who frees each one.
    VDelete(record);
  }
  EXPECT_EQ(names, (std::set<std::u16string>{u"city.zip", u"folder.zip"}));
  char after[512];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, cwd);  // the working folder is left alone
}

TEST_F(FileTest, DiskAndDeviceQueries) {
  std::u16string docs(root.begin(), root.end());
  docs += u"/";
  ASSERT_EQ(SetStartupPaths(VStr(docs.c_str()), VStr(docs.c_str())), 1);
  tagDiskSpace space{0, 0};
  EXPECT_EQ(GetDiskSpace(&space), 1);
  EXPECT_GT(space.total, 0);
  EXPECT_LE(space.free, space.total);
  double total = 0, free = 0;
  GetDiskSpaceValues(&total, &free);
  EXPECT_GT(total, 0);
  EXPECT_EQ(GetIMEI().GetLength(), 15);
  tagIntPair pair{3, 4};
  EXPECT_EQ(InitIntPair(&pair), &pair);
  EXPECT_EQ(pair.first + pair.second, 0);
}

}  // namespace mapengine::test

namespace mapengine::test {
namespace {

// Holds the writer on the thread it names at its second write (its first
// half is on the disk) until the test lets it go.
struct SecondWriteGate {
  // Guards the fields below, which the writer thread, the hook and the test all touch.
  std::mutex lock;
  std::condition_variable changed;
  std::thread::id writer;
  int writes = 0;
  bool held = false;
  bool released = false;
};
// The hook receives nothing but a length, so it finds the gate through this pointer.
SecondWriteGate* g_gate = nullptr;

void HoldAtSecondWrite(unsigned length) {
  SecondWriteGate& gate = *g_gate;
  std::unique_lock lock(gate.lock);
  // The order of the tests matters: the counter moves only for the named thread and for writes
  // that are not empty. The other writer therefore passes freely, and so does the held one from
  // its third write on.
  if (std::this_thread::get_id() != gate.writer || length == 0 || ++gate.writes != 2) {
    return;
  }
  gate.held = true;
  gate.changed.notify_all();
  // Waiting gives up the lock, so the second writer's hook calls and the test's release can get
  // through. The time limit keeps a failed test from hanging.
  gate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate.released; });
}

}  // namespace

// Two writers replace one file at once (two clients on one folder): the one
// that starts first is held with half its bytes written while the other
// writes and renames. The file ends as one writer's whole version, both
// report success, and no temporary is left.
TEST_F(FileTest, TwoWritersAtOnceLeaveOneWhole) {
  const std::string first(400, 'a');
  const std::string second(200, 'b');
  SecondWriteGate gate;
  g_gate = &gate;
  SetVFileWriteHook(HoldAtSecondWrite);
  int firstResult = -1;
  std::thread writer([&] {
    {
      // The id has to be stored before the write begins, or the hook would not recognise this
      // thread and would never hold it.
      std::lock_guard lock(gate.lock);
      gate.writer = std::this_thread::get_id();
    }
    firstResult = WriteFileAtomic(Path("shared.dat"), first.data(), static_cast<unsigned>(first.size()));
  });
  {
    std::unique_lock lock(gate.lock);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate.held; }));
  }
  // Runs from start to end while the first writer is stopped halfway. If both used one temporary
  // file, their bytes would mix here.
  EXPECT_EQ(WriteFileAtomic(Path("shared.dat"), second.data(), static_cast<unsigned>(second.size())), 1);
  {
    std::lock_guard lock(gate.lock);
    gate.released = true;
    gate.changed.notify_all();
  }
  // The join comes before firstResult is read and before the hook and the gate are taken away.
  writer.join();
  SetVFileWriteHook(nullptr);
  g_gate = nullptr;
  EXPECT_EQ(firstResult, 1);
  const std::string after = Read("shared.dat");
  EXPECT_TRUE(after == first || after == second) << after.size() << " bytes: " << after.substr(0, 8) << "..."
                                                 << after.substr(after.size() > 8 ? after.size() - 8 : 0);
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
}

// What a killed writer left beside a file is removed at the next load of
// the folder and before the next write of that file; temporaries of writers
// still running and files of other shapes stay.
TEST_F(FileTest, LeftoverTemporariesOfDeadWritersAreRemoved) {
  pid_t dead = fork();
  if (dead == 0) {
    _exit(0);
  }
  ASSERT_GT(dead, 0);
  int status = 0;
  // Until it is waited for, an ended child remains as a zombie and its pid still counts as
  // existing.
  ASSERT_EQ(waitpid(dead, &status, 0), dead);
  const std::string deadPid = std::to_string(dead);
  const std::string ownPid = std::to_string(getpid());
  struct Case {
    std::string name;
    bool kept;
  };
  // A leftover is recognised by ".tmp-", a pid, "-" and a number. The last row has a dead pid but
  // no number, so it stays. Pid 1 is always running, so its file stays as well.
  const Case cases[] = {
      {"loc.dat.tmp-" + deadPid + "-0", false},
      {"OfflineUpdate.dat.tmp-" + deadPid + "-12", false},
      {"loc.dat.tmp-" + ownPid + "-999999", false},  // an earlier process with this pid
      {"loc.dat.tmp-1-0", true},                     // a writer still running
      {"notes.tmp", true},
      {"a.tmp-x-1", true},
      {"a.zip.tmp-" + deadPid, true},
  };
  for (const Case& c : cases) {
    Touch(c.name, "left");
  }
  RemoveLeftoverTemporaries(Path(""));
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(root + "/" + c.name), c.kept) << c.name;
  }

  // The second way of clearing: no sweep of the folder is called here, and the write of "target"
  // itself must remove the leftover.
  Touch("target.tmp-" + deadPid + "-3", "left");
  ASSERT_EQ(WriteFileAtomic(Path("target"), "new", 3), 1);
  EXPECT_FALSE(fs::exists(root + "/target.tmp-" + deadPid + "-3"));
  EXPECT_EQ(Read("target"), "new");
}

}  // namespace mapengine::test
