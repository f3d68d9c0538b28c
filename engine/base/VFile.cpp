#include "engine/base/VFile.h"

#include <dirent.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "engine/base/VCMMap.h"

namespace mapengine {

namespace {

// The UTF-8 bytes of a path into out (capacity bytes, terminator included);
// false when it does not fit.
bool PathBytes(const unsigned short* path, int units, char* out, int capacity) {
  if (!path || units <= 0) {
    return false;
  }
  int n = WideToMultiByte(kCodePageUtf8, path, units, nullptr, 0);
  if (n <= 0 || n >= capacity) {
    return false;
  }
  WideToMultiByte(kCodePageUtf8, path, units, out, capacity - 1);
  out[n] = 0;
  return true;
}

bool PathBytes(const CVString& path, char* out, int capacity) {
  return PathBytes(path.GetBuffer(), path.GetLength(), out, capacity);
}

// Appends '/' unless the text ends in one; false when it does not fit.
bool EndWithSlash(char* path, int capacity) {
  size_t len = std::strlen(path);
  if (len > 0 && path[len - 1] == '/') {
    return true;
  }
  if (len + 2 > static_cast<size_t>(capacity)) {
    return false;
  }
  path[len] = '/';
  path[len + 1] = 0;
  return true;
}

CVString NameFromBytes(const char* name, int maxUnits) {
  CVString result;
  int units = MultiByteToWide(kCodePageUtf8, name, static_cast<int>(std::strlen(name)), nullptr, 0);
  if (units > 0 && units <= maxUnits && result.AllocBuffer(units)) {
    MultiByteToWide(kCodePageUtf8, name, static_cast<int>(std::strlen(name)), result.GetBuffer(), units);
  }
  return result;
}

bool IsFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each missing folder of the path up to its last '/'; false when one
// cannot be made or a file stands where a folder should be.
bool MakeFolders(char* path) {
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') {
      continue;
    }
    *p = 0;
    bool ok = IsFolder(path) || mkdir(path, 0700) == 0 || (errno == EEXIST && IsFolder(path));
    *p = '/';
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool DocumentsFolder(char* out, int capacity) {
  unsigned short docs[kPathUnits];
  int len = GetDocumentPath(docs, kPathUnits);
  for (int i = 0; i < len; ++i) {
    if (docs[i] == '\\') {
      docs[i] = '/';
    }
  }
  while (len > 0 && docs[len - 1] != '/') {
    --len;
  }
  return PathBytes(docs, len, out, capacity);
}

VFileWriteHook g_writeHook = nullptr;

}  // namespace

void SetVFileWriteHook(VFileWriteHook hook) { g_writeHook = hook; }

CVFile::~CVFile() { Close(); }

int CVFile::Open(const CVString& path, unsigned mode) {
  Close();
  char bytes[kFilePathBytes];
  if (!PathBytes(path, bytes, sizeof bytes)) {
    return 0;
  }
  unsigned access = mode & 7;
  const char* how = access == kVFileRead                                                       ? "rb"
                    : (access == kVFileReadWrite || access == kVFileUpdate) && !(mode & kVFileCreate) ? "r+b"
                                                                                                : "w+b";
  if (how[0] == 'w') {
    // The map data the client keeps is the user's alone.
    int fd = open(bytes, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pFile = fd < 0 ? nullptr : fdopen(fd, how);
    if (fd >= 0 && !m_pFile) {
      close(fd);
    }
  } else {
    m_pFile = std::fopen(bytes, how);
  }
  return m_pFile ? 1 : 0;
}

int CVFile::Close() {
  if (!m_pFile) {
    return 0;
  }
  FILE* file = m_pFile;
  m_pFile = nullptr;
  return std::fclose(file) == 0 ? 0 : (errno ? errno : EOF);
}

unsigned CVFile::Read(void* buffer, unsigned length) {
  if (!m_pFile || !buffer || length == 0) {
    return 0;
  }
  return static_cast<unsigned>(std::fread(buffer, 1, length, m_pFile));
}

unsigned CVFile::Write(const void* buffer, unsigned length) {
  if (!m_pFile || !buffer || length == 0) {
    return 0;
  }
  if (g_writeHook) {
    g_writeHook(length);
  }
  return static_cast<unsigned>(std::fwrite(buffer, 1, length, m_pFile));
}

int CVFile::Seek(int offset, int origin) {
  if (!m_pFile || origin < 0 || origin > 2) {
    return m_pFile ? -1 : 0;
  }
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (std::fseek(m_pFile, offset, kWhence[origin]) != 0) {
    return -1;
  }
  return GetPosition();
}

int CVFile::SeekToBegin() {
  Seek(0, 0);
  return 0;
}

int CVFile::SeekToEnd() { return Seek(0, 2); }

int CVFile::GetPosition() const { return m_pFile ? static_cast<int>(std::ftell(m_pFile)) : 0; }

int CVFile::GetLength() const {
  if (!m_pFile) {
    return 0;
  }
  long position = std::ftell(m_pFile);
  std::fseek(m_pFile, 0, SEEK_END);
  long length = std::ftell(m_pFile);
  std::fseek(m_pFile, position, SEEK_SET);
  return static_cast<int>(length);
}

int CVFile::Flush() { return m_pFile ? std::fflush(m_pFile) : 0; }

int CVFile::Truncate(int length) {
  if (!m_pFile || length < 0) {
    return 0;
  }
  // Bytes a full disk refused stay buffered; written later they would land
  // past the new end.
  __fpurge(m_pFile);
  return ftruncate(fileno(m_pFile), length) == 0 && std::fseek(m_pFile, length, SEEK_SET) == 0 ? 1 : 0;
}

int CVFileLock::TryLock(const CVString& path) {
  Unlock();
  char bytes[kFilePathBytes];
  if (!PathBytes(path, bytes, sizeof bytes)) {
    return 0;
  }
  m_fd = open(bytes, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    Unlock();
  }
  return m_fd >= 0 ? 1 : 0;
}

void CVFileLock::Unlock() {
  if (m_fd >= 0) {
    close(m_fd);  // the hold goes with the descriptor
    m_fd = -1;
  }
}

int ListFolderFiles(CVString& folder, const CVString& filter, CVArray<CVString, CVString&>& names) {
  if (folder.GetLength() >= 256 || filter.GetLength() >= 32) {
    return 0;
  }
  names.RemoveAll();
  folder.ReplaceChar('\\', '/');
  char dir[kFolderPathBytes];
  if (!PathBytes(folder, dir, sizeof dir) || !EndWithSlash(dir, sizeof dir)) {
    return 0;
  }
  char pattern[40] = "";
  if (!filter.IsEmpty()) {
    CVString dotted = filter[0] == '.' ? filter : CVString(".") + filter;
    if (!PathBytes(dotted, pattern, 33)) {
      return 0;
    }
  }
  DIR* d = opendir(dir);
  if (!d) {
    return 0;
  }
  while (dirent* entry = readdir(d)) {
    if (entry->d_name[0] == '.' || (pattern[0] && !std::strstr(entry->d_name, pattern))) {
      continue;
    }
    CVString name = NameFromBytes(entry->d_name, CVString::kMaxLength);
    if (!name.IsEmpty()) {
      names.Add(name);
    }
  }
  closedir(d);
  return names.GetSize();
}

int FolderExists(const CVString& path) {
  char bytes[kFolderPathBytes];
  if (!PathBytes(path, bytes, sizeof bytes - 1)) {
    return 0;
  }
  std::strcat(bytes, "/");
  return access(bytes, F_OK) == 0 ? 1 : 0;
}

int CreateFolderPath(const CVString& path) {
  char bytes[kFolderPathBytes];
  if (!PathBytes(path, bytes, sizeof bytes) || !EndWithSlash(bytes, sizeof bytes)) {
    return 0;
  }
  return MakeFolders(bytes) ? 1 : 0;
}

namespace {

void SyncParentFolder(const char* path);
bool WriteAll(int fd, const unsigned char* bytes, size_t length);

// Each replacement writes a temporary of its own beside the target,
// "<file>.tmp-<pid>-<n>", made exclusively: two writers (two clients on one
// folder, or two threads) never write into one file, so the rename of one
// can never move bytes the other is still writing.
std::mutex& TemporariesLock() {
  static auto* lock = new std::mutex;  // never destroyed: writers may run at exit
  return *lock;
}

// The names of this process's temporaries under way, so that a sweep never
// takes one of them for a dead writer's.
std::set<std::string>& TemporariesInFlight() {
  static auto* paths = new std::set<std::string>;
  return *paths;
}

// The pid in a temporary's name "<base>.tmp-<pid>-<n>" when the name is one
// of the target's (base empty: of any file); 0 otherwise.
pid_t WriterOfTemporary(const char* name, const std::string& base) {
  const char* tag = std::strstr(name, ".tmp-");
  while (tag && std::strstr(tag + 1, ".tmp-")) {
    tag = std::strstr(tag + 1, ".tmp-");
  }
  if (!tag || tag == name || (!base.empty() && base.compare(0, std::string::npos, name, tag - name) != 0)) {
    return 0;
  }
  char* end = nullptr;
  long pid = std::strtol(tag + 5, &end, 10);
  if (end == tag + 5 || *end != '-' || pid <= 0 || pid > 999999999) {
    return 0;
  }
  const char* counter = end + 1;
  if (!*counter || std::strspn(counter, "0123456789") != std::strlen(counter)) {
    return 0;
  }
  return static_cast<pid_t>(pid);
}

bool IsLeftover(const std::string& name, pid_t writer) {
  if (writer != getpid()) {
    return kill(writer, 0) != 0 && errno != EPERM;
  }
  // Names are never made twice in a process: one not under way now was left
  // by an earlier process with this pid.
  std::lock_guard lock(TemporariesLock());
  return !TemporariesInFlight().contains(name);
}

// Removes what dead writers left in the folder: their temporaries of files
// named base, or of any file when base is empty.
void RemoveLeftovers(const std::string& folder, const std::string& base) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) {
    return;
  }
  while (dirent* entry = readdir(d)) {
    pid_t writer = WriterOfTemporary(entry->d_name, base);
    if (writer > 0 && IsLeftover(entry->d_name, writer)) {
      unlink((folder.empty() ? std::string(entry->d_name) : folder + "/" + entry->d_name).c_str());
    }
  }
  closedir(d);
}

// A temporary of this writer's own beside a target; removed when dropped
// before its rename. What earlier, dead writers of the target left is
// removed first.
class Temporary {
public:
  explicit Temporary(const char* target) {
    static std::atomic<unsigned> counter{0};
    const char* slash = std::strrchr(target, '/');
    const char* base = slash ? slash + 1 : target;
    RemoveLeftovers(slash ? std::string(target, slash == target ? 1 : slash - target) : std::string(), base);
    m_name = std::string(base) + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    m_path = std::string(target, base - target) + m_name;
    {
      // Held before the file exists, so that no sweep ever sees it unheld.
      std::lock_guard lock(TemporariesLock());
      TemporariesInFlight().insert(m_name);
    }
    m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  ~Temporary() {
    CloseFile();
    if (!m_renamed) {
      unlink(m_path.c_str());
    }
    std::lock_guard lock(TemporariesLock());
    TemporariesInFlight().erase(m_name);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return m_fd; }
  // Flushes the bytes to the disk and closes; false when either fails.
  bool SyncAndClose() {
    bool ok = m_fd >= 0 && fsync(m_fd) == 0;
    return CloseFile() && ok;
  }
  // Renames the temporary over the target; false when it failed.
  bool RenameOver(const char* target) {
    m_renamed = std::rename(m_path.c_str(), target) == 0;
    return m_renamed;
  }

private:
  bool CloseFile() {
    if (m_fd < 0) {
      return true;
    }
    bool ok = close(m_fd) == 0;
    m_fd = -1;
    return ok;
  }

  std::string m_name;
  std::string m_path;
  int m_fd = -1;
  bool m_renamed = false;
};

// The UTF-8 paths of a move, the destination's folder created; false when
// either path does not fit.
bool MovePaths(const CVString& source, const CVString& destination, char (&from)[kFilePathBytes],
               char (&to)[kFilePathBytes]) {
  if (!PathBytes(source, from, sizeof from) || !PathBytes(destination, to, sizeof to)) {
    return false;
  }
  std::string parent(to, std::strrchr(to, '/') ? std::strrchr(to, '/') - to + 1 : 0);
  if (!parent.empty()) {
    MakeFolders(parent.data());
  }
  return true;
}

}  // namespace

int MoveFile(const CVString& source, const CVString& destination) {
  char from[kFilePathBytes];
  char to[kFilePathBytes];
  if (!MovePaths(source, destination, from, to)) {
    return 0;
  }
  // The copy goes beside the destination and replaces it only when whole: a
  // disk that fills up mid-copy leaves the old destination as it was.
  Temporary temp(to);
  int in = open(from, O_RDONLY | O_CLOEXEC);
  bool ok = temp.fd() >= 0 && in >= 0;
  char buffer[64 * 1024];
  while (ok) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    ok = n >= 0 && WriteAll(temp.fd(), reinterpret_cast<unsigned char*>(buffer), static_cast<size_t>(n));
    if (n <= 0) {
      break;
    }
  }
  if (in >= 0) {
    close(in);
  }
  if (!temp.SyncAndClose() || !ok || !temp.RenameOver(to)) {
    return 0;
  }
  SyncParentFolder(to);
  std::remove(from);
  return 1;
}

int RemoveFile(const CVString& path) {
  char bytes[kFilePathBytes];
  return PathBytes(path, bytes, sizeof bytes) && std::remove(bytes) == 0 ? 1 : 0;
}

namespace {

// Reports a write (length 0: a rename) to the crash-test hook.
void ReportWrite(unsigned length) {
  if (g_writeHook) {
    g_writeHook(length);
  }
}

bool WriteAll(int fd, const unsigned char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Flushes the folder that holds the path, so that a rename in it lasts.
void SyncParentFolder(const char* path) {
  std::string parent(path, std::strrchr(path, '/') ? std::strrchr(path, '/') - path : 0);
  int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

int WriteFileAtomic(const CVString& path, const void* bytes, unsigned length) {
  char target[kFilePathBytes];
  if (!PathBytes(path, target, sizeof target) || (length > 0 && !bytes)) {
    return 0;
  }
  Temporary temp(target);
  if (temp.fd() < 0) {
    return 0;
  }
  const auto* data = static_cast<const unsigned char*>(bytes);
  ReportWrite(length / 2);
  bool ok = WriteAll(temp.fd(), data, length / 2);
  if (ok) {
    ReportWrite(length - length / 2);
    ok = WriteAll(temp.fd(), data + length / 2, length - length / 2);
  }
  ok = temp.SyncAndClose() && ok;
  if (ok) {
    ReportWrite(0);
    ok = temp.RenameOver(target);
  }
  if (!ok) {
    return 0;
  }
  SyncParentFolder(target);
  return 1;
}

void RemoveLeftoverTemporaries(const CVString& folder) {
  char bytes[kFilePathBytes];
  if (PathBytes(folder, bytes, sizeof bytes)) {
    std::string path(bytes);
    while (path.size() > 1 && path.back() == '/') {
      path.pop_back();
    }
    RemoveLeftovers(path, std::string());
  }
}

int RenameFile(const CVString& source, const CVString& destination) {
  char from[kFilePathBytes];
  char to[kFilePathBytes];
  if (!MovePaths(source, destination, from, to)) {
    return 0;
  }
  ReportWrite(0);
  if (std::rename(from, to) != 0) {
    if (errno != EXDEV || !MoveFile(source, destination)) {
      return 0;
    }
  }
  SyncParentFolder(to);
  return 1;
}

int ListDownloadedPackages(CVArray<void*, void*>& packages) {
  char folder[kFilePathBytes];
  if (!DocumentsFolder(folder, sizeof folder)) {
    return 0;
  }
  DIR* d = opendir(folder);
  if (!d) {
    return 0;
  }
  while (dirent* entry = readdir(d)) {
    if (entry->d_name[0] == '.' || !std::strstr(entry->d_name, ".zip")) {
      continue;
    }
    CVString name = NameFromBytes(entry->d_name, 64);
    if (name.IsEmpty()) {
      continue;  // a name the record cannot hold
    }
    CVFile file;
    if (!file.Open(NameFromBytes(folder, kPathUnits) + name, kVFileRead)) {
      continue;
    }
    auto* record = VNew<tagDownloadedPackage>();
    if (!record) {
      break;
    }
    record->size = file.GetLength();
    record->name = name;
    if (packages.Add(record) < 0) {
      VDelete(record);
      break;
    }
  }
  closedir(d);
  return packages.GetSize();
}

int ListDownloadedPackages(int, CVArray<void*, void*>& packages, int) { return ListDownloadedPackages(packages); }

int GetDiskSpace(tagDiskSpace* space) {
  if (!space) {
    return 0;
  }
  char folder[kFilePathBytes];
  struct statvfs st;
  if (!DocumentsFolder(folder, sizeof folder) || statvfs(folder, &st) != 0) {
    space->total = space->free = 0;
    return 0;
  }
  space->total = static_cast<double>(st.f_blocks) * static_cast<double>(st.f_frsize);
  space->free = static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
  return 1;
}

void GetDiskSpaceValues(double* total, double* free) {
  tagDiskSpace space{0, 0};
  GetDiskSpace(&space);
  if (total) {
    *total = space.total;
  }
  if (free) {
    *free = space.free;
  }
}

CVString GetDeviceId() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  std::getline(in, id);
  return NameFromBytes(id.c_str(), 64);
}

CVString GetIMEI() { return CVString("000000000000000"); }

tagIntPair* InitIntPair(tagIntPair* pair) {
  if (pair) {
    pair->first = pair->second = 0;
  }
  return pair;
}

}  // namespace mapengine
