/*
 * Exercises a tile cache kept in two files: an index, and a data file of 2048-byte blocks in which
 * block 0 holds no tile and each tile takes a chain of others. The index is marked as in use while
 * a cache is open and as complete once saved; without the saved mark, Open rebuilds from the data
 * file. The tests edit bytes on disk, end child processes early and open a second cache, then
 * check that tiles are either absent or served exactly as stored.
 */
#include "engine/render/GridDataFileCache.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/VMem.h"
#include "platform/testing/TempFolder.h"
#include "tests/engine/render/TileCacheSupport.h"

using namespace mapengine;
using test::TileBytes;
using test::TileKey;

namespace {

constexpr int kMaxBytes = 104857600;

class GridDataFileCacheTest : public ::testing::Test {
protected:
  CVString IndexPath() const { return CVString((home.directory() + "Data.Index").c_str()); }
  CVString DataPath() const { return CVString((home.directory() + "Grid.ca").c_str()); }
  int Open(CGridDataFileCache& cache, int capacity, int maxBytes = kMaxBytes) {
    return cache.Open(IndexPath(), DataPath(), capacity, maxBytes);
  }
  std::vector<unsigned char> Bytes(const char* name) const {
    std::ifstream in(home.directory() + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteBytes(const char* name, const std::vector<unsigned char>& bytes) const {
    std::ofstream out(home.directory() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static int Word(const std::vector<unsigned char>& bytes, size_t at) {
    int v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  static void SetWord(std::vector<unsigned char>& bytes, size_t at, int v) { std::memcpy(bytes.data() + at, &v, 4); }
  static int Put(CGridDataFileCache& cache, int n, int size) {
    std::vector<unsigned char> bytes = TileBytes(n, size);
    return cache.Put(TileKey(n), bytes.data(), size);
  }
  // 1 when the tile is served with exactly its bytes, 0 when absent, -1 when
  // served with other bytes.
  static int Served(CGridDataFileCache& cache, int n, int size) {
    unsigned char* data = nullptr;
    int got = 0;
    if (!cache.Get(TileKey(n), &data, &got)) {
      return 0;
    }
    std::vector<unsigned char> expected = TileBytes(n, size);
    // The size is compared first, so memcmp cannot run past a shorter buffer. Get hands over an
    // allocated buffer, which is released here whether or not it matched.
    bool same = got == size && std::memcmp(data, expected.data(), expected.size()) == 0;
    CVMem::Deallocate(data);
    return same ? 1 : -1;
  }

  TempFolder home;
};

TEST_F(GridDataFileCacheTest, SavedIndexHoldsTheTilesNewestFirstAndTheFreeList) {
  {
    CGridDataFileCache cache;
    ASSERT_EQ(Open(cache, 500), 1);
    // A block has room for 1976 bytes of tile data, its other 72 being taken. Tile 1 therefore
    // gets block 1, tile 2 blocks 2 and 3, and tile 3 block 4.
    ASSERT_EQ(Put(cache, 1, 1976), 1);
    ASSERT_EQ(Put(cache, 2, 1977), 1);
    ASSERT_EQ(Put(cache, 3, 100), 1);
    EXPECT_EQ(Bytes("Grid.ca").size(), 2048u * (1 + 1 + 2 + 1)) << "1976 bytes take one block, 1977 two";
    size_t before = Bytes("Grid.ca").size();
    EXPECT_EQ(Put(cache, 2, 50), 1) << "a present key is kept";
    EXPECT_EQ(Bytes("Grid.ca").size(), before);
    EXPECT_EQ(Word(Bytes("Data.Index"), 4), 0) << "in use";
    // The scope ends without a SaveIndex call, so the saved index read next was written by the
    // destructor.
    cache.Remove(TileKey(1));
  }
  std::vector<unsigned char> index = Bytes("Data.Index");
  // The index is a 64-byte header, 84 bytes for each tile, then the number of free blocks and the
  // list of them. Within an entry the key starts at 0, the first block is at 64 and the size at
  // 72. After two tiles the free count is at 64 + 168 = 232.
  ASSERT_GE(index.size(), 64u + 2 * 84 + 8);
  EXPECT_EQ(Word(index, 4), 1010);
  EXPECT_EQ(Word(index, 8), 2);
  EXPECT_EQ(index[64], '/');
  EXPECT_EQ(Word(index, 64 + 64), 4) << "tile 3, the newest, first";
  EXPECT_EQ(Word(index, 64 + 72), 100);
  EXPECT_EQ(Word(index, 64 + 84 + 64), 2);
  EXPECT_EQ(Word(index, 64 + 2 * 84), 1) << "one free block, the removed tile's";
  EXPECT_EQ(Word(index, 64 + 2 * 84 + 4), 1);

  CGridDataFileCache cache;
  ASSERT_EQ(Open(cache, 500), 1);
  EXPECT_EQ(cache.GetCount(), 2);
  EXPECT_EQ(Served(cache, 1, 1976), 0);
  EXPECT_EQ(Served(cache, 2, 1977), 1);
  EXPECT_EQ(Served(cache, 3, 100), 1);
  EXPECT_EQ(Put(cache, 4, 10), 1);
  EXPECT_EQ(Bytes("Grid.ca").size(), 2048u * 5) << "the free block is reused";
}

TEST_F(GridDataFileCacheTest, AnEndWithoutSaveRebuildsFromTheDataFile) {
  ASSERT_EQ(test::RunInChild([&] {
              CGridDataFileCache cache;
              Open(cache, 500);
              for (int n = 1; n <= 4; ++n) {
                Put(cache, n, 1000 * n);
              }
              cache.Remove(TileKey(2));
              // _exit runs no destructors, so nothing is saved and the index keeps its in-use
              // mark.
              _exit(0);
            }),
            0);
  EXPECT_EQ(Word(Bytes("Data.Index"), 4), 0);
  CGridDataFileCache cache;
  ASSERT_EQ(Open(cache, 500), 1);
  EXPECT_EQ(cache.GetCount(), 3);
  // Its 2000 bytes are 24 more than one block holds. That the tile stays away after a rebuild
  // shows that Remove also leaves its trace in the data file.
  EXPECT_EQ(cache.GetFreeCount(), 2) << "the removed tile's two blocks";
  for (int n : {1, 3, 4}) {
    EXPECT_EQ(Served(cache, n, 1000 * n), 1) << n;
  }
  EXPECT_EQ(Served(cache, 2, 2000), 0);
}

TEST_F(GridDataFileCacheTest, AFullCacheEvictsTheLeastRecentAndReusesItsBlocks) {
  CGridDataFileCache cache;
  ASSERT_EQ(Open(cache, 5), 1);
  for (int n = 1; n <= 5; ++n) {
    ASSERT_EQ(Put(cache, n, 3000), 1);
  }
  EXPECT_EQ(Served(cache, 1, 3000), 1);  // tile 2 is now the least recent
  size_t length = Bytes("Grid.ca").size();
  // The capacity of 5 is reached, so tile 2 has to go. Its two blocks are just what 3000 bytes
  // need, and the file does not grow.
  ASSERT_EQ(Put(cache, 6, 3000), 1);
  EXPECT_EQ(Bytes("Grid.ca").size(), length);
  EXPECT_EQ(Served(cache, 2, 3000), 0);
  for (int n : {1, 3, 4, 5, 6}) {
    EXPECT_EQ(Served(cache, n, 3000), 1) << n;
  }
  // At the maximum size, blocks come from evictions alone.
  CGridDataFileCache small;
  // A limit of five blocks leaves four beside block 0, enough for two tiles of 3000 bytes, so six
  // puts leave tiles 5 and 6 although the capacity is 50.
  ASSERT_EQ(small.Open(CVString((home.directory() + "S.Index").c_str()), CVString((home.directory() + "S.ca").c_str()), 50,
                       2048 * 5),
            1);
  for (int n = 1; n <= 6; ++n) {
    ASSERT_EQ(Put(small, n, 3000), 1) << n;
  }
  EXPECT_EQ(Bytes("S.ca").size(), 2048u * 5);
  EXPECT_EQ(Served(small, 6, 3000), 1);
  EXPECT_EQ(Served(small, 5, 3000), 1);
  EXPECT_EQ(Served(small, 4, 3000), 0);
  EXPECT_EQ(Put(small, 7, 20000), 0) << "more than the file can ever hold";
}

TEST_F(GridDataFileCacheTest, OpenWithoutCapacityAndDataFilesOfBrokenLength) {
  CGridDataFileCache none;
  EXPECT_EQ(Open(none, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(home.directory() + "Grid.ca"));
  {
    CGridDataFileCache cache;
    ASSERT_EQ(Open(cache, 10), 1);
    Put(cache, 1, 500);
  }
  std::vector<unsigned char> data = Bytes("Grid.ca");
  // The length becomes 4097, no longer a whole number of blocks, and Open drops the contents
  // instead of salvaging tile 1.
  data.push_back(0);
  WriteBytes("Grid.ca", data);
  CGridDataFileCache cache;
  ASSERT_EQ(Open(cache, 10), 1);
  EXPECT_EQ(cache.GetCount(), 0);
  EXPECT_EQ(Bytes("Grid.ca").size(), 2048u) << "both files started anew";
}

// Damaged files: every case opens without hanging or crashing, and whatever
// the cache then serves is exactly what was stored under that key.
TEST_F(GridDataFileCacheTest, DamagedIndexesAndChainsNeitherHangNorServeWrongBytes) {
  // These sizes need 3, 1, 5 and 2 blocks: tile 0 has 1 to 3, tile 1 has 4, tile 2 has 5 to 9 and
  // tile 3 has 10 and 11.
  const int sizes[] = {5000, 300, 9000, 2000};
  {
    CGridDataFileCache cache;
    ASSERT_EQ(Open(cache, 10), 1);
    for (int n = 0; n < 4; ++n) {
      ASSERT_EQ(Put(cache, n, sizes[n]), 1);
    }
  }
  const std::vector<unsigned char> index = Bytes("Data.Index");
  const std::vector<unsigned char> data = Bytes("Grid.ca");
  // Tile 3 is the newest (entry 0), tile 0 (blocks 1..3) the oldest.
  struct Damage {
    const char* name;
    // Takes the index first, the data file second. In a data block, offset 0 holds a size word and
    // offset 4 the next block, so 2 * 2048 + 4 is the link of block 2. Cases that also set offset
    // 4 of the index to 0 remove the saved mark and so lead to a rebuild.
    std::function<void(std::vector<unsigned char>&, std::vector<unsigned char>&)> apply;
  } damages[] = {
      {"chain cycle", [](auto&, auto& d) { SetWord(d, 2 * 2048 + 4, 1); }},
      {"chain to itself, no save", [](auto& i, auto& d) { SetWord(d, 2 * 2048 + 4, 2); SetWord(i, 4, 0); }},
      {"chain to block 0", [](auto&, auto& d) { SetWord(d, 1 * 2048 + 4, 0); }},
      {"chain past the end", [](auto&, auto& d) { SetWord(d, 1 * 2048 + 4, 1 << 20); }},
      {"first block 0", [](auto& i, auto&) { SetWord(i, 64 + 64, 0); }},
      {"first block past the end", [](auto& i, auto&) { SetWord(i, 64 + 64, 99999); }},
      {"two entries on one block", [](auto& i, auto&) { SetWord(i, 64 + 84 + 64, Word(i, 64 + 64)); }},
      {"huge size", [](auto& i, auto&) { SetWord(i, 64 + 72, 0x7FFFFFFF); }},
      {"negative size", [](auto& i, auto&) { SetWord(i, 64 + 72, -5); }},
      {"count above the capacity", [](auto& i, auto&) { SetWord(i, 8, 11); }},
      {"count past the file", [](auto& i, auto&) { SetWord(i, 8, 7); }},
      {"free count huge", [](auto& i, auto&) { SetWord(i, 64 + 4 * 84, 1 << 30); }},
      {"unterminated key", [](auto& i, auto&) { std::memset(i.data() + 64, 'A', 64); }},
      {"size words differ, no save", [](auto& i, auto& d) { SetWord(d, 1 * 2048, 77); SetWord(i, 4, 0); }},
      {"index truncated", [](auto& i, auto&) { i.resize(70); }},
      {"chain into another tile's first block", [](auto&, auto& d) { SetWord(d, 2 * 2048 + 4, 4); }},
      {"free list names a block inside a chain",
       [](auto& i, auto&) {
         // The saved index ends with a free count of 0 at offset 400. One more word makes room for
         // a list naming block 2, the middle of tile 0's chain.
         i.resize(i.size() + 4);
         SetWord(i, 64 + 4 * 84, 1);
         SetWord(i, 64 + 4 * 84 + 4, 2);
       }},
  };
  for (const Damage& damage : damages) {
    std::vector<unsigned char> i = index;
    std::vector<unsigned char> d = data;
    damage.apply(i, d);
    WriteBytes("Data.Index", i);
    WriteBytes("Grid.ca", d);
    CGridDataFileCache cache;
    ASSERT_EQ(Open(cache, 10), 1) << damage.name;
    int reported = cache.GetCount();
    int served = 0;
    for (int n = 0; n < 4; ++n) {
      int result = Served(cache, n, sizes[n]);
      EXPECT_NE(result, -1) << damage.name << " tile " << n;
      served += result == 1;
    }
    // Two is the floor for every case: the link from tile 0 into block 4 involves tiles 0 and 1,
    // and the other two must survive it.
    EXPECT_GE(served, 2) << damage.name;
    EXPECT_LE(reported, 4) << damage.name;
    // The new tile needs three blocks. If one of them still belonged to an old tile, the loop
    // below would find that tile served with wrong bytes.
    EXPECT_EQ(Put(cache, 9, 4000), 1) << damage.name;
    EXPECT_EQ(Served(cache, 9, 4000), 1) << damage.name;
    // The new tile's blocks were no other tile's.
    for (int n = 0; n < 4; ++n) {
      EXPECT_NE(Served(cache, n, sizes[n]), -1) << damage.name << " tile " << n << " after a put";
    }
  }
}

TEST_F(GridDataFileCacheTest, TilesLeftOutOfASmallRebuildDoNotComeBackLater) {
  ASSERT_EQ(test::RunInChild([&] {
              CGridDataFileCache cache;
              Open(cache, 10);
              for (int n = 1; n <= 5; ++n) {
                Put(cache, n, 3000);
              }
              _exit(0);
            }),
            0);
  ASSERT_EQ(test::RunInChild([&] {
              CGridDataFileCache cache;
              // The rebuild has room for tiles 1 to 3. Tiles 4 and 5 must be released on disk too,
              // or the next rebuild would find them again.
              Open(cache, 3);
              // Tiles 4 and 5 did not fit; their blocks are free and reused.
              // Each put also takes the place of the least recent tile (3, 2).
              Put(cache, 6, 3000);
              Put(cache, 7, 1000);
              _exit(0);
            }),
            0);
  CGridDataFileCache cache;
  // With a capacity of 10, a tile left over in the data file would have room to return. Just 1, 6
  // and 7 may be there.
  ASSERT_EQ(Open(cache, 10), 1);
  EXPECT_EQ(cache.GetCount(), 3);
  for (int n = 1; n <= 7; ++n) {
    int result = Served(cache, n, n == 7 ? 1000 : 3000);
    EXPECT_EQ(result, n == 1 || n >= 6 ? 1 : 0) << n;
  }
}

// A child process doing puts, removals and a save is killed at its n-th
// write, for every n until it gets through. The survivor serves every tile
// it reports, with that tile's bytes.
int g_writesLeft = 0;
// The counter is lowered before the test, so a start of 0 goes to -1 and lets the work run to its
// end. SIGKILL cannot be handled, so no destructor or save follows it.
void KillAtWrite(unsigned) {
  if (--g_writesLeft == 0) {
    raise(SIGKILL);
  }
}

TEST_F(GridDataFileCacheTest, AChildKilledAtAnyWriteLeavesACacheThatServesWhatItReports) {
  // 700, 2600, 4500 and 6400 bytes take 1, 2, 3 and 4 blocks, together 10 of the 11 that the limit
  // of 12 leaves for tiles.
  auto size = [](int n) { return 700 + 1900 * (n % 4); };
  auto work = [&](int killAt) {
    g_writesLeft = killAt;
    SetVFileWriteHook(KillAtWrite);
    CGridDataFileCache cache;
    Open(cache, 4, 2048 * 12);
    for (int n = 1; n <= 8; ++n) {
      Put(cache, n, size(n));
      if (n == 5) {
        cache.Remove(TileKey(3));
      }
    }
    // Saving gives up the files, so the cache has to open them again before the last put. The kill
    // can thus also fall within a save or a reopening.
    cache.SaveIndex();
    Open(cache, 4, 2048 * 12);
    Put(cache, 9, size(9));
  };
  for (int killAt = 1;; ++killAt) {
    std::filesystem::remove(home.directory() + "Data.Index");
    std::filesystem::remove(home.directory() + "Grid.ca");
    // A first run leaves tiles behind, the second is the one killed.
    ASSERT_EQ(test::RunInChild([&] { work(0); }), 0);
    int status = test::RunInChild([&] { work(killAt); });
    CGridDataFileCache cache;
    ASSERT_EQ(Open(cache, 4, 2048 * 12), 1) << killAt;
    int reported = cache.GetCount();
    int served = 0;
    for (int n = 1; n <= 9; ++n) {
      int result = Served(cache, n, size(n));
      ASSERT_NE(result, -1) << "kill at " << killAt << " tile " << n;
      served += result;
    }
    // Losing a tile to the kill is allowed; counting one that cannot be served is not.
    ASSERT_EQ(served, reported) << "kill at " << killAt;
    ASSERT_EQ(Put(cache, 10, 5000), 1);
    ASSERT_EQ(Served(cache, 10, 5000), 1);
    // Status 0 means the work ended before its killAt-th write, so each write has had its turn; a
    // killed child gives -1. The floor of 20 keeps the test from passing when the hook is hardly
    // called.
    if (status == 0) {
      EXPECT_GT(killAt, 20);
      break;
    }
    ASSERT_EQ(status, -1);
  }
}

// A second cache over the same files, as a second client on the folder
// opens them, put the same tile as the first while the first was writing it:
// each took the same free blocks by its own view, and the tile came back with
// the first one's first blocks and the second one's last. One cache at a
// time has the files: the second is refused until the first has saved.
constexpr int kSharedTile = 7, kSharedSize = 5000;  // three blocks
CGridDataFileCache* g_second = nullptr;
int g_writesBeforeSecond = 0;
// Starting at -1 tells a hook that never reached its Put from a Put refused with 0.
int g_secondPut = -1;
void SecondPutsTheSameTile(unsigned) {
  if (!g_second || --g_writesBeforeSecond != 0) {
    return;
  }
  // The pointer is cleared before the Put, because a write made by that Put would enter this hook
  // again.
  CGridDataFileCache* second = std::exchange(g_second, nullptr);
  // The key is the first cache's but the contents differ, so a tile mixed from both writers would
  // show in the final comparison.
  std::vector<unsigned char> bytes = TileBytes(2, kSharedSize);
  g_secondPut = second->Put(TileKey(kSharedTile), bytes.data(), kSharedSize);
}

TEST_F(GridDataFileCacheTest, ASecondCacheOnTheSameFilesWaitsUntilTheFirstHasSaved) {
  const std::vector<unsigned char> first = TileBytes(1, kSharedSize);
  {
    CGridDataFileCache one, two;
    ASSERT_EQ(Open(one, 50), 1);
    EXPECT_EQ(Open(two, 50), 0) << "the first cache has the files";
    // The second one's Put comes once the first has written two blocks of three.
    g_second = &two;
    g_writesBeforeSecond = 3;
    SetVFileWriteHook(SecondPutsTheSameTile);
    EXPECT_EQ(one.Put(TileKey(kSharedTile), first.data(), kSharedSize), 1);
    SetVFileWriteHook(nullptr);
    EXPECT_EQ(g_secondPut, 0) << "a refused cache stores nothing";
    one.SaveIndex();
    EXPECT_EQ(Open(two, 50), 1) << "saved, the files are the next one's";
  }
  // Both writers were destroyed with the scope above, so this cache can open the files and answers
  // from what is on disk.
  CGridDataFileCache reader;
  ASSERT_EQ(Open(reader, 50), 1);
  unsigned char* bytes = nullptr;
  int size = 0;
  ASSERT_EQ(reader.Get(TileKey(kSharedTile), &bytes, &size), 1);
  EXPECT_TRUE(size == kSharedSize && std::memcmp(bytes, first.data(), first.size()) == 0) << "the tile mixes two writers";
  CVMem::Deallocate(bytes);
}

}  // namespace
