#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>
#include <vector>

// One cell of an exported sheet: numbers stay numbers, dates dates, amounts
// amounts with two decimals, flags true or false.
using SheetValue = std::variant<std::monostate, std::int64_t, double, Money, QDate, bool, QString>;

struct SheetRow {
    std::vector<SheetValue> cells;
    bool bold = false;  // group and caption rows
    int indent = 0;     // depth below the top level
};

// Writes one worksheet with a bold, frozen header row into an Office Open XML
// file, replacing an existing one only once the new one is complete. False with
// the reason ("disk full") when it cannot; an earlier file then stays as it was.
bool WriteXlsx(const QString& path, const QString& sheetName, const QStringList& headers, const std::vector<SheetRow>& rows,
               QString* error = nullptr);

// The file name a spreadsheet export writes: the extension made ".xlsx".
QString SpreadsheetFileName(const QString& chosen);
