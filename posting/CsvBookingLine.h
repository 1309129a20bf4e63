#pragma once

#include "data/AmountReader.h"
#include "data/Money.h"
#include "platform/Csv.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Reading the bookings import's file: the header, the columns of the six roles
// and the fields of one data line with their defaults. Nothing here touches the
// books, so every byte of an outside file passes through code that can be tested
// (and fuzzed) on its own.
namespace CsvBookingLine {

// The roles in the order of the window's combos; a column takes the first role
// whose chosen name equals its name.
enum Role { Date, DocumentNr, Text, DebitAccount, CreditAccount, Amount, RoleCount };
constexpr int MaxColumns = 11;
constexpr int OpeningAccount = 9000;

// The markers appended to a line's text for each empty field that got its default.
extern const QString DateMarker;
extern const QString DebitMarker;
extern const QString CreditMarker;
extern const QString AmountMarker;
extern const QString DateMessage;  // an unreadable date

// The header's column names, or the reason the file is refused.
std::optional<QStringList> readHeader(const CsvDocument& doc, QString* error);

// The column of each role (all six assigned), or the refusal: a role without a
// column, one column for two roles, a chosen name that occurs twice.
std::optional<std::vector<int>> assignRoles(const CsvDocument& doc, const QStringList& chosenNames, QString* error);

// One data line as read, with the defaults of its empty fields.
struct Fields {
    QDate date;
    QString Beleg_Nr;
    QString text;  // with the markers appended
    int debit = 0;
    int credit = 0;
    Money amount;
};

// Context that carries from line to line: the last non-zero account of each side.
struct Carry {
    int lastDebit = 0;
    int lastCredit = 0;
};

struct Context {
    QLocale locale;
    QDate today;
    QDate periodStart;
    QDate periodEnd;
    // Amounts are read with the locale's decimal mark and group separator.
    AmountFormat amounts = AmountFormat::ofLocale(locale);
};

// Reads one data line. nullopt, with the line's message in `error`, when a field
// cannot be read: the line is then skipped.
std::optional<Fields> readFields(const CsvRecord& record, const std::vector<int>& columns, const Context& context,
                                 Carry& carry, QString* error);

// A date as the locale writes it (day, month and year in its order, any of the
// separators ". / -", an optional time after a blank) or as ISO "yyyy-MM-dd". A
// two-digit year takes the century that puts the date nearest to the period.
std::optional<QDate> readDate(const QString& text, const QLocale& locale, QDate periodStart, QDate periodEnd);
// A whole account number as written ("0320" is 320); nullopt when the text is no whole number.
std::optional<int> readAccount(const QString& text);

}  // namespace CsvBookingLine
