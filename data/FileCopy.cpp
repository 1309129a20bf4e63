/*
 * Copies in one-megabyte reads through a QSaveFile, so the destination is replaced only on
 * commit(); a failed read or a short write cancels the save and returns false.
 */
#include "data/FileCopy.h"

#include <QFile>
#include <QSaveFile>

bool CopyFile(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 bufferSize = 1048576;
    QByteArray buffer(bufferSize, Qt::Uninitialized);
    for (;;) {
        qint64 n = in.read(buffer.data(), bufferSize);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    // commit() returns false when the final flush or rename fails, leaving any earlier destination
    // unchanged.
    return out.commit();
}
