// Files and folders over UTF-16 paths. Paths reach the file system as UTF-8
// bytes in fixed-size buffers; a path that does not fit is refused.
#pragma once

#include <cstdio>

#include "engine/base/VArray.h"
#include "engine/base/VString.h"

namespace mapengine {

// Open modes: the low three bits select the access, 0x1000 asks for creation.
enum : unsigned {
  kVFileRead = 1,
  kVFileReadWrite = 2,
  kVFileUpdate = 4,
  kVFileCreate = 0x1000
};

// Bytes a converted path may take in CVFile::Open and MoveFile, and in the
// folder functions (terminator included).
constexpr int kFilePathBytes = 512;
constexpr int kFolderPathBytes = 256;

class CVFile {
public:
  CVFile() = default;
  virtual ~CVFile();
  CVFile(const CVFile&) = delete;
  CVFile& operator=(const CVFile&) = delete;

  // Opens the file: access 1 "rb"; 2 or 4 "r+b" (an existing file), or with
  // kVFileCreate (and for any other access) "w+b". 1, or 0 (not open).
  int Open(const CVString& path, unsigned mode);
  // 0 when closed (or none was open), else the platform's error. The stream is
  // released in either case, so a failed close is never repeated.
  int Close();
  int IsOpened() const { return m_pFile ? 1 : 0; }
  unsigned Read(void* buffer, unsigned length);
  unsigned Write(const void* buffer, unsigned length);
  // origin 0 start, 1 current, 2 end; the new position, -1 on failure.
  int Seek(int offset, int origin);
  int SeekToBegin();
  int SeekToEnd();
  int GetPosition() const;
  // The length; the position is kept.
  int GetLength() const;
  // 0 when every written byte reached the file, else EOF (a full disk).
  int Flush();
  // Cuts the file to the length, dropping what is still buffered, and goes
  // to its end. 1, or 0.
  int Truncate(int length);

private:
  FILE* m_pFile = nullptr;
};

// A hold on a file that one holder has at a time, in this process or
// another: flock(2) on an open of the holder's own, so two holders in one
// process exclude each other as two processes do, and the kernel lets the
// hold go when its process ends however it ends. The file is made (empty,
// the user's alone) when missing.
class CVFileLock {
public:
  CVFileLock() = default;
  ~CVFileLock() { Unlock(); }
  CVFileLock(const CVFileLock&) = delete;
  CVFileLock& operator=(const CVFileLock&) = delete;

  // Takes the hold on the file, letting go of one held before; never waits.
  // 1, or 0 when another holder has it or the file cannot be opened.
  int TryLock(const CVString& path);
  void Unlock();

private:
  int m_fd = -1;
};

// Called before every write of any CVFile with the bytes about to be written:
// crash tests stop a child process at a chosen write. Null (the default) for
// none; set it before the threads that write start.
using VFileWriteHook = void (*)(unsigned length);
void SetVFileWriteHook(VFileWriteHook hook);

// Lists the names (not beginning with '.') in a folder that contain the
// filter ("zip" and ".zip" alike; empty: every name). Backslashes in the
// caller's folder text become '/'. The number of names, 0 when the folder has
// 256 units or more, the filter 32 or more, or it cannot be opened.
int ListFolderFiles(CVString& folder, const CVString& filter, CVArray<CVString, CVString&>& names);
// 1 when the path with a '/' appended is accessible (a folder).
int FolderExists(const CVString& path);
// Creates the folder and its missing parents (0700: the user's alone). 1, or 0 (also when a
// file stands where one of the folders should be).
int CreateFolderPath(const CVString& path);
// Creates the destination's folder, copies the source to a temporary of its
// own beside the destination, flushes it, renames it over the destination and
// removes the source. 1, or 0 when the copy fails (the source and the old
// destination then stay, and the temporary is gone).
int MoveFile(const CVString& source, const CVString& destination);
// 1 when the file was deleted.
int RemoveFile(const CVString& path);

// Replaces the file whole: the bytes go in two writes to a temporary of this
// writer's own, "<path>.tmp-<pid>-<n>" (made exclusively, so two writers
// never share one), which is flushed to the disk and renamed over the path,
// then the folder is flushed. A crash leaves the old content or the new one,
// never a torn file; two writers at once leave one writer's whole file. The
// temporaries dead writers left of the same file are removed first. The
// write hook sees both writes and, with length 0, the rename. 1, or 0 (the
// old file stays as it was, and the temporary is gone).
int WriteFileAtomic(const CVString& path, const void* bytes, unsigned length);
// Removes from the folder the temporaries of atomic writes ("<file>.tmp-<pid>-<n>")
// whose writers no longer run (killed before their rename). Stores call it
// when they load.
void RemoveLeftoverTemporaries(const CVString& folder);
// Renames the source over the destination (creating its folder), which
// replaces it in one step; across file systems it falls back to MoveFile.
// The write hook sees the rename with length 0. 1, or 0 (the source stays).
int RenameFile(const CVString& source, const CVString& destination);


// One ".zip" file of the Documents folder.
struct tagDownloadedPackage {
  int size;
  CVString name;
};
// Appends a record (from VNew; the caller frees each with VDelete) for every
// file of the Documents folder not beginning with '.' whose name contains
// ".zip". The number of entries in the array, 0 when the folder cannot be read.
int ListDownloadedPackages(CVArray<void*, void*>& packages);
// The same for callers that pass the two unused flags.
int ListDownloadedPackages(int flag, CVArray<void*, void*>& packages, int flag2);

struct tagDiskSpace {
  double total;
  double free;
};
// Total and free bytes of the file system that holds the Documents folder.
int GetDiskSpace(tagDiskSpace* space);
void GetDiskSpaceValues(double* total, double* free);
// The machine's identifier.
CVString GetDeviceId();
// A fixed 15-digit placeholder: the platform has no device number.
CVString GetIMEI();

struct tagIntPair {
  int first;
  int second;
};
tagIntPair* InitIntPair(tagIntPair* pair);

}  // namespace mapengine
