#pragma once

// The crash tests' protocol between a child that does the work and the parent
// that kills it. The child writes one line on standard output when its work
// begins ("begin") and one after each unit of work, and after every line waits
// for the parent's go-ahead on standard input. The parent draws the kill point
// as a number of units: it lets the child through that many units, gives one
// more go-ahead, waits a short random pause and kills. The child therefore dies
// inside the work, with the drawn number of units done or one more, however busy
// the machine is; nothing depends on how fast it runs.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// Child side: reports a line and waits for the go-ahead. Without a parent on
// standard input (end of file) the child runs on.
inline void ReportToParent(const QString& line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
    char go = 0;
    while (read(STDIN_FILENO, &go, 1) < 0) {
    }
}

struct CrashRun {
    QStringList units;       // lines reported after "begin"
    bool begun = false;      // "begin" was reported
    bool killed = false;     // ended by the parent's kill
    bool exitedOk = false;   // ran to its end and exited with 0
    int exitCode = -1;       // when it exited by itself
    QByteArray err;          // what it wrote on standard error
    // A child that failed by itself: a non-zero exit or another signal.
    bool failed() const { return !killed && !exitedOk; }
};

// Runs the program `argv` (argv[0] is its path) under the protocol. With
// `killAt`, the child is killed once it has been let through `killAt` units
// (0: right after "begin"), after a pause of up to `pauseMicros` drawn from
// `random`; without, it runs to its end.
CrashRun RunCrashChild(const std::vector<std::string>& argv, std::optional<int> killAt, std::mt19937& random,
                       int pauseMicros = 2000);

// The same for a child forked from this process that runs `work` (which
// reports through ReportToParent) and exits with its result.
CrashRun RunForkedCrashChild(const std::function<int()>& work, std::optional<int> killAt, std::mt19937& random,
                             int pauseMicros = 2000);
