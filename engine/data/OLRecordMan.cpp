/*
 * Keeps the records of offline cities, the queues drawn from them and the counts of how many
 * cities use each grid, and carries out the numbered commands on them. LoadAll fills the store
 * from its folder; after that DoCommand holds the lock while a private handler does the work,
 * saves the file and posts a message. Server news arrives in two steps: OnVersionReply stores the
 * versions and requests the task list, then MergeServerList compares that list with the records
 * and passes it to AddOrRefresh. New cities wait in the download queue until NextCity hands them
 * out, and UpdateProgress brings their state back. Grid counts follow the local elements, so a
 * change to a local grid list needs a matching CountGrids call.
 */
#include "engine/data/OLRecordMan.h"

#include "engine/base/VFile.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMsgMan.h"
#include "engine/data/OLPackageMan.h"
#include "engine/data/SearchMan.h"
#include "engine/model/OfflineRecords.h"
#include "engine/data/VerDatsetMan.h"

namespace mapengine {

namespace {

// A version text read as an integer; empty counts as 0.
int VersionNumber(const CVString& text) { return text.IsEmpty() ? 0 : wide_atoi(text.GetBuffer()); }

// Exact name comparison. A city with an empty grid list gives false for any name, so
// MergeServerList then sees each server grid as new.
bool ListsGrid(const COLUpdateElement& element, const CVString& name) {
  for (int i = 0; i < element.grids.GetSize(); ++i) {
    if (element.grids[i].Compare(name) == 0) {
      return true;
    }
  }
  return false;
}

// Holds the store's lock for one command.
class CommandLock {
public:
  // Tying the unlock to the destructor releases the lock on each return path of DoCommand's
  // switch. The mutex is held by reference and must outlive this object.
  explicit CommandLock(CVMutex& lock) : m_lock(lock) { m_lock.Lock(-1); }
  ~CommandLock() { m_lock.Unlock(); }
  // A copy would unlock the same mutex a second time.
  CommandLock(const CommandLock&) = delete;
  CommandLock& operator=(const CommandLock&) = delete;

private:
  CVMutex& m_lock;
};

}  // namespace

COLRecordMan::COLRecordMan() { m_lock.Create(); }

COLRecordMan::~COLRecordMan() {
  // A store without a folder has nowhere to write.
  if (!m_updateFile.m_folder.IsEmpty()) {
    m_updateFile.Save();
  }
}

// Takes no lock, unlike DoCommand, so it must be done before other threads send commands. The
// download queue is not read from a file of its own but rebuilt from the saved statuses.
int COLRecordMan::LoadAll(const CVString& folder) {
  RemoveLeftoverTemporaries(folder);
  m_versionFile.Load(folder);
  m_hotcityFile.Load(folder);
  m_searchFile.Load(folder);
  // Only a store read whole tells which grid files are orphans: with the
  // file missing, unreadable or holding a damaged record, nothing is swept.
  const int updatesRead = m_updateFile.Load(folder);
  // The log gets its folder but is not read back, so after a load a city can be logged again.
  m_wifilogFile.m_folder = folder;
  m_wifilogFile.m_records.RemoveAll();
  m_downloadQueue.RemoveAll();
  m_removalQueue.RemoveAll();
  CVArray<COLUpdateRecord>& records = m_updateFile.m_records;
  for (int i = 0; i < records.GetSize(); ++i) {
    COLUpdateElement& local = records[i].local;
    if (local.status == kCityStatusQueued) {
      // The queue holds copies, here in record order rather than in the order the cities were
      // started.
      m_downloadQueue.Add(records[i]);
    } else if (local.status == kCityStatusDownloading) {
      // It was downloading when the engine stopped: it goes first.
      local.status = kCityStatusQueued;
      // The status is reset before the copy is taken, so record and queue agree. If several cities
      // were downloading, the last one in the list ends up first.
      m_downloadQueue.InsertAt(0, records[i]);
    }
  }
  if (updatesRead) {
    SweepOrphanGridFiles();
  }
  return 1;
}

// Deletes a file only if its name parses as a grid, no record counts that grid and no unpacked
// package lists it; other files stay. It reads the grid counts, so the update records must be
// loaded first.
void COLRecordMan::SweepOrphanGridFiles() {
  // Grids of packages checked but not merged yet are no orphans: the next
  // check pass merges them.
  CVMapStringToPtr pending(10);
  CVString unpacked = COLPackageMan::UnpackFolder(m_updateFile.m_folder);
  CVArray<CVString, CVString&> configs;
  ListFolderFiles(unpacked, CVString("cfg"), configs);
  for (int i = 0; i < configs.GetSize(); ++i) {
    COLUpdateRecord record;
    if (COLPackageMan::ReadPackageRecord(unpacked + configs[i], record)) {
      for (int g = 0; g < record.local.grids.GetSize(); ++g) {
        // The map serves as a set: only the key matters, so the stored value is null and the one
        // Lookup returns is ignored.
        pending.SetAt(record.local.grids[g], nullptr);
      }
    }
  }
  void* unused = nullptr;
  CVString grids = GridFolder(m_updateFile.m_folder);
  CVArray<CVString, CVString&> folders;
  ListFolderFiles(grids, CVString(), folders);
  for (int f = 0; f < folders.GetSize(); ++f) {
    CVString folder = grids + folders[f] + CVString("/");
    CVArray<CVString, CVString&> files;
    ListFolderFiles(folder, CVString(".dat"), files);
    for (int i = 0; i < files.GetSize(); ++i) {
      // "x_y.dat" or "x_y_18.dat": the grid is the name up to the second '_' or the dot.
      CVString cell = files[i].Left(files[i].GetLength() - 4);
      // For "12_34_18.dat" the cell is "12_34_18", bar is 2 and second is 5, which gives grid
      // "12_34". For "12_34.dat" there is no second bar and the whole cell is the grid.
      int bar = cell.Find(static_cast<unsigned short>('_'), 1);
      int second = bar >= 0 ? cell.Find(static_cast<unsigned short>('_'), bar + 1) : -1;
      CVString grid = second >= 0 ? cell.Left(second) : cell;
      int x = 0;
      int y = 0;
      if (ParseGridNameStrict(grid.GetBuffer(), &x, &y) && m_updateFile.GetGridRef(grid) == 0 &&
          !pending.Lookup(grid, unused)) {
        RemoveFile(folder + files[i]);
      }
    }
  }
}

// The pointers are cast by command number alone, so the caller must pass exactly the type its case
// names. An unknown command gives 0, but 0 is not always a failure: for kOLGetGridRef the result
// is the count itself.
int COLRecordMan::DoCommand(unsigned command, void* argument, void* out) {
  // Handlers call one another directly, not through DoCommand, so the lock is taken once per
  // command.
  CommandLock hold(m_lock);
  switch (command) {
    case kOLStartCity:
      return StartCity(*static_cast<int*>(argument));
    case kOLStopCity:
      return StopCity(*static_cast<int*>(argument));
    case kOLRemoveCity:
      return RemoveCity(*static_cast<int*>(argument));
    case kOLGetUpdateList:
      static_cast<CVArray<COLUpdateRecord>*>(out)->Copy(m_updateFile.m_records);
      return 1;
    case kOLGetUpdateRecord: {
      COLUpdateRecord* record = FindRecord(*static_cast<int*>(argument));
      if (!record) {
        return 0;
      }
      *static_cast<COLUpdateRecord*>(out) = *record;
      return 1;
    }
    case kOLAddOrRefresh:
      return AddOrRefresh(*static_cast<COLUpdateRecord*>(argument));
    case kOLUpdateProgress:
      return UpdateProgress(*static_cast<const COLUpdateRecord*>(argument));
    case kOLNextCity:
      // The record is written to argument, not out; kOLNextRemoved and kOLGetVersions do the same.
      return NextCity(*static_cast<COLUpdateRecord*>(argument));
    case kOLGetGridRef:
      return m_updateFile.GetGridRef(*static_cast<const CVString*>(argument));
    case kOLGetHotCities:
      m_hotcityFile.ReloadIfFlagged();
      static_cast<CVArray<COLSearchRecord>*>(out)->Copy(m_hotcityFile.m_cities);
      return 1;
    case kOLFindCities:
      return FindCities(*static_cast<const CVString*>(argument), *static_cast<CVArray<COLSearchRecord>*>(out));
    case kOLNextRemoved:
      return NextRemoved(*static_cast<COLUpdateRecord*>(argument));
    case kOLAddWifilog:
      return AddWifilog(*static_cast<int*>(argument));
    case kOLOnVersionReply:
      return OnVersionReply(*static_cast<const COLVersionRecord*>(argument));
    case kOLGetVersions:
      *static_cast<COLVersionRecord*>(argument) = m_versionFile.m_record;
      return 1;
    case kOLMergeServerList:
      return MergeServerList(*static_cast<CVArray<COLUpdateRecord>*>(argument));
    case kOLReplaceHotcityFile:
      return ReplaceFile(m_hotcityFile, argument, static_cast<const int*>(out), "OfflineHotcity.dat");
    case kOLReplaceSearchFile:
      return ReplaceFile(m_searchFile, argument, static_cast<const int*>(out), "OfflineSearch.dat");
    case kOLClearAll:
      return ClearAll();
    case kOLHasSearchCity:
      return HasSearchCity(*static_cast<int*>(argument));
    default:
      return 0;
  }
}

// Matches the local city id, not the server one. The pointer leads into the record array, so do
// not use it after a record is inserted or removed.
COLUpdateRecord* COLRecordMan::FindRecord(int id) {
  CVArray<COLUpdateRecord>& records = m_updateFile.m_records;
  for (int i = 0; i < records.GetSize(); ++i) {
    if (records[i].local.cityId == id) {
      return &records[i];
    }
  }
  return nullptr;
}

// Without a global manager or message manager the message is dropped silently, so no handler may
// rely on it having been delivered.
void COLRecordMan::Post(int type, int message, int wParam, int lParam) {
  CVMainGlobalMan* man = GetGlobalMan();
  if (auto* msgs = man ? static_cast<CVMsgMan*>(man->GetSlot(kSlotMsgMan)) : nullptr) {
    msgs->PostMessage(type, message, wParam, lParam);
  }
}

// Queues a city that already has a record; unknown cities enter through AddOrRefresh instead.
int COLRecordMan::StartCity(int id) {
  COLUpdateRecord* record = FindRecord(id);
  if (!record) {
    return 0;
  }
  // Set before the copy goes into the queue, so the copy carries the same status.
  record->local.status = kCityStatusQueued;
  m_downloadQueue.Add(*record);
  Post(1, kMsgOfflineCommand, kOLCodeStartNext, 0);
  m_updateFile.Save();
  return 1;
}

// The record stays, marked stopped, so LoadAll does not queue it again. A city already handed out
// by NextCity has left the queue; for it only the status and the message matter.
int COLRecordMan::StopCity(int id) {
  COLUpdateRecord* record = FindRecord(id);
  if (!record) {
    return 0;
  }
  record->local.status = kCityStatusStopped;
  for (int i = 0; i < m_downloadQueue.GetSize(); ++i) {
    if (m_downloadQueue[i].local.cityId == id) {
      m_downloadQueue.RemoveAt(i);
      break;
    }
  }
  Post(1, kMsgOfflineCommand, kOLCodeStopped, id);
  m_updateFile.Save();
  return 1;
}

int COLRecordMan::RemoveCity(int id) {
  // Every queued copy goes: a copy left behind would stand for no record.
  bool queued = false;
  // Counting down keeps the index right when RemoveAt shifts the later entries.
  for (int i = m_downloadQueue.GetSize() - 1; i >= 0; --i) {
    if (m_downloadQueue[i].local.cityId == id) {
      m_downloadQueue.RemoveAt(i);
      queued = true;
    }
  }
  CVArray<COLUpdateRecord>& records = m_updateFile.m_records;
  int at = 0;
  while (at < records.GetSize() && records[at].local.cityId != id) {
    ++at;
  }
  // With no record there is nothing to uncount or announce; the call succeeds only if it dropped a
  // queued copy.
  if (at == records.GetSize()) {
    if (queued) {
      m_updateFile.Save();
    }
    return queued ? 1 : 0;
  }
  // Uncount and copy while the record is still in place: after RemoveAt the index means the next
  // record. Grids whose count stays above 0 are still used by other cities.
  m_updateFile.CountGrids(records[at].local, -1);
  m_removalQueue.Add(records[at]);
  records.RemoveAt(at);
  Post(1, kMsgOfflineCommand, kOLCodeRemoved, id);
  m_updateFile.Save();
  return 1;
}

// Three cases. A record finished on both sides replaces the stored one whole; a known city takes
// only the new server element; an unknown city is added at the front and queued, and the caller's
// record is changed along with it.
int COLRecordMan::AddOrRefresh(COLUpdateRecord& record) {
  CVArray<COLUpdateRecord>& records = m_updateFile.m_records;
  if (record.local.status == kCityStatusFinished && record.server.status == kCityStatusFinished) {
    RemoveCity(record.local.cityId);
    records.InsertAt(0, record);
    m_updateFile.CountGrids(record.local, 1);
    m_updateFile.Save();
    return 1;
  }
  if (COLUpdateRecord* stored = FindRecord(record.server.cityId)) {
    // The local element keeps its status and progress, and since counts follow local grids, no
    // recount is needed.
    stored->server = record.server;
    m_updateFile.Save();
    return 1;
  }
  record.local = record.server;
  // Must follow the assignment from the server element, which would overwrite it, and come before
  // the record is copied into queue and list.
  record.local.status = kCityStatusQueued;
  m_downloadQueue.Add(record);
  records.InsertAt(0, record);
  m_updateFile.CountGrids(record.local, 1);
  m_updateFile.Save();
  return 1;
}

int COLRecordMan::UpdateProgress(const COLUpdateRecord& record) {
  COLUpdateRecord* stored = FindRecord(record.local.cityId);
  if (!stored) {
    return 0;
  }
  // Measured from the last saved ratio, not the last reported one, so small steps add up. With
  // savedRatio 300, a report of 400 gives 100 and changes memory only; 401 gives 101 and is saved.
  int delta = record.local.ratio - stored->local.savedRatio;
  // True on the change to finished, so the finish is written however small the step.
  bool finishing = record.local.status == kCityStatusFinished && stored->local.status != kCityStatusFinished;
  // Between saves only the ratio is taken over; the report's status and grids wait for the branch
  // below.
  stored->local.ratio = record.local.ratio;
  if (finishing || delta >= 101) {
    // The local element is the package manager's; of the server element only
    // what it sets at the finish, so versions a merge brought meanwhile stay.
    m_updateFile.CountGrids(stored->local, -1);
    // Stands between the two counts because the grid list may differ: the old grids are released,
    // then the new ones counted.
    stored->local = record.local;
    m_updateFile.CountGrids(stored->local, 1);
    stored->server.ratio = record.server.ratio;
    stored->server.status = record.server.status;
    stored->server.updateFlag = record.server.updateFlag;
    // The assignment above brought in the caller's savedRatio, so it is set again to mark what
    // this save writes.
    stored->local.savedRatio = stored->local.ratio;
    m_updateFile.Save();
  }
  Post(2, kMsgOfflineProgress, kOLEventProgress, record.local.cityId);
  return 1;
}

int COLRecordMan::NextCity(COLUpdateRecord& record) {
  // A queued copy whose record is gone is passed over, so the rest of the
  // queue never stalls behind it.
  while (m_downloadQueue.GetSize() > 0) {
    record = m_downloadQueue[0];
    m_downloadQueue.RemoveAt(0);
    if (FindRecord(record.local.cityId)) {
      break;
    }
  }
  COLUpdateRecord* stored = FindRecord(record.local.cityId);
  if (!stored) {
    return 0;
  }
  // Only the stored record changes; the caller's copy keeps its queued status. Nothing is saved
  // here, which costs little: LoadAll queues both statuses again and only the place at the front
  // is lost.
  stored->local.status = kCityStatusDownloading;
  return 1;
}

int COLRecordMan::FindCities(const CVString& text, CVArray<COLSearchRecord>& out) {
  m_searchFile.ReloadIfFlagged();
  CVArray<COLSearchRecord>& results = m_searchFile.m_results;
  results.RemoveAll();
  for (int i = 0; i < m_searchFile.m_cities.GetSize(); ++i) {
    // Matches the text anywhere in the name; an empty text lists every city.
    if (text.IsEmpty() || m_searchFile.m_cities[i].name.Find(text.GetBuffer()) >= 0) {
      results.Add(m_searchFile.m_cities[i]);
    }
  }
  out.Copy(results);
  return 1;
}

// Oldest removal first. The queue is in memory only, so an entry is gone once it is taken.
int COLRecordMan::NextRemoved(COLUpdateRecord& record) {
  if (m_removalQueue.GetSize() == 0) {
    return 0;
  }
  record = m_removalQueue[0];
  m_removalQueue.RemoveAt(0);
  return 1;
}

int COLRecordMan::HasSearchCity(int id) {
  m_searchFile.ReloadIfFlagged();
  for (int i = 0; i < m_searchFile.m_cities.GetSize(); ++i) {
    if (m_searchFile.m_cities[i].cityId == id) {
      return 1;
    }
  }
  return 0;
}

// Gives 0 for a city that is not offered or is already logged, 1 for the first entry and 2 for
// later ones.
int COLRecordMan::AddWifilog(int id) {
  if (!HasSearchCity(id)) {
    return 0;
  }
  CVArray<COLWifilogRecord>& log = m_wifilogFile.m_records;
  for (int i = 0; i < log.GetSize(); ++i) {
    if (log[i].cityId == id) {
      return 0;
    }
  }
  // Must be decided before Add, after which the log is no longer empty.
  int result = log.GetSize() == 0 ? 1 : 2;
  log.Add(COLWifilogRecord{id});
  Post(2, kMsgOfflineProgress, result, id);
  m_wifilogFile.Save();
  return result;
}

void COLRecordMan::RequestCityList() {
  CVArray<int, int> ids;
  for (int i = 0; i < m_updateFile.m_records.GetSize(); ++i) {
    ids.Add(m_updateFile.m_records[i].local.cityId);
  }
  if (ids.GetSize() > 0 && m_search) {
    m_search->RequestOfflineCityList(ids);
  }
}

int COLRecordMan::OnVersionReply(const COLVersionRecord& versions) {
  if (versions == m_versionFile.m_record) {
    // The versions were taken before, but a task-list request may have
    // failed since: ask again while a stored city was not merged at them.
    const COLVersionRecord& held = m_versionFile.m_record;
    for (int i = 0; i < m_updateFile.m_records.GetSize(); ++i) {
      const COLUpdateElement& server = m_updateFile.m_records[i].server;
      // Uses the same pairing as ServerListFromTasks, which puts the picture version in
      // dataVersion and the task version in mapVersion.
      if (server.dataVersion.Compare(held.pictureVersion) != 0 || server.mapVersion.Compare(held.taskVersion) != 0) {
        // One request names all stored cities, so the first mismatch is enough.
        RequestCityList();
        break;
      }
    }
    return 1;
  }
  COLVersionRecord previous = m_versionFile.m_record;
  m_versionFile.m_record = versions;
  if (!m_versionFile.Save()) {
    // Put back so that memory matches the file. Otherwise the same reply next time would count as
    // already taken and the write would not be tried again.
    m_versionFile.m_record = previous;
    return 0;
  }
  if (m_updateFile.m_records.GetSize() > 0) {
    m_updateFile.Save();
    RequestCityList();
  }
  return 1;
}

// Works in two passes: all comparisons come first, because AddOrRefresh overwrites the stored
// server versions they need.
int COLRecordMan::MergeServerList(CVArray<COLUpdateRecord>& list) {
  int updates = 0;
  int newCities = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    COLUpdateRecord& n = list[i];
    COLUpdateRecord* q = FindRecord(n.server.cityId);
    // Only a finished city can have an update; for others the flags are cleared. An unknown city
    // also sets newCities, so a start message follows.
    if (!q || q->local.status != kCityStatusFinished) {
      n.server.updateFlag = n.local.updateFlag = 0;
      newCities |= q ? 0 : 1;
      continue;
    }
    // Compared as numbers, so "10" is newer than "9"; an empty version is 0 and older than any
    // positive one.
    int nd = VersionNumber(n.server.dataVersion);
    int nm = VersionNumber(n.server.mapVersion);
    int nc = VersionNumber(n.server.cityVersion);
    int qd = VersionNumber(q->server.dataVersion);
    int qm = VersionNumber(q->server.mapVersion);
    int qc = VersionNumber(q->server.cityVersion);
    // With all three versions equal, the stored record stands in for the new one. Its local status
    // is finished, so it is not flagged below.
    if (nd == qd && nm == qm && nc == qc && n.local.ratio != kCityRatioFinished) {
      n = *q;
    }
    bool notFinished = n.local.status != kCityStatusFinished;
    bool newer = (nc > qc || nd > qd) && notFinished;
    // A higher map version alone is not enough: the server must also list a grid the city lacks.
    // With server grids 1_1 and 1_2 and only 1_1 stored, 1_2 makes it newer; with both stored,
    // nothing is flagged.
    if (!newer && nm > qm && notFinished) {
      for (int g = 0; g < n.server.grids.GetSize() && !newer; ++g) {
        newer = !ListsGrid(q->local, n.server.grids[g]);
      }
    }
    if (newer) {
      n.server.updateFlag = n.local.updateFlag = 1;
      updates = 1;
    }
  }
  for (int i = 0; i < list.GetSize(); ++i) {
    AddOrRefresh(list[i]);
  }
  // Sent once per merge, however many cities have updates, and after the records are stored.
  if (updates) {
    Post(2, kMsgOfflineProgress, kOLEventNewerData, 0);
  }
  if (newCities) {
    Post(1, kMsgOfflineCommand, kOLCodeStartNext, 0);
  }
  return 1;
}

// The local version is updated only after the new content was accepted, so a failed replace leaves
// it as it was. A null count gives 0.
int COLRecordMan::ReplaceFile(COLCityListFile& file, const void* bytes, const int* count, const char* name) {
  if (!count || !file.Replace(bytes, *count)) {
    return 0;
  }
  if (m_versions) {
    m_versions->UpdateLocalVersion(CVString(name));
  }
  return 1;
}

int COLRecordMan::ClearAll() {
  m_downloadQueue.RemoveAll();
  m_removalQueue.RemoveAll();
  // Counts and records go together, or grids would still seem used with no city listing them. The
  // version record and the two city lists are kept.
  m_updateFile.m_gridRefs.RemoveAll();
  m_updateFile.m_records.RemoveAll();
  m_updateFile.Save();
  m_wifilogFile.m_records.RemoveAll();
  m_wifilogFile.Save();
  if (m_packages) {
    m_packages->OnMessage(21, 0);
  }
  return 1;
}

// Uses no member of the store, so it can run without the lock. Only the server element is filled;
// AddOrRefresh derives the local one for a new city.
void COLRecordMan::ServerListFromTasks(const CVArray<tag_OfflineTask>& tasks, const COLVersionRecord& versions,
                                       CVArray<COLUpdateRecord>& out) {
  out.RemoveAll();
  for (int i = 0; i < tasks.GetSize(); ++i) {
    const tag_OfflineTask& task = tasks[i];
    COLUpdateRecord record;
    COLUpdateElement& server = record.server;
    server.cityId = task.cityId;
    server.name = task.name;
    server.size = task.size;
    server.x = task.centreX;
    server.y = task.centreY;
    server.dataVersion = versions.pictureVersion;
    server.mapVersion = versions.taskVersion;
    server.baseLevel = task.level;
    server.startLevel = task.startLevel;
    server.endLevel = task.endLevel;
    server.cityVersion = task.version;
    bool usable = true;
    // One malformed name ends the loop and drops the whole city, not just that grid. The parsed x
    // and y are not needed, and a city without files is kept.
    for (int g = 0; g < task.files.GetSize() && usable; ++g) {
      int x = 0;
      int y = 0;
      usable = ParseGridNameStrict(task.files[g].GetBuffer(), &x, &y);
      server.grids.Add(task.files[g]);
    }
    if (usable) {
      out.Add(record);
    }
  }
}

}  // namespace mapengine
