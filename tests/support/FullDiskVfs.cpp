/*
 * Installs a shim as SQLite's default VFS. The shim forwards every file-system and file call to
 * the VFS that was default before, but refuses growing writes while the disk is marked full. Each
 * file opened through the shim is a ShimFile followed, in the same allocation, by the real VFS's
 * file. Each shim file method finds that real file and calls the real file's own method. The only
 * shared state is g_disk, the one live FullDiskVfs, which shimWrite consults because a file call
 * carries no pointer back to the object.
 */
#include "support/FullDiskVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace {
FullDiskVfs* g_disk = nullptr;

// base must come first because SQLite treats a ShimFile* as a sqlite3_file*; real points into the
// bytes right after this struct.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// Closes the real file only if its open installed methods; clearing f->pMethods marks the shim
// file as closed.
int shimClose(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int shimRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return realOf(f)->pMethods->xRead(realOf(f), buf, n, off); }
int shimWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off)
{
    sqlite3_file* r = realOf(f);
    // Only writes reaching past the current end are refused. For a 4096-byte file, 1024 bytes at
    // offset 4096 end at 5120 and fail with SQLITE_FULL, while the same bytes at offset 0 go
    // through. If the size cannot be read, the write is passed on.
    if (g_disk && g_disk->full()) {
        sqlite3_int64 size = 0;
        if (r->pMethods->xFileSize(r, &size) == SQLITE_OK && off + n > size) {
            g_disk->countRefusal();
            return SQLITE_FULL;
        }
    }
    return r->pMethods->xWrite(r, buf, n, off);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int shimSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int shimLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int shimUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int shimCheckReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int shimFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int shimSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int shimDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int shimShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), pg, sz, extend, p);
}
int shimShmLock(sqlite3_file* f, int off, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), off, n, flags); }
void shimShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int shimShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }

// Memory-mapped reads would bypass nothing we count, but writes through a map
// would; the shim offers no mapping, so every write comes through xWrite.
const sqlite3_io_methods kMethods = {
    2,          shimClose,        shimRead,           shimWrite,
    shimTruncate, shimSync,       shimFileSize,       shimLock,
    shimUnlock, shimCheckReserved, shimFileControl,   shimSectorSize,
    shimDeviceCharacteristics, shimShmMap, shimShmLock, shimShmBarrier,
    shimShmUnmap, nullptr,        nullptr,
};

sqlite3_vfs* realVfs(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

int shimOpen(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(f);
    // The real file lives in the extra space that szOsFile reserves after the ShimFile, so shim +
    // 1 is its start.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    // Stays null unless the real open installed methods, so nothing is forwarded to a file the
    // real VFS did not open.
    f->pMethods = nullptr;
    const int rc = realVfs(v)->xOpen(realVfs(v), name, shim->real, flags, outFlags);
    if (shim->real->pMethods)
        f->pMethods = &kMethods;
    return rc;
}
int shimDelete(sqlite3_vfs* v, const char* name, int sync) { return realVfs(v)->xDelete(realVfs(v), name, sync); }
int shimAccess(sqlite3_vfs* v, const char* name, int flags, int* out) { return realVfs(v)->xAccess(realVfs(v), name, flags, out); }
int shimFullPathname(sqlite3_vfs* v, const char* name, int n, char* out)
{
    return realVfs(v)->xFullPathname(realVfs(v), name, n, out);
}
void* shimDlOpen(sqlite3_vfs* v, const char* name) { return realVfs(v)->xDlOpen(realVfs(v), name); }
void shimDlError(sqlite3_vfs* v, int n, char* out) { realVfs(v)->xDlError(realVfs(v), n, out); }
void (*shimDlSym(sqlite3_vfs* v, void* h, const char* sym))(void) { return realVfs(v)->xDlSym(realVfs(v), h, sym); }
void shimDlClose(sqlite3_vfs* v, void* h) { realVfs(v)->xDlClose(realVfs(v), h); }
int shimRandomness(sqlite3_vfs* v, int n, char* out) { return realVfs(v)->xRandomness(realVfs(v), n, out); }
int shimSleep(sqlite3_vfs* v, int us) { return realVfs(v)->xSleep(realVfs(v), us); }
int shimCurrentTime(sqlite3_vfs* v, double* out) { return realVfs(v)->xCurrentTime(realVfs(v), out); }
int shimGetLastError(sqlite3_vfs* v, int n, char* out) { return realVfs(v)->xGetLastError(realVfs(v), n, out); }
int shimCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) { return realVfs(v)->xCurrentTimeInt64(realVfs(v), out); }
}  // namespace

FullDiskVfs::FullDiskVfs()
{
    // Only one instance may exist, because shimWrite finds it through the single global.
    if (g_disk)
        throw std::logic_error("only one full-disk file system at a time");
    // Initialising first makes sure sqlite3_vfs_find can return the default VFS.
    sqlite3_initialize();
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = new sqlite3_vfs{};
    // Version 2 keeps SQLite from using the later system-call members, which stay zero here.
    vfs_->iVersion = 2;
    // SQLite allocates szOsFile bytes for each open file: here room for the shim's header and the
    // real file behind it.
    vfs_->szOsFile = int(sizeof(ShimFile)) + real_->szOsFile;
    vfs_->mxPathname = real_->mxPathname;
    vfs_->zName = "merovant-full-disk";
    // pAppData carries the real VFS so each forwarding function can reach it.
    vfs_->pAppData = real_;
    vfs_->xOpen = shimOpen;
    vfs_->xDelete = shimDelete;
    vfs_->xAccess = shimAccess;
    vfs_->xFullPathname = shimFullPathname;
    vfs_->xDlOpen = shimDlOpen;
    vfs_->xDlError = shimDlError;
    vfs_->xDlSym = shimDlSym;
    vfs_->xDlClose = shimDlClose;
    vfs_->xRandomness = shimRandomness;
    vfs_->xSleep = shimSleep;
    vfs_->xCurrentTime = shimCurrentTime;
    vfs_->xGetLastError = shimGetLastError;
    vfs_->xCurrentTimeInt64 = shimCurrentTimeInt64;
    g_disk = this;
    // The argument 1 makes the shim the default VFS, so connections opened without a VFS name use
    // it.
    sqlite3_vfs_register(vfs_, 1);
}

FullDiskVfs::~FullDiskVfs()
{
    // Unregistering the shim and registering the saved VFS as default again restores the default
    // that was in place before construction.
    sqlite3_vfs_unregister(vfs_);
    sqlite3_vfs_register(real_, 1);
    g_disk = nullptr;
    delete vfs_;
}

FullDiskVfs* FullDiskVfs::current() { return g_disk; }
