/*
 * Writes bookings as one BUCHUNG journal row plus KONTOPOSITION ledger rows. LedgerWriter prepares
 * each insert statement lazily on first use and then reuses it, binding values by position in the
 * order of the column arrays; the static_asserts keep each value list as long as its array.
 * GenerateBuchung draws the next Buchung_Nr and writes the journal row and the debit and credit
 * ledger rows under one transaction. It uses the caller's writer or a temporary one, and on a
 * DbError drops the transaction and returns 0.
 */
#include "ledger/BookingWriter.h"

#include "data/DbMessage.h"
#include "platform/AppContext.h"
#include "ledger/SignRule.h"
#include "platform/Ui.h"

#include <QStringList>
#include <iterator>

namespace {
// An unset optional becomes SQL NULL, so the column gets NULL rather than a zero or empty value.
template <typename T>
SqlValue orNull(const std::optional<T>& v)
{
    return v ? SqlValue(*v) : SqlValue();
}

// The insert statements name their columns once; values are bound by position
// in the same order, which spares a parameter lookup by name for every value.
constexpr const char* kJournalColumns[] = {
    "Buchung_Nr", "BelegDatum", "BuchungsDatum", "Split", "Text1", "BasisBetrag", "Netto", "MwSt",
    "MwSt_Code", "Betrag", "FremdWaehrung", "Kurs", "BuchungsTyp", "KursKonto", "Beleg_Nr", "OPBeleg_Nr",
    "Soll", "SollKonto_Nr", "Haben", "HabenKonto_Nr", "Soll_Spalte_Nr", "Haben_Spalte_Nr", "SollInfo", "HabenInfo"};
constexpr const char* kLedgerColumns[] = {
    "Konto_Nr", "Konto_Name", "Buchung_Nr", "BuchungsDatum", "BelegDatum", "Beleg_Nr", "Text1",
    "Gegenkonto_Nr", "GegenKonto_Name", "SollBasis", "HabenBasis", "SHBasis", "Soll", "Haben", "SH",
    "FremdWaehrung", "MwStID", "KostenStelle_ID"};

// For table T and columns {"A","B"} this yields "INSERT INTO T (A, B) VALUES (?1, ?2)".
template <std::size_t N>
QString insertSql(const char* table, const char* const (&columns)[N])
{
    QStringList names;
    QStringList params;
    for (std::size_t i = 0; i < N; ++i) {
        names << QString::fromLatin1(columns[i]);
        params << QStringLiteral("?%1").arg(i + 1);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

// SQLite parameters are 1-based, so values[0] binds ?1, matching the first column name.
template <std::size_t N>
void bindAll(Query& q, const SqlValue (&values)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        q.bind(int(i + 1), values[i]);
}
}  // namespace

// An invalid date is stored as NULL. Two slots are filled round-robin: BelegDatum d1 takes slot 0
// and BuchungsDatum d2 takes slot 1, so the next rows with the same dates reuse both texts. A new
// date d3 overwrites slot 0.
SqlValue LedgerWriter::dateValue(const QDate& d)
{
    if (!d.isValid())
        return SqlValue();
    // The rows of one booking share their two dates; their text is made once.
    for (const DateText& slot : dates_)
        if (slot.date == d)
            return slot.text;
    DateText& slot = dates_[nextDateSlot_];
    nextDateSlot_ = (nextDateSlot_ + 1) % dates_.size();
    slot.date = d;
    slot.text = SqlValue(d);
    return slot.text;
}

// The id query is created on the first call and kept for the writer's lifetime.
int LedgerWriter::nextId(const QString& Table_Name)
{
    if (!nextId_)
        nextId_.emplace(db_);
    return nextId_->next(Table_Name);
}

void LedgerWriter::insertJournal(const JournalRow& r)
{
    if (!journal_)
        journal_.emplace(db_, insertSql("BUCHUNG", kJournalColumns));
    // Unset Netto, MwSt and Betrag are written as 0 and an unset FremdWaehrung as "e", matching
    // the table defaults; the other optionals become NULL.
    const SqlValue values[] = {
        r.Buchung_Nr,
        dateValue(r.BelegDatum),
        dateValue(r.BuchungsDatum),
        r.Split ? 1 : 0,
        r.Text1,
        r.BasisBetrag,
        r.Netto.value_or(Money()),
        r.MwSt.value_or(Money()),
        orNull(r.MwSt_Code),
        r.Betrag.value_or(Money()),
        r.FremdWaehrung.value_or(QStringLiteral("e")),
        orNull(r.Kurs),
        orNull(r.BuchungsTyp),
        orNull(r.KursKonto),
        r.Beleg_Nr,
        orNull(r.OPBeleg_Nr),
        r.Soll,
        r.SollKonto_Nr,
        r.Haben,
        r.HabenKonto_Nr,
        r.Soll_Spalte_Nr,
        r.Haben_Spalte_Nr,
        orNull(r.SollInfo),
        orNull(r.HabenInfo),
    };
    static_assert(std::size(values) == std::size(kJournalColumns));
    Query& q = *journal_;
    q.reset();  // a statement that failed last time must be rewound before it runs again
    bindAll(q, values);
    q.exec();
}

void LedgerWriter::insertLedger(const LedgerRow& r)
{
    if (!ledger_)
        ledger_.emplace(db_, insertSql("KONTOPOSITION", kLedgerColumns));
    // A nullopt from the sign rule ends up as NULL in SHBasis. SH is computed only when a foreign
    // amount exists, otherwise it is NULL too.
    const std::optional<Money> sh = SignRule::Signed(r.Column, r.Debit, r.Amount);
    std::optional<Money> shForeign;
    if (r.Foreign)
        shForeign = SignRule::Signed(r.Column, r.Debit, *r.Foreign);
    const Money foreign = r.Foreign.value_or(Money());
    // A debit row fills SollBasis and Soll and leaves HabenBasis and Haben at 0; a credit row does
    // the reverse.
    const SqlValue values[] = {
        r.Konto_Nr,
        orNull(r.Konto_Name),
        r.Buchung_Nr,
        dateValue(r.BuchungsDatum),
        dateValue(r.BelegDatum),
        r.Beleg_Nr,
        orNull(r.Text1),
        orNull(r.Gegenkonto_Nr),
        orNull(r.GegenKonto_Name),
        r.Debit ? r.Amount : Money(),
        r.Debit ? Money() : r.Amount,
        orNull(sh),
        r.Debit ? foreign : Money(),
        r.Debit ? Money() : foreign,
        orNull(shForeign),
        !r.FremdWaehrung.isEmpty() ? r.FremdWaehrung : QStringLiteral("e"),
        orNull(r.MwStID),
        orNull(r.KostenStelle_ID),
    };
    static_assert(std::size(values) == std::size(kLedgerColumns));
    Query& q = *ledger_;
    q.reset();
    bindAll(q, values);
    q.exec();
}

int GenerateBuchung(AppContext& app, const QDate& Beleg_Datum, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                    const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag, const QString& FW,
                    Money Betrag, const QString& Text, const QString& Beleg_Nr, const QDate& Buchungs_Datum,
                    LedgerWriter* writer)
{
    (void)FW;
    (void)Betrag;
    // Tax and discount accounts take their sign from where the chart keeps them,
    // whatever column the caller assumed.
    const int sollSpalte = SignRule::ColumnOf(app.cache(), SollKonto_Nr, Soll_Spalte);
    const int habenSpalte = SignRule::ColumnOf(app.cache(), HabenKonto_Nr, Haben_Spalte);

    Connection& db = app.UniDBConnection1;
    // The transaction is optional so that fail() can destroy it uncommitted, taking back the rows
    // already written.
    std::optional<Transaction> tx;
    std::optional<LedgerWriter> ownWriter;
    // A temporary writer is built only when the caller gives none, so its statements are prepared
    // for this one booking.
    LedgerWriter& w = writer ? *writer : ownWriter.emplace(db);
    // A failed step takes the whole booking back. A full disk is no fault of
    // this booking: the command that posts it hears it (called from a handler,
    // the bare throw passes on the failure being handled); any other is shown.
    auto fail = [&](const DbError& e, const QString& m) {
        tx.reset();
        if (IsDiskFailure(e))
            throw;
        app.ui->ShowMessage(m);
        return 0;
    };
    JournalRow j;
    try {
        // The transaction opens inside the try, so a failure to begin it is reported like a
        // journal failure.
        tx.emplace(db);
        j.Buchung_Nr = w.nextId(QStringLiteral("BUCHUNG"));
        j.BelegDatum = Beleg_Datum;
        j.BuchungsDatum = Buchungs_Datum;
        j.Text1 = Text;
        j.BasisBetrag = BasisBetrag;
        j.Soll = Soll;
        j.Haben = Haben;
        j.SollKonto_Nr = SollKonto_Nr;
        j.HabenKonto_Nr = HabenKonto_Nr;
        j.Soll_Spalte_Nr = sollSpalte;
        j.Haben_Spalte_Nr = habenSpalte;
        j.Beleg_Nr = Beleg_Nr;
        w.insertJournal(j);
    } catch (const DbError& e) {
        return fail(e, QStringLiteral("Fehler bei DB-Zugriff!"));
    }
    // The ledger rows reference the Buchung_Nr drawn for the journal row above.
    try {
        LedgerRow r;
        r.Buchung_Nr = j.Buchung_Nr;
        r.BelegDatum = Beleg_Datum;
        r.BuchungsDatum = Buchungs_Datum;
        r.Beleg_Nr = Beleg_Nr;
        r.Text1 = Text;
        r.Amount = BasisBetrag;

        // One LedgerRow is reused: the credit row keeps the dates, text and amount and only swaps
        // account, counterpart, column and side.
        r.Konto_Nr = SollKonto_Nr;
        r.Konto_Name = Soll;
        r.Gegenkonto_Nr = HabenKonto_Nr;
        r.GegenKonto_Name = Haben;
        r.Column = sollSpalte;
        r.Debit = true;
        w.insertLedger(r);

        r.Konto_Nr = HabenKonto_Nr;
        r.Konto_Name = Haben;
        r.Gegenkonto_Nr = SollKonto_Nr;
        r.GegenKonto_Name = Soll;
        r.Column = habenSpalte;
        r.Debit = false;
        w.insertLedger(r);
        // A failing commit is caught below like any ledger error, so 0 is returned and nothing
        // stays committed.
        tx->commit();
    } catch (const DbError& e) {
        return fail(e, DbErrorText(e));
    }
    return j.Buchung_Nr;
}
