#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Books with n bookings posted through the engine, built once per size into a
// cache file in the temporary folder, so later runs start at once. Returns the
// cached file; callers copy it before they write to it. Building sets up and
// tears down a program state of its own: call it before making the caller's.
QString CachedJournalBooks(int n);

// Resident memory of this process, in MB: now and at its peak since the last ResetPeakMemory.
struct Memory {
    double rssMB = 0;
    double peakMB = 0;
};
Memory ProcessMemory();
void ResetPeakMemory();

// Seconds on a steady clock.
double Now();

// A line of the summary, and printing the lines gathered so far (each figure beside its floor and goal).
void AddSummaryLine(const QString& line);
void PrintSummary();

// Registers, after the benchmarks registered so far, the one that prints their
// summary; `first` runs before it prints (e.g. closing the last window).
void RegisterSummaryBenchmark(const char* name, const std::function<void()>& first = {});
