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
