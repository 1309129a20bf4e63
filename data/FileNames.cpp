#include "data/FileNames.h"

#include <QChar>
#include <QList>

namespace {
// Invisible characters that change how a name reads or where it breaks.
bool isControl(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
           || c == 0x2028 || c == 0x2029 || (c >= 0x2066 && c <= 0x2069);
}
}  // namespace

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || !name.isValidUtf16())
        return false;
    for (char32_t c : name.toUcs4())
        if (c == U'/' || c == U'\\' || isControl(c))
            return false;
    return true;
}
