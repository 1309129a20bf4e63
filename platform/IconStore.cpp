/*
 * Names each status icon's file, reads and caches that file's bytes by full path, and turns stored
 * picture bytes back into words by comparing them with each icon's current bytes in turn.
 * StatusIconText goes through StatusIconBytes, so both share one cache, and a file that is missing
 * is read again on every later call.
 */
#include "platform/IconStore.h"

#include <QFile>
#include <QHash>

QString StatusIconFile(StatusIcon icon)
{
    switch (icon) {
    case StatusIcon::Open: return QStringLiteral("A.ico");
    case StatusIcon::Nothing: return QStringLiteral("E.ico");
    case StatusIcon::Due: return QStringLiteral("M.ico");
    case StatusIcon::PaymentPoint: return QStringLiteral("SP.ico");
    case StatusIcon::Reminded: return QStringLiteral("MP.ico");
    }
    return {};
}

QByteArray StatusIconBytes(const QString& startDir, StatusIcon icon)
{
    // Keyed by start directory plus file name, so the same icon under two start directories is
    // held twice.
    static QHash<QString, QByteArray> cache;
    const QString path = startDir + QLatin1Char('/') + StatusIconFile(icon);
    if (auto it = cache.constFind(path); it != cache.constEnd())
        return *it;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    cache.insert(path, bytes);
    return bytes;
}

QString StatusIconText(const QString& startDir, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    static const std::pair<StatusIcon, const char*> texts[] = {
        {StatusIcon::Open, "open"},
        {StatusIcon::Nothing, "settled"},
        {StatusIcon::Due, "due for a reminder"},
        {StatusIcon::PaymentPoint, "payment point"},
        {StatusIcon::Reminded, "reminded"},
    };
    for (const auto& [icon, text] : texts)
        if (StatusIconBytes(startDir, icon) == bytes)
            return QString::fromLatin1(text);
    return {};
}
