// Decodes tile images on a thread of its own, so that a pass over the view's
// tiles on the main thread never waits for a decode: a request hands over a
// copy of the tile's bytes and goes on; once a tile is decoded the decoder
// posts kMsgTilesDecoded on the engine's normal ring, and the main thread
// takes the pixels (CMapControl::OnTilesDecoded) and paints them.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/base/VThread.h"

namespace mapengine {

// The pixels of a PNG or JPEG tile and their byte count, or null when the
// bytes do not decode to a whole 256-pixel tile (a smaller image would leave
// stale pixels). The caller frees them with CVMem::Deallocate.
uint8_t* DecodeWholeTile(const unsigned char* data, int size, size_t* decoded);

class CTileDecoder {
public:
  // Level, x and y of a tile.
  using TileId = std::array<int, 3>;
  struct Result {
    const void* owner;
    TileId tile;
    // The tile's 256 x 256 pixels; empty when its bytes are no whole tile.
    std::vector<uint8_t> pixels;
  };

  CTileDecoder() = default;
  // Stops the thread and waits for it.
  ~CTileDecoder();
  CTileDecoder(const CTileDecoder&) = delete;
  CTileDecoder& operator=(const CTileDecoder&) = delete;

  // Queues the decode of a tile's bytes (copied) for its owner; the thread
  // starts with the first one. False when the thread could not start.
  bool Queue(const void* owner, const TileId& tile, const unsigned char* data, int size);
  // Every decode finished since the last call, oldest first.
  std::vector<Result> TakeResults();
  // Forgets every queued, running and finished decode (the requests they
  // belong to are going away).
  void Cancel();
  // Whether a decode is queued or running, or its result not taken yet.
  bool IsBusy() const;
  // Tile images decoded on the calling thread so far (DecodeWholeTile).
  static unsigned DecodesOnThisThread();

private:
  struct Job {
    const void* owner;
    TileId tile;
    std::vector<unsigned char> bytes;
  };
  static void* ThreadProc(void* decoder);
  void Run();

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Job> m_jobs;
  std::vector<Result> m_results;
  // Bumped by Cancel: a decode running meanwhile is thrown away.
  unsigned m_generation = 0;
  bool m_running = false;
  bool m_decoding = false;
  bool m_stop = false;
  // Whether kMsgTilesDecoded is queued and its results not taken yet.
  bool m_announced = false;
  CVThread m_thread;
};

}  // namespace mapengine
