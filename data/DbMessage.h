#pragma once

#include "data/Db.h"

#include <QString>
#include <exception>

// The message of a guarded step that failed: "DB Error!" with the reason beside
// it ("DB Error! database is locked."), never the statement.
inline QString DbErrorText(const std::exception& error)
{
    return QStringLiteral("DB Error! %1.").arg(ErrorReason(error));
}
