/*
 * Turns queued tile bytes into pixels on one worker thread and hands the results back in batches.
 * Queue adds a job and wakes Run, which decodes with the lock released, stores the result and
 * posts a message that TakeResults answers. One mutex guards the queues and flags, and a
 * generation counter lets Cancel disown a decode it cannot interrupt. Bytes that fail to decode
 * still yield a result, with empty pixels.
 */
#include "engine/render/TileDecoder.h"

#include <cstring>

#include "engine/base/EngineMessages.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/base/VMsgMan.h"
#include "engine/render/ImageDecode.h"

namespace mapengine {

namespace {

constexpr int kTilePixels = 256;

thread_local unsigned t_decodes = 0;

bool IsPng(const unsigned char* data, int size) { return size >= 4 && std::memcmp(data + 1, "PNG", 3) == 0; }
// The marker follows the two-byte start code, the APP0 code and a two-byte length, hence offset 6
// and at least 6 + 4 = 10 bytes.
bool IsJfif(const unsigned char* data, int size) { return size >= 10 && std::memcmp(data + 6, "JFIF", 4) == 0; }

// Queues the message telling the main thread that decoded tiles wait; false
// when there is no engine to take it.
bool Announce() {
  CVMainGlobalMan* global = GetGlobalMan();
  auto* msgs = global ? static_cast<CVMsgMan*>(global->GetSlot(kSlotMsgMan)) : nullptr;
  return msgs && msgs->PostMessage(1, kMsgTilesDecoded, 0, 0) == 1;
}

}  // namespace

// When neither signature matches, decoded is left untouched, so it means something only with a
// non-null return.
uint8_t* DecodeWholeTile(const unsigned char* data, int size, size_t* decoded) {
  ++t_decodes;
  int width = 0;
  int height = 0;
  uint8_t* pixels = nullptr;
  if (IsPng(data, size)) {
    pixels = DecodePngTile(data, static_cast<size_t>(size), decoded, &width, &height);
  } else if (IsJfif(data, size)) {
    size_t length = static_cast<size_t>(size);
    int bits = 0;
    pixels = DecodeJpegTile(data, &length, &width, &height, &bits);
    *decoded = length;
  }
  if (pixels && (width != kTilePixels || height != kTilePixels)) {
    CVMem::Deallocate(pixels);
    pixels = nullptr;
  }
  return pixels;
}

unsigned CTileDecoder::DecodesOnThisThread() { return t_decodes; }

CTileDecoder::~CTileDecoder() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the lock, so Run cannot miss it between testing its condition and going to sleep.
    // Jobs still queued are dropped.
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.Join();
}

bool CTileDecoder::Queue(const void* owner, const TileId& tile, const unsigned char* data, int size) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_running) {
    if (!m_thread.CreateThread(ThreadProc, this, "VTileDecoder")) {
      return false;
    }
    // Set only after a successful start, so a later call tries again.
    m_running = true;
  }
  m_jobs.push_back(Job{owner, tile, std::vector<unsigned char>(data, data + (size > 0 ? size : 0))});
  m_changed.notify_all();
  return true;
}

std::vector<CTileDecoder::Result> CTileDecoder::TakeResults() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_announced = false;
  return std::move(m_results);
}

void CTileDecoder::Cancel() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_jobs.clear();
  m_results.clear();
  ++m_generation;
}

bool CTileDecoder::IsBusy() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return !m_jobs.empty() || m_decoding || !m_results.empty();
}

void* CTileDecoder::ThreadProc(void* decoder) {
  static_cast<CTileDecoder*>(decoder)->Run();
  return nullptr;
}

void CTileDecoder::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
    if (m_stop) {
      return;
    }
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // If Cancel runs during the decode and moves the counter from 4 to 5, the 4 kept here no
    // longer matches and the result is dropped.
    const unsigned generation = m_generation;
    m_decoding = true;
    lock.unlock();
    Result result{job.owner, job.tile, {}};
    size_t decoded = 0;
    if (uint8_t* pixels = DecodeWholeTile(job.bytes.data(), static_cast<int>(job.bytes.size()), &decoded)) {
      result.pixels.assign(pixels, pixels + decoded);
      CVMem::Deallocate(pixels);
    }
    lock.lock();
    m_decoding = false;
    if (generation != m_generation) {
      continue;
    }
    m_results.push_back(std::move(result));
    // One message stands for every result until they are taken.
    if (!m_announced) {
      m_announced = true;
      lock.unlock();
      const bool announced = Announce();
      lock.lock();
      // TakeResults may have cleared the flag while the lock was open, and then it must stay
      // cleared. A failed post clears it too, so the next finished decode posts again.
      m_announced = m_announced && announced;
    }
  }
}

}  // namespace mapengine
