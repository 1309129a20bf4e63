#include "ledger/BookingWriter.h"

#include "data/AppContext.h"
#include "data/Keys.h"
#include "ledger/SignRule.h"
#include "platform/Ui.h"

namespace {
template <typename T>
SqlValue orNull(const std::optional<T>& v)
{
    return v ? SqlValue(*v) : SqlValue();
}
}  // namespace

void LedgerWriter::insertJournal(const JournalRow& r)
{
    if (!journal_)
        journal_.emplace(db_, QStringLiteral(
            "INSERT INTO BUCHUNG (Buchung_Nr, BelegDatum, BuchungsDatum, Split, Text1, BasisBetrag, Netto, MwSt, "
            "MwSt_Code, Betrag, FremdWaehrung, Kurs, BuchungsTyp, KursKonto, Beleg_Nr, OPBeleg_Nr, Soll, SollKonto_Nr, "
            "Haben, HabenKonto_Nr, Soll_Spalte_Nr, Haben_Spalte_Nr, SollInfo, HabenInfo) VALUES (:Buchung_Nr, "
            ":BelegDatum, :BuchungsDatum, :Split, :Text1, :BasisBetrag, :Netto, :MwSt, :MwSt_Code, :Betrag, "
            ":FremdWaehrung, :Kurs, :BuchungsTyp, :KursKonto, :Beleg_Nr, :OPBeleg_Nr, :Soll, :SollKonto_Nr, :Haben, "
            ":HabenKonto_Nr, :Soll_Spalte_Nr, :Haben_Spalte_Nr, :SollInfo, :HabenInfo)"));
    Query& q = *journal_;
    q.reset();  // a statement that failed last time must be rewound before it runs again
    q.bind(QStringLiteral("Buchung_Nr"), r.Buchung_Nr)
        .bind(QStringLiteral("BelegDatum"), r.BelegDatum)
        .bind(QStringLiteral("BuchungsDatum"), r.BuchungsDatum)
        .bind(QStringLiteral("Split"), r.Split ? 1 : 0)
        .bind(QStringLiteral("Text1"), r.Text1)
        .bind(QStringLiteral("BasisBetrag"), r.BasisBetrag)
        .bind(QStringLiteral("Netto"), r.Netto.value_or(Money()))
        .bind(QStringLiteral("MwSt"), r.MwSt.value_or(Money()))
        .bind(QStringLiteral("MwSt_Code"), orNull(r.MwSt_Code))
        .bind(QStringLiteral("Betrag"), r.Betrag.value_or(Money()))
        .bind(QStringLiteral("FremdWaehrung"), r.FremdWaehrung.value_or(QStringLiteral("e")))
        .bind(QStringLiteral("Kurs"), orNull(r.Kurs))
        .bind(QStringLiteral("BuchungsTyp"), orNull(r.BuchungsTyp))
        .bind(QStringLiteral("KursKonto"), orNull(r.KursKonto))
        .bind(QStringLiteral("Beleg_Nr"), r.Beleg_Nr)
        .bind(QStringLiteral("OPBeleg_Nr"), orNull(r.OPBeleg_Nr))
        .bind(QStringLiteral("Soll"), r.Soll)
        .bind(QStringLiteral("SollKonto_Nr"), r.SollKonto_Nr)
        .bind(QStringLiteral("Haben"), r.Haben)
        .bind(QStringLiteral("HabenKonto_Nr"), r.HabenKonto_Nr)
        .bind(QStringLiteral("Soll_Spalte_Nr"), r.Soll_Spalte_Nr)
        .bind(QStringLiteral("Haben_Spalte_Nr"), r.Haben_Spalte_Nr)
        .bind(QStringLiteral("SollInfo"), orNull(r.SollInfo))
        .bind(QStringLiteral("HabenInfo"), orNull(r.HabenInfo));
    q.exec();
}

void LedgerWriter::insertLedger(const LedgerRow& r)
{
    if (!ledger_)
        ledger_.emplace(db_, QStringLiteral(
            "INSERT INTO KONTOPOSITION (Konto_Nr, Konto_Name, Buchung_Nr, BuchungsDatum, BelegDatum, Beleg_Nr, Text1, "
            "Gegenkonto_Nr, GegenKonto_Name, SollBasis, HabenBasis, SHBasis, Soll, Haben, SH, FremdWaehrung, MwStID, "
            "KostenStelle_ID) VALUES (:Konto_Nr, :Konto_Name, :Buchung_Nr, :BuchungsDatum, :BelegDatum, :Beleg_Nr, "
            ":Text1, :Gegenkonto_Nr, :GegenKonto_Name, :SollBasis, :HabenBasis, :SHBasis, :Soll, :Haben, :SH, "
            ":FremdWaehrung, :MwStID, :KostenStelle_ID)"));
    const std::optional<Money> sh = SignRule::Signed(r.Column, r.Debit, r.Amount);
    std::optional<Money> shForeign;
    if (r.Foreign)
        shForeign = SignRule::Signed(r.Column, r.Debit, *r.Foreign);
    const Money foreign = r.Foreign.value_or(Money());
    Query& q = *ledger_;
    q.reset();
    q.bind(QStringLiteral("Konto_Nr"), r.Konto_Nr)
        .bind(QStringLiteral("Konto_Name"), orNull(r.Konto_Name))
        .bind(QStringLiteral("Buchung_Nr"), r.Buchung_Nr)
        .bind(QStringLiteral("BuchungsDatum"), r.BuchungsDatum)
        .bind(QStringLiteral("BelegDatum"), r.BelegDatum)
        .bind(QStringLiteral("Beleg_Nr"), r.Beleg_Nr)
        .bind(QStringLiteral("Text1"), orNull(r.Text1))
        .bind(QStringLiteral("Gegenkonto_Nr"), orNull(r.Gegenkonto_Nr))
        .bind(QStringLiteral("GegenKonto_Name"), orNull(r.GegenKonto_Name))
        .bind(QStringLiteral("SollBasis"), r.Debit ? r.Amount : Money())
        .bind(QStringLiteral("HabenBasis"), r.Debit ? Money() : r.Amount)
        .bind(QStringLiteral("SHBasis"), orNull(sh))
        .bind(QStringLiteral("Soll"), r.Debit ? foreign : Money())
        .bind(QStringLiteral("Haben"), r.Debit ? Money() : foreign)
        .bind(QStringLiteral("SH"), orNull(shForeign))
        .bind(QStringLiteral("FremdWaehrung"), r.Foreign && !r.FremdWaehrung.isEmpty() ? r.FremdWaehrung : QStringLiteral("e"))
        .bind(QStringLiteral("MwStID"), orNull(r.MwStID))
        .bind(QStringLiteral("KostenStelle_ID"), orNull(r.KostenStelle_ID));
    q.exec();
}

int GenerateBuchung(AppContext& app, const QDate& Beleg_Datum, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                    const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag, const QString& FW,
                    Money Betrag, const QString& Text, const QString& Beleg_Nr, const QDate& Buchungs_Datum)
{
    (void)FW;
    (void)Betrag;
    auto show = [&](const QString& m) {
        if (app.ui)
            app.ui->ShowMessage(m);
    };
    // Tax and discount accounts take their sign from where the chart keeps them,
    // whatever column the caller assumed.
    const int sollSpalte = SignRule::ColumnOf(app.cache(), SollKonto_Nr, Soll_Spalte);
    const int habenSpalte = SignRule::ColumnOf(app.cache(), HabenKonto_Nr, Haben_Spalte);

    Connection& db = app.UniDBConnection1;
    std::optional<Transaction> tx;
    LedgerWriter writer(db);
    JournalRow j;
    try {
        tx.emplace(db);
        j.Buchung_Nr = GetNextID(db, QStringLiteral("BUCHUNG"));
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
        writer.insertJournal(j);
    } catch (const DbError&) {
        tx.reset();
        show(QStringLiteral("Fehler bei DB-Zugriff!"));
        return 0;
    }
    try {
        LedgerRow r;
        r.Buchung_Nr = j.Buchung_Nr;
        r.BelegDatum = Beleg_Datum;
        r.BuchungsDatum = Buchungs_Datum;
        r.Beleg_Nr = Beleg_Nr;
        r.Text1 = Text;
        r.Amount = BasisBetrag;

        r.Konto_Nr = SollKonto_Nr;
        r.Konto_Name = Soll;
        r.Gegenkonto_Nr = HabenKonto_Nr;
        r.GegenKonto_Name = Haben;
        r.Column = sollSpalte;
        r.Debit = true;
        writer.insertLedger(r);

        r.Konto_Nr = HabenKonto_Nr;
        r.Konto_Name = Haben;
        r.Gegenkonto_Nr = SollKonto_Nr;
        r.GegenKonto_Name = Soll;
        r.Column = habenSpalte;
        r.Debit = false;
        writer.insertLedger(r);
        tx->commit();
    } catch (const DbError&) {
        tx.reset();
        show(QStringLiteral("DB Error!"));
        return 0;
    }
    return j.Buchung_Nr;
}
