#pragma once

#include "platform/Csv.h"

#include <QString>
#include <optional>
#include <vector>

// One data line of the accounts import, read without the books: the number, the
// name and the type from the assigned columns, or why the line is skipped or ends
// the whole import.
struct AccountCsvLine {
    enum class Outcome { Account, Skip, Abort };
    Outcome outcome = Outcome::Abort;
    int number = 0;
    QString name;
    int type = 0;
    QString message;  // for Skip and Abort, with the line number

    // `columns` holds the column of the number, the name and the type, in that order;
    // `captions` the header names chosen for them (for the messages).
    static AccountCsvLine read(const CsvRecord& record, const std::vector<int>& columns, const QStringList& captions);
};
