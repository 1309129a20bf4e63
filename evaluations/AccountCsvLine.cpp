/*
 * Reads one data line of the accounts import without touching the books. Each line is classified
 * in one of three ways: a blank mapped field or a non-numeric value gives Abort, a number or type
 * out of range gives Skip, and anything else gives Account. The default outcome of AccountCsvLine
 * is Abort, so every early return aborts. wholeNumber parses into an int; isWholeNumber checks
 * only the digit syntax, whatever the length.
 */
#include "evaluations/AccountCsvLine.h"

namespace {
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    // toInt sets ok to false both for text that is not a number and for values beyond int, so both
    // give nullopt.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A whole number of any length: digits with an optional sign. One beyond what an
// int holds is outside every range of account numbers, not a text that is none.
bool isWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    // An empty text, or a sign alone, has no digit and is no number.
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    return true;
}
}  // namespace

AccountCsvLine AccountCsvLine::read(const CsvRecord& record, const std::vector<int>& columns, const QStringList& captions)
{
    AccountCsvLine l;
    const QString numberText = record.field(columns.at(0));
    l.name = record.field(columns.at(1));
    const QString typeText = record.field(columns.at(2));
    const QString* values[] = {&numberText, &l.name, &typeText};
    // Fields are checked in the order number, name, type, and the first blank one is named;
    // captions.value gives an empty caption if fewer were passed.
    for (int i = 0; i < 3; ++i)
        if (values[i]->trimmed().isEmpty()) {
            l.message = QStringLiteral("Line %1: the field \"%2\" is empty. No account was imported.")
                            .arg(record.line)
                            .arg(captions.value(i));
            return l;
        }
    const bool numberIsWhole = isWholeNumber(numberText);
    // A whole number too long for an int is out of range like 0 or 100000.
    const auto number = numberIsWhole ? wholeNumber(numberText).value_or(0) : std::optional<int>();
    const auto type = wholeNumber(typeText);
    if (!number || !type) {
        l.message = QStringLiteral("Line %1: \"%2\" is not a whole number. No account was imported.")
                        .arg(record.line)
                        .arg(!number ? numberText : typeText);
        return l;
    }
    l.number = *number;
    l.type = *type;
    const QString at = QStringLiteral("Line %1: ").arg(record.line);
    // Range checks run only after both values parsed, so a Skip always carries a valid number and
    // type to report.
    if (l.number < 1 || l.number > 99999) {
        l.outcome = Outcome::Skip;
        l.message = at + QStringLiteral("Account no: %1 must be between 1 and 99999!").arg(numberText.trimmed());
    } else if (l.type < 1 || l.type > 4) {
        l.outcome = Outcome::Skip;
        l.message = at + QStringLiteral("Type %1 of account no %2 must be 1, 2, 3 or 4!").arg(typeText.trimmed()).arg(l.number);
    } else {
        l.outcome = Outcome::Account;
    }
    return l;
}
