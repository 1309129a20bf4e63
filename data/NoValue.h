#pragma once

#include <QString>

// "e", empty, a single blank and NULL (read as empty) all mean "no value" for
// currencies, VAT codes, revaluation markers and names.
inline bool IsNoValue(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("e") || text == QLatin1String(" ");
}
