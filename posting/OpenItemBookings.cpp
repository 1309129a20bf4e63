// The bookings that settle a customer's or supplier's open item: payment,
// discount, VAT share of the discount, exchange difference, and the VAT split of
// a payment booked through a revenue, investment or expense account.

#include "posting/BuchungsErfassung.h"

#include "platform/AppContext.h"
#include "data/ChartCodes.h"
#include "data/ContoCollection.h"
#include "data/Db.h"
#include "ledger/BookingWriter.h"
#include "ledger/SettlementWriter.h"
#include "ledger/SignRule.h"
#include "ledger/Vat.h"

// One booking of the payment path. The collective account stands on one side;
// the journal row names the partner there, and the partner's own row comes first.
struct TBuchungsErfassung::PartnerLine {
    int debitNr = 0;
    QString debitName;
    int debitColumn = 0;
    int creditNr = 0;
    QString creditName;
    int creditColumn = 0;
    // True when the collective account stands on the debit side; the generators set it per partner
    // kind.
    bool collectiveOnDebit = false;
    Money base;
    Money foreign;  // in the partner's or the money account's currency
    QString currency;
    // A rate of 0 or less is never written to the journal row.
    double kurs = 0.0;
    bool fwBanc = false;         // the money account's foreign part is written
    bool exchangeDiff = false;   // a "Price gain" / "Price loss" booking: base amount only
    QString journalText;         // the text of an exchange-difference journal row
};

// Builds one settlement booking from the line and the entry's fields and returns the result of
// WriteSettlementBooking.
int TBuchungsErfassung::writePartnerBooking(const PartnerLine& l)
{
    // The partner of a payment: the customer credited or the supplier debited.
    const KontoPtr& partner = DebitorImHaben ? AktHabenKonto : AktSollKonto;
    const bool partnerForeign = DebitorImHaben ? HabenFW : SollFW;
    // The money account's foreign part needs both the line's flag and an exchange-rate booking of
    // the entry.
    const bool moneyForeign = l.fwBanc && KursKontoBuchung;
    const bool foreignInvolved = FWBuchung || KursKontoBuchung;
    // The journal row and the partner rows share one booking date.
    const QDate today = app_.today();

    SettlementBooking b;
    b.debitNr = l.debitNr;
    b.debitName = l.debitName;
    b.debitColumn = l.debitColumn;
    b.creditNr = l.creditNr;
    b.creditName = l.creditName;
    b.creditColumn = l.creditColumn;
    b.collectiveOnDebit = l.collectiveOnDebit;
    b.partnerNr = partner->Konto_Nr;
    b.partnerName = partner->Konto_Name;
    b.partnerColumn = SignRule::ColumnOf(*partner);
    b.base = l.base;

    JournalRow& j = b.journal;
    j.BelegDatum = cxDateEdit1.Date;
    j.BuchungsDatum = today;
    // An exchange-difference row carries the generator's text, while every other row carries the
    // entry's text.
    j.Text1 = l.exchangeDiff ? l.journalText : cbStammText.Text;
    j.Beleg_Nr = eBeleg_Nr.Text;
    // The item number goes into the journal only while its field is enabled.
    if (eOPBeleg_Nr.Enabled)
        j.OPBeleg_Nr = eOPBeleg_Nr.Text;
    // An exchange difference writes only the currency and rate, never a foreign amount, and only
    // when foreign currency is involved.
    if (l.exchangeDiff) {
        if (foreignInvolved) {
            j.FremdWaehrung = l.currency;
            if (l.kurs > 0)
                j.Kurs = l.kurs;
        }
    } else if (partnerForeign || moneyForeign) {
        j.Betrag = l.foreign;
        j.FremdWaehrung = l.currency;
        if (l.kurs > 0)
            j.Kurs = l.kurs;
    }
    // Only a revalued money account makes an exchange-rate booking.
    j.BuchungsTyp = moneyForeign && !l.exchangeDiff ? QStringLiteral("Kursbuchung") : QStringLiteral(" ");
    if (moneyForeign && !l.exchangeDiff)
        j.KursKonto = l.collectiveOnDebit ? 2 : 1;

    b.rows.BelegDatum = cxDateEdit1.Date;
    b.rows.BuchungsDatum = today;
    b.rows.Beleg_Nr = eBeleg_Nr.Text;
    // Unlike the journal, the partner rows always carry the entry's text, even for an exchange
    // difference.
    b.rows.Text1 = cbStammText.Text;
    if (l.exchangeDiff && foreignInvolved)
        b.rows.FremdWaehrung = l.currency;
    // The partner's item number is always passed on, whether or not the field is enabled.
    b.partnerItem = eOPBeleg_Nr.Text;
    // The foreign parts are passed only for a real payment; an exchange difference books the base
    // amount alone.
    if (partnerForeign && !l.exchangeDiff) {
        b.partnerForeign = l.foreign;
        b.partnerCurrency = l.currency;
    }
    if (moneyForeign && !l.exchangeDiff) {
        b.moneyForeign = l.foreign;
        b.moneyCurrency = l.currency;
    }
    return WriteSettlementBooking(writer(), app_.cache(), b);
}

namespace {
// The line of a generator's arguments.
TBuchungsErfassung::PartnerLine lineOf(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte, const QString& Soll,
                                       const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money BasisBetrag,
                                       Money FWZahlBetrag, const QString& FW, double Kurs)
{
    // The flags for the collective side, the money account and the exchange difference keep their
    // defaults; each generator sets the ones it needs.
    TBuchungsErfassung::PartnerLine l;
    l.debitNr = SollKonto_Nr;
    l.debitName = Soll;
    l.debitColumn = Soll_Spalte;
    l.creditNr = HabenKonto_Nr;
    l.creditName = Haben;
    l.creditColumn = Haben_Spalte;
    l.base = BasisBetrag;
    l.foreign = FWZahlBetrag;
    l.currency = FW;
    l.kurs = Kurs;
    return l;
}
}  // namespace

int TBuchungsErfassung::GenerateOPBuchungDebitoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte,
                                                   const QString& Soll, const QString& Haben, int SollKonto_Nr,
                                                   int HabenKonto_Nr, Money BasisBetrag, const QString& Text,
                                                   Money FWZahlBetrag, const QString& FW, double Kurs, bool FWBanc)
{
    (void)Text;  // the rows carry the entry's text
    PartnerLine l = lineOf(Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr, BasisBetrag,
                           FWZahlBetrag, FW, Kurs);
    // A customer payment puts the customers' collective account on the credit side.
    l.collectiveOnDebit = false;
    l.fwBanc = FWBanc;
    return writePartnerBooking(l);
}

int TBuchungsErfassung::GenerateOPBuchungKreditoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte,
                                                    const QString& Soll, const QString& Haben, int SollKonto_Nr,
                                                    int HabenKonto_Nr, Money BasisBetrag, const QString& Text,
                                                    Money FWZahlBetrag, const QString& FW, double Kurs, bool FWBanc)
{
    (void)Text;
    PartnerLine l = lineOf(Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr, BasisBetrag,
                           FWZahlBetrag, FW, Kurs);
    // A supplier payment puts the suppliers' collective account on the debit side.
    l.collectiveOnDebit = true;
    l.fwBanc = FWBanc;
    return writePartnerBooking(l);
}

int TBuchungsErfassung::GenerateKursDiffBuchungDebitoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte,
                                                         const QString& Soll, const QString& Haben, int SollKonto_Nr,
                                                         int HabenKonto_Nr, Money BasisBetrag, const QString& Text,
                                                         Money FWZahlBetrag, const QString& FW, double Kurs)
{
    PartnerLine l = lineOf(Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr, BasisBetrag,
                           FWZahlBetrag, FW, Kurs);
    // A gain debits the collective account, a loss credits it.
    l.collectiveOnDebit = Haben_Spalte == Spalte::Ertrag;
    // This marks a base-amount-only row whose journal text is the generator's Text.
    l.exchangeDiff = true;
    l.journalText = Text;
    return writePartnerBooking(l);
}

int TBuchungsErfassung::GenerateKursDiffBuchungKreditoren(std::uint8_t Soll_Spalte, std::uint8_t Haben_Spalte,
                                                          const QString& Soll, const QString& Haben, int SollKonto_Nr,
                                                          int HabenKonto_Nr, Money BasisBetrag, const QString& Text,
                                                          Money FWZahlBetrag, const QString& FW, double Kurs)
{
    // The same rows: the partner stands where the suppliers' collective account does.
    return GenerateKursDiffBuchungDebitoren(Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr,
                                            BasisBetrag, Text, FWZahlBetrag, FW, Kurs);
}

// The code and the discount arguments are not used; the code is read from the account itself.
void TBuchungsErfassung::AnlageVStBookingCorrect(int Booking_Nr, Money BasisBetrag, int AnlageKonto_Nr,
                                                 const QString& VSt_Code, Money Skonto)
{
    (void)VSt_Code;
    (void)Skonto;
    // Input tax: the debit row of the account loses the VAT, and no balance is changed.
    correctPaymentVat(Booking_Nr, BasisBetrag, AnlageKonto_Nr, false);
}

void TBuchungsErfassung::ErtragUStBookingCorrect(int Booking_Nr, Money BasisBetrag, int ErtragKonto_Nr,
                                                 const QString& USt_Code, Money Skonto)
{
    (void)USt_Code;
    (void)Skonto;
    // Output tax: the credit row loses the VAT, and both the account's and the tax account's
    // balances move.
    correctPaymentVat(Booking_Nr, BasisBetrag, ErtragKonto_Nr, true);
}

void TBuchungsErfassung::correctPaymentVat(int Booking_Nr, Money BasisBetrag, int Konto_Nr, bool revenue)
{
    Connection& db = app_.UniDBConnection1;
    // The code the account is booked with, as the chart table holds it now.
    QString code;
    {
        // Only rows with Spalten_Nr between 1 and 4 supply a code; any other account leaves the
        // code empty.
        Query q(db, QStringLiteral("SELECT MwSt_Satz FROM KONTO WHERE Konto_Nr = :K AND Spalten_Nr BETWEEN 1 AND 4"));
        q.bind(QStringLiteral("K"), Konto_Nr);
        if (q.next())
            code = q.text(QStringLiteral("MwSt_Satz")).trimmed();
    }
    // An account without a code leaves the booking as it is.
    if (IsNoValue(code))
        return;
    double percent = 0.0;
    int taxNr = 0;
    {
        Query q(db, QStringLiteral("SELECT MwSt_Prozent, Vorsteuer_Konto_Nr, USt_Konto_Nr FROM Mehrwertsteuer_EFirma "
                                   "WHERE Code = :C"));
        q.bind(QStringLiteral("C"), code);
        // A code missing from the VAT table changes nothing.
        if (!q.next())
            return;
        percent = q.real(QStringLiteral("MwSt_Prozent"));
        // A revenue account uses the code's output-tax account, and any other account uses the
        // input-tax account.
        taxNr = q.toInt(revenue ? QStringLiteral("USt_Konto_Nr") : QStringLiteral("Vorsteuer_Konto_Nr"));
    }
    // A code without a tax account of this kind books nothing.
    if (taxNr == 0)
        return;
    const Money net = Vat::CalculateNettoBetrag(BasisBetrag, Vat::PercentAsMoney(percent));
    // The VAT is the difference between gross and net, so net plus VAT always equals BasisBetrag,
    // whatever the rounding.
    const Money vat = BasisBetrag - net;
    // Without a cache the tax account is not found, and the ledger row gets an empty name.
    const KontoPtr tax = app_.cache() ? app_.cache()->FindKonto(taxNr) : nullptr;
    const int taxColumn = SignRule::ColumnOf(app_.cache(), taxNr, revenue ? Spalte::Passiven : Spalte::Aktiven);
    const int accountColumn = SignRule::ColumnOf(app_.cache(), Konto_Nr, revenue ? Spalte::Ertrag : Spalte::Aufwand);

    // The booking row records the split and the code.
    db.exec(QStringLiteral("UPDATE BUCHUNG SET Netto = :N, MwSt = :M, MwSt_Code = :C WHERE Buchung_Nr = :B"),
            {{QStringLiteral("N"), net}, {QStringLiteral("M"), vat}, {QStringLiteral("C"), code},
             {QStringLiteral("B"), Booking_Nr}});
    // The account's row loses the VAT by the sign rule of its side.
    const Money signedVat = *SignRule::Signed(accountColumn, !revenue, vat);
    // The VAT is taken from the account's base on its side of the booking, and SHBasis is reduced
    // by the signed amount.
    db.exec(revenue ? QStringLiteral("UPDATE KONTOPOSITION SET HabenBasis = HabenBasis - :V, SHBasis = SHBasis - :S "
                                     "WHERE Buchung_Nr = :B AND Konto_Nr = :K")
                    : QStringLiteral("UPDATE KONTOPOSITION SET SollBasis = SollBasis - :V, SHBasis = SHBasis - :S "
                                     "WHERE Buchung_Nr = :B AND Konto_Nr = :K"),
            {{QStringLiteral("V"), vat}, {QStringLiteral("S"), signedVat}, {QStringLiteral("B"), Booking_Nr},
             {QStringLiteral("K"), Konto_Nr}});
    // Only the revenue path moves balances: the account's balance drops by its signed VAT, and the
    // tax account's rises by the VAT signed for its own column.
    if (revenue) {
        const Money signedTax = *SignRule::Signed(taxColumn, false, vat);
        db.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo - :V, SaldoPM = SaldoPM - :V WHERE Konto_Nr = :K"),
                {{QStringLiteral("V"), signedVat}, {QStringLiteral("K"), Konto_Nr}});
        db.exec(QStringLiteral("UPDATE KONTO SET Saldo = Saldo + :V, SaldoPM = SaldoPM + :V WHERE Konto_Nr = :K"),
                {{QStringLiteral("V"), signedTax}, {QStringLiteral("K"), taxNr}});
    }

    // The counter account of the tax row is the partner.
    const KontoPtr& partner = DebitorImHaben ? AktHabenKonto : AktSollKonto;
    LedgerRow r;
    r.Konto_Nr = taxNr;
    r.Konto_Name = tax ? tax->Konto_Name : QString();
    r.Buchung_Nr = Booking_Nr;
    r.BelegDatum = cxDateEdit1.Date;
    r.BuchungsDatum = app_.today();
    r.Text1 = cbStammText.Text;
    r.Gegenkonto_Nr = partner->Konto_Nr;
    r.GegenKonto_Name = partner->Konto_Name;
    r.Column = taxColumn;
    r.Debit = !revenue;
    r.Amount = vat;
    r.Foreign = Money();  // the tax row has no foreign part
    r.MwStID = code;
    {
        // The document number is copied from the booking, so the tax row matches it even when the
        // field has changed.
        Query q(db, QStringLiteral("SELECT Beleg_Nr FROM BUCHUNG WHERE Buchung_Nr = :B"));
        q.bind(QStringLiteral("B"), Booking_Nr);
        if (q.next())
            r.Beleg_Nr = q.text(QStringLiteral("Beleg_Nr"));
    }
    // The tax row is written through the same writer as the other rows of this entry.
    writer().insertLedger(r);
}
