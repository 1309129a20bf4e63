// A process that backs a folder up into an archive, or restores an archive into a
// folder, and reports every step of the work on standard output ("begin", then one
// line per progress step, then "done"). The crash test kills it after a number of
// reported steps and checks what it left.
//
// Usage: merovant_archive_child backup <folder> <archive> <password>
//        merovant_archive_child restore <archive> <folder> <password>

#include "platform/Archive.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s backup|restore <from> <to> <password>\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const QString from = QString::fromLocal8Bit(argv[2]);
    const QString to = QString::fromLocal8Bit(argv[3]);
    const QByteArray password = argv[4];
    long steps = 0;
    const Archive::Progress progress = [&steps](qint64, qint64, const QString&) {
        std::printf("%ld\n", ++steps);
        std::fflush(stdout);
        return true;
    };
    std::printf("begin\n");
    std::fflush(stdout);
    bool ok = false;
    if (mode == "backup")
        ok = Archive::Backup(from, to, password, progress).ok;
    else if (mode == "restore")
        ok = Archive::Restore(from, to, password, progress).ok;
    std::printf(ok ? "done\n" : "failed\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
