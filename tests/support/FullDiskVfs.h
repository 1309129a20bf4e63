#pragma once

#include <atomic>

struct sqlite3_vfs;

// A disk that can run full on demand: while it exists it is SQLite's default file
// system, forwarding everything to the real one, except that while full() every
// write that would make a file larger fails with SQLITE_FULL, as on a full disk
// (rewriting bytes a file already has still succeeds).
class FullDiskVfs {
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void setFull(bool full) { full_ = full; }
    bool full() const { return full_; }
    // Writes refused since the disk was made.
    int refusedWrites() const { return refused_; }

    static FullDiskVfs* current();
    sqlite3_vfs* real() const { return real_; }
    void countRefusal() { ++refused_; }

private:
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs* vfs_ = nullptr;
    std::atomic<bool> full_{false};
    std::atomic<int> refused_{0};
};
