/*
 * Creates, publishes and tears down the process-wide record whose numbered slots hold the engine's
 * singletons, and supplies the raw blocks behind the engine allocator. CreateGlobalMan publishes
 * the record first and then fills its memory slots through InitMemory; DestroyGlobalMan undoes
 * this through ReleaseMemory. Slots other than 1, 2, 3 and 8 are not destroyed here, so whoever
 * fills them must clean up their objects.
 */
#include "engine/base/VGlobalMan.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/VCMMap.h"
#include "engine/base/VMem.h"

namespace mapengine {

namespace {
std::atomic<CVMainGlobalMan*> g_globalMan{nullptr};

// Builds the object in calloc memory, so running out of memory gives null instead of an exception.
template <class T>
T* SystemNew() {
  void* p = std::calloc(1, sizeof(T));
  return p ? new (p) T() : nullptr;
}

// Slots are untyped, so T must be exactly the type SystemNew created; null is ignored.
template <class T>
void SystemDelete(void* p) {
  if (p) {
    static_cast<T*>(p)->~T();
    std::free(p);
  }
}
}  // namespace

CVMemData::CVMemData() : m_pMutex(&m_mutex) { std::memset(m_bookkeeping, 0, sizeof m_bookkeeping); }
CVMemData::~CVMemData() = default;

namespace {
// How far into its line-aligned allocation a large block starts: its header
// ends on the line.
constexpr size_t kLineOffset = CVMemData::kCacheLine - CVMem::kHeaderSize;
}  // namespace

void* CVMemData::Alloc(size_t size) {
  if (size < kLineAlignedBlock) {
    return std::malloc(size);
  }
  void* base = nullptr;
  // The first test keeps size + kLineOffset from wrapping round to a small request.
  if (size > SIZE_MAX - kLineOffset || posix_memalign(&base, kCacheLine, size + kLineOffset) != 0) {
    return nullptr;
  }
  return static_cast<unsigned char*>(base) + kLineOffset;
}

// The size must be the one given to Alloc, as it alone tells the two kinds apart: 4095 is freed as
// it stands, 4096 is first moved back by kLineOffset to the address posix_memalign returned.
void CVMemData::Free(void* block, size_t size) {
  if (block && size >= kLineAlignedBlock) {
    block = static_cast<unsigned char*>(block) - kLineOffset;
  }
  std::free(block);
}

CVAllocData::CVAllocData() : m_pListHead(&m_listHead) {}

CVGlobalMan::CVGlobalMan() {
  for (auto& slot : m_slots) {
    slot.store(nullptr, std::memory_order_relaxed);
  }
}

CVGlobalMan::~CVGlobalMan() = default;

void* CVGlobalMan::GetSlot(int n) const {
  if (n < 1 || n > kSlotCount) {
    return nullptr;
  }
  // Acquire pairs with the release in SetSlot, so a reader that sees a pointer also sees the
  // object built behind it.
  return m_slots[n].load(std::memory_order_acquire);
}

void CVGlobalMan::SetSlot(int n, void* value) {
  if (n >= 1 && n <= kSlotCount) {
    m_slots[n].store(value, std::memory_order_release);
  }
}

// Overwrites the slots without freeing what they held, so it expects a fresh record.
int CVGlobalMan::InitMemory(CVGlobalMan* man, void* buffer) {
  if (!man) {
    return 0;
  }
  man->SetSlot(kSlotBuffer, buffer);
  man->SetSlot(kSlotAllocData, SystemNew<CVAllocData>());
  man->SetSlot(kSlotMemData, SystemNew<CVMemData>());
  man->SetSlot(kSlotCMMap, SystemNew<CVCMMap>());
  return man->GetSlot(kSlotAllocData) && man->GetSlot(kSlotMemData) ? 1 : 0;
}

int CVGlobalMan::ReleaseMemory(CVGlobalMan* man) {
  if (!man) {
    return 1;
  }
  // The tables free their ranges through the engine allocator, so they go
  // before the memory source.
  SystemDelete<CVCMMap>(man->GetSlot(kSlotCMMap));
  man->SetSlot(kSlotCMMap, nullptr);
  SystemDelete<CVMemData>(man->GetSlot(kSlotMemData));
  man->SetSlot(kSlotMemData, nullptr);
  SystemDelete<CVAllocData>(man->GetSlot(kSlotAllocData));
  man->SetSlot(kSlotAllocData, nullptr);
  // The buffer given to InitMemory must therefore come from malloc or be null.
  std::free(man->GetSlot(kSlotBuffer));
  man->SetSlot(kSlotBuffer, nullptr);
  return 1;
}

CVCoreGlobalMan::~CVCoreGlobalMan() = default;

CVMainGlobalMan::CVMainGlobalMan() {
  for (int n : {9, 10, 12, 13, 14, 15, 16}) {
    SetSlot(n, nullptr);
  }
}

CVMainGlobalMan::~CVMainGlobalMan() = default;

CVMainGlobalMan* GetGlobalMan() { return g_globalMan.load(std::memory_order_acquire); }

CVGlobalMan* GetGlobalManPtr() { return GetGlobalMan(); }

CVMainGlobalMan* CreateGlobalMan() {
  if (CVMainGlobalMan* existing = GetGlobalMan()) {
    return existing;
  }
  CVMainGlobalMan* man = SystemNew<CVMainGlobalMan>();
  if (!man) {
    return nullptr;
  }
  g_globalMan.store(man, std::memory_order_release);
  CVGlobalMan::InitMemory(man, nullptr);
  man->SetSlotInt(kSlotBitsPerPixel, 32);
  return man;
}

void DestroyGlobalMan() {
  CVMainGlobalMan* man = GetGlobalMan();
  if (!man) {
    return;
  }
  CVGlobalMan::ReleaseMemory(man);
  // Cleared before the record is freed, so a later GetGlobalMan returns null, not a dangling
  // pointer.
  g_globalMan.store(nullptr, std::memory_order_release);
  SystemDelete<CVMainGlobalMan>(man);
}

}  // namespace mapengine
