#include "evaluations/CsvExport.h"

#include "platform/Csv.h"
#include "data/Db.h"
#include "data/FileReplacement.h"
#include "platform/AppContext.h"

#include <QDir>

namespace {

// Writes `path` all or nothing: the file takes the old one's place only once it
// is complete and on the disk; the writer's record calls fill it.
template <class Fill>
QString writeWhole(const QString& path, Fill fill)
{
    FileReplacement file(path);
    auto problem = [&] {
        const QString reason = file.reason() == QLatin1String("disk full") ? QStringLiteral("the disk is full") : file.reason();
        return QStringLiteral("\"%1\" cannot be written: %2. The earlier file is kept.")
            .arg(QDir::toNativeSeparators(path), reason);
    };
    if (!file.open())
        return problem();
    CsvWriter out(file.device());
    out.writeByteOrderMark();
    fill(out);
    if (!out.ok())
        file.fail(QStringLiteral("the file could not be written"));
    if (!file.commit())
        return problem();
    return QString();
}

// The locale's short date order made numeric: day, month and a four-digit year
// in its order and with its separator. A locale whose short date names the
// month or lacks a part (the C locale's "d MMM yyyy") gets the program's own
// dd.MM.yyyy, the form every window shows.
QString numericDateFormat(const QLocale& locale)
{
    static const QString own = QStringLiteral("dd.MM.yyyy");
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QStringList parts;
    QString separator;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype j = i;
        while (j < format.size() && format.at(j) == c)
            ++j;
        const qsizetype run = j - i;
        if (c == QLatin1Char('d') && run <= 2)
            parts << format.mid(i, run);
        else if (c == QLatin1Char('M') && run <= 2)
            parts << format.mid(i, run);
        else if (c == QLatin1Char('y'))
            parts << QStringLiteral("yyyy");
        else if (c.isLetter() || c == QLatin1Char('\''))
            return own;  // a month or weekday name, or quoted text
        else if (separator.isEmpty() && !parts.isEmpty())
            separator = format.mid(i, run).trimmed();
        i = j;
    }
    QString order;
    for (const QString& p : parts)
        order += p.at(0);
    static const QStringList orders = {QStringLiteral("dMy"), QStringLiteral("Mdy"), QStringLiteral("yMd"), QStringLiteral("ydM")};
    if (separator.isEmpty() || !orders.contains(order))
        return own;
    return parts.join(separator);
}

}  // namespace

QString CsvExport::bookingsPath() const { return app_.paths.inData(QStringLiteral("Bookings.csv")); }
QString CsvExport::accountsPath() const { return app_.paths.inData(QStringLiteral("Accounts.csv")); }

QString CsvExport::dateText(const QDate& d) const
{
    if (!d.isValid())
        return QString();
    return locale_.toString(d, numericDateFormat(locale_));
}

QString CsvExport::amountText(Money m) const
{
    QString text = m.toString(4);
    // Two decimals, or up to four when the amount has them.
    while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) > 3)
        text.chop(1);
    text.replace(QLatin1Char('.'), locale_.decimalPoint());
    return text;
}

QString CsvExport::run(bool transactions, bool accounts)
{
    QDir().mkpath(app_.paths.dataDir());
    if (transactions) {
        const QString problem = writeBookings(bookingsPath());
        if (!problem.isEmpty())
            return problem;
    }
    if (accounts) {
        const QString problem = writeAccounts(accountsPath());
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QString CsvExport::writeBookings(const QString& path) const
{
    Connection& db = app_.UniDBConnection1;
    return writeWhole(path, [&](CsvWriter& out) {
        out.writeRecord({QStringLiteral("DATE"), QStringLiteral("BOOKING DATE"), QStringLiteral("TEXT"),
                         QStringLiteral("DEBIT ACCOUNT"), QStringLiteral("CREDIT ACCOUNT"), QStringLiteral("AMOUNT"),
                         QStringLiteral("DOCUMENT NO")});
        // A composed booking (one side 0 or NULL: both mean "distributed") is written by
        // its positions, which follow it in the join; everything is read in one pass in
        // booking order.
        Query q(db, QStringLiteral(
                        "SELECT b.Buchung_Nr, b.Belegdatum, b.Buchungsdatum, b.Text1, b.SollKonto_Nr, b.HabenKonto_Nr, "
                        "b.Betrag, b.BasisBetrag, b.Beleg_Nr, p.ID AS PosID, p.GegenKonto_Nr, p.Text AS PosText, "
                        "p.Betrag AS PosBetrag, p.BasisBetrag AS PosBasisBetrag "
                        "FROM BUCHUNG b LEFT JOIN BOOKINGPOSITIONS p "
                        "ON p.Booking_Nr = b.Buchung_Nr AND (coalesce(b.SollKonto_Nr, 0) = 0 OR coalesce(b.HabenKonto_Nr, 0) = 0) "
                        "ORDER BY b.Buchung_Nr, p.ID"));
        while (q.next() && out.ok()) {
            const int soll = q.toInt(QStringLiteral("SollKonto_Nr"));
            const int haben = q.toInt(QStringLiteral("HabenKonto_Nr"));
            const QString date = dateText(q.date(QStringLiteral("Belegdatum")));
            const QString booked = dateText(q.date(QStringLiteral("Buchungsdatum")));
            const QString beleg = q.text(QStringLiteral("Beleg_Nr"));
            if (soll != 0 && haben != 0) {
                const Money betrag = q.money(QStringLiteral("Betrag"));
                out.writeRecord({date, booked, q.text(QStringLiteral("Text1")), QString::number(soll),
                                 QString::number(haben),
                                 amountText(betrag.isZero() ? q.money(QStringLiteral("BasisBetrag")) : betrag), beleg});
                continue;
            }
            if (q.isNull(QStringLiteral("PosID")))
                continue;  // a composed booking without positions has no line
            const int gegen = q.toInt(QStringLiteral("GegenKonto_Nr"));
            const int debit = soll == 0 ? gegen : soll;
            const int credit = soll == 0 ? haben : gegen;
            const Money betrag = q.money(QStringLiteral("PosBetrag"));
            out.writeRecord({date, booked, q.text(QStringLiteral("PosText")), QString::number(debit),
                             QString::number(credit),
                             amountText(betrag.isZero() ? q.money(QStringLiteral("PosBasisBetrag")) : betrag), beleg});
        }
    });
}

QString CsvExport::writeAccounts(const QString& path) const
{
    Connection& db = app_.UniDBConnection1;
    return writeWhole(path, [&](CsvWriter& out) {
        out.writeRecord({QStringLiteral("ACCOUNT NO"), QStringLiteral("NAME"), QStringLiteral("TYPE NO")});
        Query q(db, QStringLiteral("SELECT Konto_Nr, Name, Spalten_Nr FROM KONTO WHERE Konto_Nr <> 0 "
                                   "ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr"));
        while (q.next() && out.ok())
            out.writeRecord({QString::number(q.integer(QStringLiteral("Konto_Nr"))), q.text(QStringLiteral("Name")),
                             QString::number(q.integer(QStringLiteral("Spalten_Nr")))});
    });
}
