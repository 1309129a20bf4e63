#pragma once

#include <csignal>
#include <sys/resource.h>

// A disk that holds only a few kilobytes more for this process: while it lives
// no file can grow beyond the limit, and a write past it fails as on a full disk.
class NearlyFullDisk {
public:
    explicit NearlyFullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~NearlyFullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    NearlyFullDisk(const NearlyFullDisk&) = delete;
    NearlyFullDisk& operator=(const NearlyFullDisk&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};
