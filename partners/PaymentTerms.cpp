/*
 * Stores, edits and deletes payment terms in ZAHLUNGSZIELE through the Connection. Inserts take a
 * fresh key from GetNextID and write the term as given. Grid edits check the typed text for one
 * named column and write it only when it passes, otherwise returning the message. Deletion removes
 * the row by its key.
 */
#include "partners/PaymentTerms.h"

#include "data/Db.h"
#include "data/Money.h"
#include "data/Keys.h"

#include <cmath>

namespace {
// Scales by 100, rounds half away from zero and scales back: 2.456 gives round(245.6) = 246, so
// 2.46.
double twoDecimals(double v) { return std::round(v * 100.0) / 100.0; }
}  // namespace

int InsertPaymentTerm(Connection& db, const PaymentTerm& term)
{
    const int z = GetNextID(db, QStringLiteral("ZAHLUNGSZIELE"));
    // Only the percentage is changed on the way in; the name and both day counts are written
    // without the checks EditPaymentTerm applies.
    db.exec(QStringLiteral("INSERT INTO ZAHLUNGSZIELE (Z_Nr, Bezeichnung, S_Tage, S_Prozent, N_Tage) "
                           "VALUES (:z, :b, :st, :sp, :nt)"),
            {{QStringLiteral("z"), z},
             {QStringLiteral("b"), term.Bezeichnung},
             {QStringLiteral("st"), term.S_Tage},
             {QStringLiteral("sp"), twoDecimals(term.S_Prozent)},
             {QStringLiteral("nt"), term.N_Tage}});
    return z;
}

QString EditPaymentTerm(Connection& db, int Z_Nr, const QString& column, const QString& text)
{
    const QString t = text.trimmed();
    SqlValue value;
    // Column names match case-insensitively, but the UPDATE below uses the caller's spelling of
    // the name.
    if (column.compare(QLatin1String("Bezeichnung"), Qt::CaseInsensitive) == 0) {
        if (t.isEmpty())
            return QString::fromLatin1(kPaymentTermNameMessage);
        // The emptiness check uses the trimmed text, but the text as typed is stored, blanks
        // included.
        value = text;
    } else if (column.compare(QLatin1String("N_Tage"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int days = t.toInt(&ok);
        // Reminder days must be above zero, while discount days below may be zero; text that is
        // not a whole number fails toInt and gets the same message as an out-of-range value.
        if (!ok || days <= 0)
            return QString::fromLatin1(kReminderDaysMessage);
        value = days;
    } else if (column.compare(QLatin1String("S_Tage"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int days = t.toInt(&ok);
        if (!ok || days < 0)
            return QStringLiteral("Discount days must be a whole number!");
        value = days;
    } else if (column.compare(QLatin1String("S_Prozent"), Qt::CaseInsensitive) == 0) {
        // Read as typed, like an amount: "2.5" or "2,5", nothing guessed.
        const ParsedMoney read = Money::read(t);
        if (read.status == ParsedMoney::TooLarge)
            return QStringLiteral("Discount percentage must be between 0 and 100!");
        if (!read.ok())
            return QStringLiteral("Discount percentage must be a number!");
        const double percent = read.value.toDouble();
        if (percent < 0 || percent > 100)
            return QStringLiteral("Discount percentage must be between 0 and 100!");
        // A TooLarge read and a number outside 0 to 100 give the same message; both ends are
        // allowed, so "100" is stored as 100.
        value = twoDecimals(percent);
    } else {
        return QStringLiteral("This column cannot be changed.");
    }
    // The column name is one of the four above, never the typed text.
    Query q(db, QStringLiteral("UPDATE ZAHLUNGSZIELE SET %1 = :v WHERE Z_Nr = :z").arg(column));
    q.bind(QStringLiteral("v"), value).bind(QStringLiteral("z"), Z_Nr);
    q.exec();
    return QString();
}

void DeletePaymentTerm(Connection& db, int Z_Nr)
{
    // An unknown Z_Nr matches no row, so nothing is deleted.
    db.exec(QStringLiteral("DELETE FROM ZAHLUNGSZIELE WHERE Z_Nr = :z"), {{QStringLiteral("z"), Z_Nr}});
}
