/*
 * Exercises the offline tile files through COfflineDataCache: creating them, appending tiles,
 * reading tiles back and deleting files. The fixture gives each test its own home folder and a
 * cache opened on it, and the tests then look at the result both through the cache and as raw
 * bytes on disk. CreateOfflineDat comes before the first write, and tiles then go in strictly in
 * the order LowLevelOrder computes; calling it again on an existing file reports how many tiles it
 * already holds, which is where writing resumes. The later tests damage or interrupt that sequence
 * with a full disk, a half-written marker and a killed child process, and check what survives.
 */
#include "engine/render/GridDataFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/VMem.h"
#include "engine/render/GridDataCache.h"
#include "tests/engine/render/EngineText.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/TempFolder.h"

using namespace mapengine;

namespace {

class GridDataFileTest : public ::testing::Test {
protected:
  void SetUp() override { cache.Init(CVString(home.directory().c_str()), CVString("10000001"), 0); }

  // The folder from home must already end in a slash, since "data/" is appended to it directly.
  std::string FilePath(const char* relative) const { return home.directory() + "data/" + relative; }
  // A file that cannot be opened gives an empty vector, not an error.
  std::vector<unsigned char> FileBytes(const char* relative) const {
    std::ifstream in(FilePath(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Copies four bytes in the machine's own byte order, so the offset need not be aligned. There is
  // no range check: at + 4 must not exceed the size.
  static int Word(const std::vector<unsigned char>& bytes, size_t at) {
    int v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  // A tile's bytes that say which tile they are.
  static std::vector<unsigned char> TileBytes(int level, int x, int y) {
    std::string text = "tile " + std::to_string(level) + "/" + std::to_string(x) + "/" + std::to_string(y);
    return {text.begin(), text.end()};
  }
  // The range first to last must be the one the file was created with; level is the tile's own
  // level inside it. Returns the cache's result, 1 for written and 0 for refused.
  int Write(int base, int first, int last, int level, int x, int y) {
    std::vector<unsigned char> bytes = TileBytes(level, x, y);
    return cache.WriteGridData(base, Key(x, y), first, last, level, bytes.data(), static_cast<int>(bytes.size()));
  }
  static CVString Key(int x, int y) { return CVString((std::to_string(x) + "_" + std::to_string(y)).c_str()); }
  // 1 when the tile reads back as written.
  int ReadsBack(int base, int level, int x, int y) {
    unsigned char* data = nullptr;
    int size = 0;
    // A tile that cannot be read and one with the wrong bytes both end as 0, so a 0 alone does not
    // tell which happened.
    if (!cache.ReadTileData(base, Key(x, y), level, &data, &size)) {
      return 0;
    }
    std::vector<unsigned char> expected = TileBytes(level, x, y);
    bool same = size == static_cast<int>(expected.size()) && std::memcmp(data, expected.data(), expected.size()) == 0;
    // The buffer from ReadTileData belongs to the caller and is released with VDelete, whether or
    // not it matched.
    VDelete(data);
    return same ? 1 : 0;
  }

  // Declared before the cache so that it is destroyed after it: the folder outlives the object
  // that works in it.
  TempFolder home;
  COfflineDataCache cache;
};

// The tiles of the low-level file of cell 5_6 in their global order.
std::vector<std::array<int, 3>> LowLevelOrder(int lastLevel) {
  std::vector<std::array<int, 3>> order;
  for (int level = 3; level <= lastLevel; ++level) {
    // Each level doubles the cell's side: 1 tile at level 3, 2 x 2 at level 4, 4 x 4 at level 5,
    // so levels 3 to 5 hold 1 + 4 + 16 = 21 tiles.
    int side = 1 << (level - 3);
    for (int i = 0; i < side * side; ++i) {
      // Here y runs fastest. At level 4, i = 2 gives x = 10 + 1 and y = 12 + 0, so tile 11_12
      // follows 10_13.
      order.push_back({level, 5 * side + i / side, 6 * side + i % side});
    }
  }
  return order;
}

TEST_F(GridDataFileTest, FileKindsHaveTheirLayoutAndPlace) {
  int written = -1;
  ASSERT_EQ(cache.CreateOfflineDat(11, CVString("7_9"), 18, 18, &written), 1);
  EXPECT_EQ(written, 0);
  std::vector<unsigned char> top = FileBytes("0_0/7_9_18.dat");
  // A 36-byte header, a 4-byte tile count and 8 bytes of index per tile. Level 18 is seven levels
  // below 11, so the cell has 128 x 128 = 16384 tiles and the index takes 131072 bytes.
  ASSERT_EQ(top.size(), 36u + 4 + 131072);
  EXPECT_EQ(static_cast<unsigned>(Word(top, 0)), 0xFFFFFFFFu);
  EXPECT_EQ(Word(top, 4), 0);         // single level
  EXPECT_EQ(Word(top, 8), 10000001);  // version
  EXPECT_EQ(Word(top, 20), 0);        // nothing written
  EXPECT_EQ(Word(top, 36), 16384);
  EXPECT_EQ(Word(top, 40), -1);

  // The folder comes from the cell's numbers divided by ten: 1234_567 goes into 123_56, as 7_9
  // went into 0_0.
  ASSERT_EQ(cache.CreateOfflineDat(11, CVString("1234_567"), 11, 17, &written), 1);
  std::vector<unsigned char> middle = FileBytes("123_56/1234_567.dat");
  EXPECT_EQ(Word(middle, 4), 1);
  // In a multi-level file the header is followed by the first level, the number of levels, and
  // then one pair per level: the offset and the length of that level's index block.
  EXPECT_EQ(Word(middle, 36), 11);
  EXPECT_EQ(Word(middle, 40), 7);
  int block11 = Word(middle, 44);
  int block17 = Word(middle, 44 + 8 * 6);
  EXPECT_EQ(block11, 44 + 8 * 7);
  EXPECT_EQ(Word(middle, 48), 4 + 8);
  EXPECT_EQ(Word(middle, block11), 1);
  // Six levels below the cell there are 64 x 64 = 4096 tiles. This block is the last one, so a
  // file without tiles ends where it ends.
  EXPECT_EQ(Word(middle, block17), 4096);
  EXPECT_EQ(Word(middle, 44 + 8 * 6 + 4), 4 + 8 * 4096);
  EXPECT_EQ(middle.size(), static_cast<size_t>(block17 + 4 + 8 * 4096));
}

TEST_F(GridDataFileTest, TilesGoInGlobalOrderAndReadBack) {
  ASSERT_EQ(cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, nullptr), 1);
  EXPECT_EQ(Write(3, 3, 5, 4, 10, 12), 0) << "a level-4 tile before the level-3 tile";
  auto order = LowLevelOrder(5);
  // Ten tiles cover levels 3 and 4 (1 + 4) and the first five of level 5, so the order is checked
  // across two level changes.
  for (size_t i = 0; i < 10; ++i) {
    ASSERT_EQ(Write(3, 3, 5, order[i][0], order[i][1], order[i][2]), 1) << i;
  }
  EXPECT_EQ(Write(3, 3, 5, order[11][0], order[11][1], order[11][2]), 0) << "a tile skipped";
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(ReadsBack(3, order[i][0], order[i][1], order[i][2]), 1) << i;
  }
  unsigned char* data = nullptr;
  int size = 0;
  EXPECT_EQ(cache.ReadTileData(3, CVString("43_50"), 6 - 1, &data, &size), 0) << "entry still 0xFF";
  // An interrupted download resumes where it stopped.
  int written = 0;
  ASSERT_EQ(cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, &written), 1);
  EXPECT_EQ(written, 10);
  // Tile 10 is accepted now, which also shows that the refused tile 11 did not move the write
  // position.
  EXPECT_EQ(Write(3, 3, 5, order[10][0], order[10][1], order[10][2]), 1);
  EXPECT_EQ(ReadsBack(3, order[0][0], order[0][1], order[0][2]), 1);
}

// The disk fills mid-download: a tile that cannot be appended, small (it
// fails once its buffered bytes reach the file) or large (it fails in the
// write), leaves the file as it was, serving every tile before it, and the
// same tile goes in once there is room.
TEST_F(GridDataFileTest, ATileThatCannotBeAppendedLeavesTheFileAsItWas) {
  auto order = LowLevelOrder(5);
  for (int size : {20, 20000}) {
    SCOPED_TRACE(size);
    // Without a clean folder the second size would resume the first one's file, which by then
    // holds five tiles.
    std::filesystem::remove_all(home.directory() + "data/");
    cache.Init(CVString(home.directory().c_str()), CVString("10000001"), 0);
    ASSERT_EQ(cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, nullptr), 1);
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(Write(3, 3, 5, order[i][0], order[i][1], order[i][2]), 1);
    }
    const std::vector<unsigned char> before = FileBytes("0_0/5_6.dat");
    const std::vector<unsigned char> tile(static_cast<size_t>(size), 7);
    auto put = [&] { return cache.WriteGridData(3, Key(order[3][1], order[3][2]), 3, 5, order[3][0], tile.data(), size); };
    {
      // The limit is the file's present size, so any growth fails. The braces end the condition
      // before the reads and the retry below.
      FullDisk full(before.size());
      EXPECT_EQ(put(), 0);
    }
    EXPECT_TRUE(FileBytes("0_0/5_6.dat") == before) << "the file as it was";
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(ReadsBack(3, order[i][0], order[i][1], order[i][2]), 1) << i;
    }
    int written = -1;
    ASSERT_EQ(cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, &written), 1);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(put(), 1);
    // ReadsBack cannot check the tile from put(), whose bytes are all 7, so the next tile is
    // written and read to show that the positions after it are right.
    EXPECT_EQ(Write(3, 3, 5, order[4][0], order[4][1], order[4][2]), 1);
    EXPECT_EQ(ReadsBack(3, order[4][0], order[4][1], order[4][2]), 1);
  }
}

TEST_F(GridDataFileTest, EmptyAndOversizedTiles) {
  ASSERT_EQ(cache.CreateOfflineDat(11, CVString("0_0"), 18, 18, nullptr), 1);
  std::vector<unsigned char> big(COfflineDataCache::kMaxTileSize);
  // The limit is exclusive: a tile of exactly kMaxTileSize bytes is refused, and one byte less is
  // accepted further down.
  EXPECT_EQ(cache.WriteGridData(11, CVString("0_0"), 18, 18, 18, big.data(), static_cast<int>(big.size())), 0);
  // A tile of size 0 is still a written tile. It reads back as a 20-byte marker, the four bytes
  // below followed by sixteen zeros, so readers must not expect size 0.
  ASSERT_EQ(cache.WriteGridData(11, CVString("0_0"), 18, 18, 18, big.data(), 0), 1);
  unsigned char* data = nullptr;
  int size = 0;
  ASSERT_EQ(cache.ReadTileData(11, CVString("0_0"), 18, &data, &size), 1);
  ASSERT_EQ(size, 20);
  const unsigned char taon[20] = {0x74, 0x61, 0x6F, 0x6E};
  EXPECT_EQ(std::memcmp(data, taon, 20), 0);
  VDelete(data);
  ASSERT_EQ(cache.WriteGridData(11, CVString("0_1"), 18, 18, 18, big.data(), COfflineDataCache::kMaxTileSize - 1), 1);
  ASSERT_EQ(cache.ReadTileData(11, CVString("0_1"), 18, &data, &size), 1);
  EXPECT_EQ(size, COfflineDataCache::kMaxTileSize - 1);
  VDelete(data);
}

TEST_F(GridDataFileTest, NamesKeysAndLevelsOutsideTheShapesAreRefused) {
  CVString path;
  for (const char* name : {"../../x", "1_2/../../3_4", "", "1_", "_1", "1_2_17", "1_2_18x", "1_2.dat", "12345678901_1",
                           "1__2", "a_b"}) {
    EXPECT_EQ(cache.GetGridFilePath(path, CVString(name)), 0) << name;
    EXPECT_EQ(cache.DeleteGridFile(CVString(name)), 0) << name;
    EXPECT_EQ(cache.CreateOfflineDat(11, CVString(name), 11, 17, nullptr), 0) << name;
  }
  EXPECT_EQ(cache.GetGridFilePath(path, CVString("-3_14_18")), 1);
  // The key and level must fit the base: no negative coordinates, levels 3 to 10 for base 3 and 11
  // to 18 for base 11, and no level suffix in a tile key.
  struct {
    const char* key;
    int level;
    int base;
  } refused[] = {{"-1_5", 12, 11}, {"5_-1", 12, 11}, {"5_5", 2, 3},  {"5_5", 19, 11},
                 {"5_5", 11, 3},   {"5_5", 10, 11}, {"5_5_18", 18, 11}};
  for (const auto& c : refused) {
    EXPECT_EQ(cache.GetTileFilePath(path, CVString(c.key), c.level, c.base), 0) << c.key << " " << c.level;
  }
  // Level 13 is two levels below 11, so the cell is 300 / 4 = 75 and 7 / 4 = 1, and its folder is
  // 75 / 10 = 7 and 1 / 10 = 0.
  ASSERT_EQ(cache.GetTileFilePath(path, CVString("300_7"), 13, 11), 1);
  EXPECT_EQ(Ascii(path), home.directory() + "data/7_0/75_1.dat");
  // Level ranges that no file kind has.
  for (auto [base, first, last] : {std::array<int, 3>{3, 4, 10}, {11, 12, 11}, {11, 11, 18}, {3, 3, 11}, {5, 5, 6}}) {
    // In turn: a start above the base, a reversed range, level 18 joined to 11 to 17 though it has
    // its own file, an end past level 10, and a base other than 3 or 11.
    EXPECT_EQ(cache.CreateOfflineDat(base, CVString("1_1"), first, last, nullptr), 0) << base << first << last;
  }
}

TEST_F(GridDataFileTest, AFileLeftMidWriteIsRefusedThenReplaced) {
  ASSERT_EQ(cache.CreateOfflineDat(11, CVString("2_2"), 18, 18, nullptr), 1);
  ASSERT_EQ(Write(11, 18, 18, 18, 256, 256), 1);
  {
    // Opening for both reading and writing keeps the contents, so just the first word changes,
    // from the 0xFFFFFFFF of a finished file. Leaving the block closes the stream and gets the
    // bytes to disk.
    std::fstream f(FilePath("0_0/2_2_18.dat"), std::ios::in | std::ios::out | std::ios::binary);
    const unsigned char writing[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    f.write(reinterpret_cast<const char*>(writing), 4);
  }
  EXPECT_EQ(ReadsBack(11, 18, 256, 256), 0);
  EXPECT_TRUE(std::filesystem::exists(FilePath("0_0/2_2_18.dat"))) << "the reader only refuses";
  // 256_257 is the next tile in order, so the refusal comes from the marker and not from the
  // tile's position.
  EXPECT_EQ(Write(11, 18, 18, 18, 256, 257), 0);
  EXPECT_FALSE(std::filesystem::exists(FilePath("0_0/2_2_18.dat"))) << "the writer deletes";
  int written = -1;
  ASSERT_EQ(cache.CreateOfflineDat(11, CVString("2_2"), 18, 18, &written), 1);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(cache.DeleteGridFile(CVString("2_2_18")), 1);
  EXPECT_FALSE(std::filesystem::exists(FilePath("0_0/2_2_18.dat")));
}

TEST_F(GridDataFileTest, LoadGridDataFillsRecordsThroughTheMemoryCache) {
  ASSERT_EQ(cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, nullptr), 1);
  ASSERT_EQ(Write(3, 3, 5, 3, 5, 6), 1);
  CGridDataCache memory;
  ASSERT_EQ(memory.Open(CVString(), CVString(), 4, 0, 0), 1);
  cache.SetMemCache(&memory);
  unsigned char kept = 0;
  CGirdDataArray records;
  tagGirdData wanted{3, 5, 6, nullptr, 0};
  tagGirdData absent{4, 10, 12, nullptr, 0};
  // A record that already has data must be left alone, hence the check on the pointer itself
  // further down.
  tagGirdData held{3, 5, 6, &kept, 1};
  records.Add(wanted);
  records.Add(absent);
  records.Add(held);
  EXPECT_EQ(cache.LoadGridData(records), 0);
  std::vector<unsigned char> expected = TileBytes(3, 5, 6);
  ASSERT_EQ(records[0].nSize, static_cast<int>(expected.size()));
  EXPECT_EQ(std::memcmp(records[0].pData, expected.data(), expected.size()), 0);
  EXPECT_EQ(records[1].pData, nullptr);
  EXPECT_EQ(records[2].pData, &kept);
  CGirdDataArray again;
  // This record starts without data, so an equal pointer can only have come from the memory cache.
  again.Add(wanted);
  memory.GetTiles(again);
  EXPECT_EQ(again[0].pData, records[0].pData) << "the record holds the memory cache's copy";
}

// The crash test: a child writes the file and is killed at its n-th write,
// for every n until it gets through; the survivor's view of the file must
// hold every tile it reports, and the download continues from there.
int g_writesLeft = 0;
// SIGKILL cannot be caught, so no destructor or buffer flush runs, as in a real crash. With a
// count of 1 the first call already kills.
void KillAtWrite(unsigned) {
  if (--g_writesLeft == 0) {
    raise(SIGKILL);
  }
}

TEST_F(GridDataFileTest, AChildKilledAtAnyWriteLeavesAFileThatServesWhatItReports) {
  auto order = LowLevelOrder(5);
  const size_t tilesInChild = 8;
  for (int killAt = 1;; ++killAt) {
    std::filesystem::remove_all(home.directory() + "data/");
    cache.Init(CVString(home.directory().c_str()), CVString("10000001"), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_writesLeft = killAt;
      // Set in the child alone, so the parent's own writes after the crash are not counted.
      SetVFileWriteHook(KillAtWrite);
      bool ok = cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, nullptr) == 1;
      for (size_t i = 0; ok && i < tilesInChild; ++i) {
        ok = Write(3, 3, 5, order[i][0], order[i][1], order[i][2]) == 1;
      }
      // _exit keeps the child from running the fixture's teardown or the remaining tests. Failures
      // travel to the parent as the exit code.
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False for a child ended by the signal, which is the expected outcome until killAt exceeds
    // the number of writes.
    bool finished = WIFEXITED(status);
    if (finished) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    int written = -1;
    ASSERT_EQ(cache.CreateOfflineDat(3, CVString("5_6"), 3, 5, &written), 1) << killAt;
    ASSERT_GE(written, 0);
    ASSERT_LE(written, static_cast<int>(tilesInChild));
    for (int i = 0; i < written; ++i) {
      ASSERT_EQ(ReadsBack(3, order[i][0], order[i][1], order[i][2]), 1) << "kill at " << killAt << " tile " << i;
    }
    // The count must be exact: the tile just after it is not readable, yet is the very one the
    // file accepts next.
    ASSERT_EQ(ReadsBack(3, order[written][0], order[written][1], order[written][2]), 0);
    ASSERT_EQ(Write(3, 3, 5, order[written][0], order[written][1], order[written][2]), 1) << killAt;
    ASSERT_EQ(ReadsBack(3, order[written][0], order[written][1], order[written][2]), 1);
    if (finished) {
      EXPECT_EQ(written, static_cast<int>(tilesInChild));
      // Guards against a hook that is not called: the child would then finish in the first round
      // and nothing would have been tested.
      EXPECT_GT(killAt, 10);
      break;
    }
  }
}

}  // namespace
