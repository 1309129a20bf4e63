/*
 * Reads the bookings import's file without touching the books: the header gives the column names,
 * assignRoles maps the six roles to columns and refuses unless each has one, and readFields turns
 * one data line into Fields, filling empty fields with defaults and marking them in the text.
 * readFields writes each non-zero account it reads into the caller's Carry, so lines are read in
 * file order with one Carry for the run. Dates go through readDate, which takes the order of day,
 * month and year from the locale and settles two-digit years against the accounting period.
 */
#include "posting/CsvBookingLine.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace CsvBookingLine {

const QString DateMarker = QStringLiteral("*Date inserted* ");
const QString DebitMarker = QStringLiteral("*Debit account inserted* ");
const QString CreditMarker = QStringLiteral("*Credit account inserted* ");
const QString AmountMarker = QStringLiteral("*Amount inserted* ");
const QString DateMessage =
    QStringLiteral("The string specified in Date must be in the format currently set in the Control Panel");

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CsvBookingImport", text);
}

// Days from d to the nearer end of the period; 0 inside it or when either bound is invalid. With a
// period of 2024-01-01 to 2024-12-31, 2023-12-30 gives 2.
int yearDistance(QDate d, QDate from, QDate to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    if (d < from)
        return int(d.daysTo(from));
    if (d > to)
        return int(to.daysTo(d));
    return 0;
}

}  // namespace

std::optional<QStringList> readHeader(const CsvDocument& doc, QString* error)
{
    auto header = CsvHeader::fromDocument(doc, MaxColumns, error);
    if (!header)
        return std::nullopt;
    return header->names();
}

std::optional<std::vector<int>> assignRoles(const CsvDocument& doc, const QStringList& chosenNames, QString* error)
{
    auto header = CsvHeader::fromDocument(doc, MaxColumns, error);
    if (!header)
        return std::nullopt;
    auto columns = header->assign(chosenNames, error);
    if (!columns)
        return std::nullopt;
    // A column vector shorter than RoleCount, or a negative entry, means a role without a column.
    for (int role = 0; role < RoleCount; ++role)
        if (role >= int(columns->size()) || (*columns)[size_t(role)] < 0) {
            if (error)
                *error = QStringLiteral("You must assign a value to at least the yellow ComboBoxes!");
            return std::nullopt;
        }
    return columns;
}

std::optional<Fields> readFields(const CsvRecord& record, const std::vector<int>& columns, const Context& context,
                                 Carry& carry, QString* error)
{
    auto fail = [&](const QString& message) -> std::optional<Fields> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // A role beyond the column list reads as empty and so takes its default.
    auto field = [&](Role r) { return size_t(r) < columns.size() ? record.field(columns[size_t(r)]) : QString(); };
    Fields f;
    bool dateMarker = false, debitMarker = false, creditMarker = false, amountMarker = false;

    const QString dateField = field(Date);
    if (dateField.isEmpty()) {
        f.date = context.today;
        dateMarker = true;
    } else if (auto d = readDate(dateField, context.locale, context.periodStart, context.periodEnd)) {
        f.date = *d;
    } else {
        return fail(DateMessage);
    }

    // An empty document number or text becomes "e"; only date, accounts and amount get markers.
    f.Beleg_Nr = field(DocumentNr);
    if (f.Beleg_Nr.isEmpty())
        f.Beleg_Nr = QStringLiteral("e");
    f.text = field(Text);
    if (f.text.isEmpty())
        f.text = QStringLiteral("e");

    // An empty account becomes OpeningAccount with its marker, and Carry is left alone. A zero is
    // kept as read, for LinePoster to replace with the carried account, and does not overwrite the
    // carry. An unreadable account sets the message itself and returns false.
    auto account = [&](Role role, bool& marker, int& last, int& out) {
        const QString text = field(role);
        if (text.isEmpty()) {
            marker = true;
            out = OpeningAccount;
            return true;
        }
        auto nr = readAccount(text);
        if (!nr) {
            if (error)
                *error = tr("'%1' is not a valid integer value").arg(text);
            return false;
        }
        if (*nr != 0)
            last = *nr;
        out = *nr;
        return true;
    };
    // Debit is read first; when it fails, the credit's carry is not updated for this line.
    if (!account(DebitAccount, debitMarker, carry.lastDebit, f.debit))
        return std::nullopt;
    if (!account(CreditAccount, creditMarker, carry.lastCredit, f.credit))
        return std::nullopt;

    // A missing amount defaults to one unit.
    f.amount = Money::fromUnits(1);
    const QString amountField = field(Amount);
    if (amountField.isEmpty()) {
        amountMarker = true;
    } else {
        const ParsedMoney parsed = ReadAmount(amountField, context.amounts);
        // TooLarge is checked before ok(), so an overflowing amount gets the shared message rather
        // than the parser's reason.
        if (parsed.status == ParsedMoney::TooLarge)
            return fail(MoneyTooLargeMessage());
        if (!parsed.ok())
            return fail(tr("'%1' is no amount: %2").arg(amountField, parsed.reason));
        f.amount = parsed.value;
    }

    // Markers go on in this order: an empty date and amount give the text followed by DateMarker,
    // then AmountMarker.
    if (dateMarker)
        f.text += DateMarker;
    if (debitMarker)
        f.text += DebitMarker;
    if (creditMarker)
        f.text += CreditMarker;
    if (amountMarker)
        f.text += AmountMarker;
    return f;
}

std::optional<int> readAccount(const QString& text)
{
    // At most nine digits with an optional minus, so toInt cannot overflow; "0320" gives 320,
    // while "+5" or " 5" are refused.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

std::optional<QDate> readDate(const QString& text, const QLocale& locale, QDate periodStart, QDate periodEnd)
{
    QString datePart = text;
    // Only the first blank splits: the rest must be h:mm or h:mm:ss, as in "31.12.2024 23:59", and
    // the time is dropped.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        static const QRegularExpression time(QStringLiteral("^[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?$"));
        if (!time.match(text.mid(blank + 1)).hasMatch())
            return std::nullopt;
        datePart = text.left(blank);
    }
    // Separators may be mixed: "31/12-2024" matches.
    static const QRegularExpression parts(QStringLiteral("^([0-9]{1,4})[./-]([0-9]{1,4})[./-]([0-9]{1,4})$"));
    const QRegularExpressionMatch m = parts.match(datePart);
    if (!m.hasMatch())
        return std::nullopt;
    const QString g[3] = {m.captured(1), m.captured(2), m.captured(3)};

    int day = 0, month = 0, year = 0;
    QString yearText;
    // A four-digit first group is read as year, month, day, whatever the locale.
    if (g[0].size() == 4) {
        yearText = g[0];
        month = g[1].toInt();
        day = g[2].toInt();
    } else {
        // The order of day, month and year in the locale's short date format.
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        struct Pos {
            qsizetype at;
            char what;
        } order[3] = {{format.indexOf(QLatin1Char('d')), 'd'},
                      {format.indexOf(QLatin1Char('M')), 'M'},
                      {format.indexOf(QLatin1Char('y')), 'y'}};
        // A format lacking any of d, M or y refuses every date not written year first.
        for (const Pos& p : order)
            if (p.at < 0)
                return std::nullopt;
        // Sorted by position: "dd.MM.yyyy" gives d, M, y, so "31.12.24" reads day 31, month 12,
        // year "24".
        std::sort(std::begin(order), std::end(order), [](const Pos& a, const Pos& b) { return a.at < b.at; });
        for (int i = 0; i < 3; ++i) {
            if (order[i].what == 'd')
                day = g[i].toInt();
            else if (order[i].what == 'M')
                month = g[i].toInt();
            else
                yearText = g[i];
        }
    }
    // A four-digit year is taken as written; an impossible date such as 31.02 is refused.
    if (yearText.size() == 4) {
        year = yearText.toInt();
        const QDate d(year, month, day);
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (yearText.size() != 2)
        return std::nullopt;
    std::optional<QDate> best;
    int bestDistance = 0;
    // Each century is tried and the date nearest the period kept; ties keep the earlier century,
    // since the test is strict. "29.02.00" is valid only as 2000-02-29, because 1900 and 2100 are
    // not leap years.
    for (int century : {1900, 2000, 2100}) {
        const QDate d(century + yearText.toInt(), month, day);
        if (!d.isValid())
            continue;
        const int distance = yearDistance(d, periodStart, periodEnd);
        if (!best || distance < bestDistance) {
            best = d;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace CsvBookingLine
