#pragma once

#include <QByteArray>
#include <QString>

// The five status icon files of the start directory. Their whole content is
// what the picture columns of open items and partners hold.
enum class StatusIcon {
    Open,          // "A.ico": open item, rest, credit
    Nothing,       // "E.ico": partner with nothing pending
    Due,           // "M.ico": item due for a reminder; partner with such an item
    PaymentPoint,  // "SP.ico": payment point; partner with a point waiting to be booked
    Reminded,      // "MP.ico": item printed by the reminder run
};

QString StatusIconFile(StatusIcon icon);

// The bytes of an icon file in `startDir`, read once per file and then kept
// (posting a large batch stores the same icon many times). Empty when the file
// is missing; a missing file is read again on the next call.
QByteArray StatusIconBytes(const QString& startDir, StatusIcon icon);

// What a status picture says, in words for screen readers and tool tips ("open",
// "settled", "reminded", ...); empty for bytes that are no status icon of `startDir`.
QString StatusIconText(const QString& startDir, const QByteArray& bytes);
