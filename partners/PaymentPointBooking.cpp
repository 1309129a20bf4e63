/*
 * Books the settlement of selected payment points of one partner side. Each point first gets its
 * exchange-rate difference, then a discount, VAT and payment booking for each member copy. After
 * that its members are removed and the point is reopened with its rest or marked for deletion.
 * GenerateOPBuchung and GenerateKursDiffBuchung turn one debit and credit pair into a
 * SettlementBooking for the shared LedgerWriter. PointRun carries one point's rate, difference and
 * bank into bookCopy. Everything runs in one transaction: any thrown failure rolls back all
 * points. Balances are updated once at the end.
 */
#include "partners/PaymentPointBooking.h"

#include "platform/AppContext.h"
#include "data/ChartCodes.h"
#include "data/Db.h"
#include "data/NoValue.h"
#include "ledger/Balances.h"
#include "ledger/BookingWriter.h"
#include "ledger/ExchangeDifference.h"
#include "ledger/SettlementWriter.h"
#include "ledger/SignRule.h"
#include "ledger/Vat.h"
#include "partners/OpenItemDesk.h"
#include "platform/IconStore.h"
#include "platform/Ui.h"

#include <stdexcept>

namespace {
bool supplierSide(const SettlementContext& c) { return c.side == PartnerSide::Supplier; }

// What every settlement booking of a point shares: the partner stands where
// the collective account of its side does, on the debit side for suppliers
// and on the credit side for customers.
SettlementBooking bookingOf(const SettlementContext& c, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                            const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money a, const QString& Text)
{
    // Debit and credit come from the caller; the journal and ledger rows get today as posting
    // date, and the ledger rows also the context's document date and number.
    SettlementBooking b;
    b.debitNr = SollKonto_Nr;
    b.debitName = Soll;
    b.debitColumn = Soll_Spalte;
    b.creditNr = HabenKonto_Nr;
    b.creditName = Haben;
    b.creditColumn = Haben_Spalte;
    b.partnerNr = c.partnerNr;
    b.partnerName = c.partnerName;
    // The partner's own column is Passiven for suppliers and Aktiven for customers, matching where
    // its collective account stands.
    b.partnerColumn = supplierSide(c) ? Spalte::Passiven : Spalte::Aktiven;
    b.partnerRowText = false;
    b.base = a;
    b.journal.BuchungsDatum = c.app.today();
    b.rows.BelegDatum = c.BelegDatum;
    b.rows.BuchungsDatum = c.app.today();
    b.rows.Beleg_Nr = c.Beleg_Nr;
    b.rows.Text1 = Text;
    return b;
}
}  // namespace

// One settlement booking with optional foreign amounts: the partner's amount when the partner
// keeps a foreign currency, and the bank's amount only when FWBanc is true and the point is paid
// in foreign currency. Payment calls pass FWBanc true and discount or VAT calls pass false, so
// only the payment carries a bank-side foreign amount. Returns the writer's result.
int GenerateOPBuchung(SettlementContext& c, int Soll_Spalte, int Haben_Spalte, const QString& Soll, const QString& Haben,
                      int SollKonto_Nr, int HabenKonto_Nr, Money a, const QString& Text, Money e, const QString& FW,
                      double Kurs, bool FWBanc)
{
    const bool sup = supplierSide(c);
    const bool bankForeign = c.foreignPayment && FWBanc;
    SettlementBooking b = bookingOf(c, Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr, a, Text);
    b.collectiveOnDebit = sup;
    JournalRow& j = b.journal;
    j.BelegDatum = c.BelegDatum;
    const bool foreignAmount = c.foreignPartner || bankForeign;
    if (foreignAmount) {
        j.Kurs = Kurs;
        // A currency with no value is written to the journal as the literal "e".
        j.FremdWaehrung = IsNoValue(FW) ? QStringLiteral("e") : FW;
        j.Betrag = e;
    }
    // The bank side, as the chart keeps it, decides on an exchange-rate booking.
    const int bankColumn = sup ? SignRule::ColumnOf(c.app.cache(), HabenKonto_Nr, Haben_Spalte)
                               : SignRule::ColumnOf(c.app.cache(), SollKonto_Nr, Soll_Spalte);
    // Marked as an exchange-rate booking only when an amount is foreign, the bank sits in Aktiven
    // and the foreign amount is not zero. KursKonto is 2 on the supplier side and 1 on the
    // customer side.
    if (foreignAmount && bankColumn == Spalte::Aktiven && !e.isZero()) {
        j.BuchungsTyp = QStringLiteral("Kursbuchung");
        j.KursKonto = sup ? 2 : 1;
    }
    // Only supplier journal rows take the document number, document date and text.
    if (sup) {
        j.Beleg_Nr = c.Beleg_Nr;
        j.Text1 = Text;
    }
    // Unlike the journal's "e", the booking's own currency fields stay empty when no currency is
    // given.
    const QString fw = IsNoValue(FW) ? QString() : FW;
    if (c.foreignPartner) {
        b.partnerForeign = e;
        b.partnerCurrency = fw;
    }
    if (bankForeign) {
        b.moneyForeign = e;
        b.moneyCurrency = fw;
    }
    return WriteSettlementBooking(c.writer, c.app.cache(), b);
}

// Books an exchange-rate difference in base currency with the rate and currency on the journal
// row. Callers pass the collective account on the side opposite the gain or loss account. For
// example, a supplier loss debits Aufwand and credits Passiven, so gain is false and the
// collective account stands on the credit side.
int GenerateKursDiffBuchung(SettlementContext& c, int Soll_Spalte, int Haben_Spalte, const QString& Soll,
                            const QString& Haben, int SollKonto_Nr, int HabenKonto_Nr, Money a, const QString& Text,
                            Money FWZahlBetrag, const QString& FW, double Kurs)
{
    (void)FWZahlBetrag;
    // A gain debits the collective account, a loss credits it.
    const bool gain = Haben_Spalte == Spalte::Ertrag;
    SettlementBooking b = bookingOf(c, Soll_Spalte, Haben_Spalte, Soll, Haben, SollKonto_Nr, HabenKonto_Nr, a, Text);
    b.collectiveOnDebit = gain;
    JournalRow& j = b.journal;
    j.Text1 = Text;
    j.Kurs = Kurs;
    j.FremdWaehrung = IsNoValue(FW) ? QStringLiteral("e") : FW;
    // Only supplier journal rows take the document number and date.
    if (supplierSide(c)) {
        j.Beleg_Nr = c.Beleg_Nr;
        j.BelegDatum = c.BelegDatum;
    }
    return WriteSettlementBooking(c.writer, c.app.cache(), b);
}

namespace {
// A failed step of Book: the whole run is rolled back.
struct BookAbort : std::runtime_error {
    // Thrown when a plain booking writes nothing; the catch of std::exception in BookPaymentPoints
    // turns it into a full rollback.
    BookAbort() : std::runtime_error("settlement booking failed") {}
};

// Per-point state for bookCopy, built anew for each point: the currency and rate of foreign
// amounts, the revaluation percentage, the bank account and the partner's discount rate.
struct PointRun {
    SettlementContext& c;
    const TAktBuchhaltung& bh;
    QString code;        // currency of the foreign amounts
    double rate = 0.0;   // foreign units per base unit
    bool hasDifference = false;
    double KursDiff_Prozent = 0.0;
    int bankNr = 0;
    QString bankName;
    double SkontoSatz = 0.0;

    // A booking without foreign amount, dated with the context's document date and number; a
    // result of 0 aborts the whole run.
    void plain(int sCol, int hCol, const QString& s, const QString& h, int sNr, int hNr, Money a, const QString& text)
    {
        if (GenerateBuchung(c.app, c.BelegDatum, sCol, hCol, s, h, sNr, hNr, a, QString(), Money(), text, c.Beleg_Nr,
                            c.app.today(), &c.writer) == 0)
            throw BookAbort();
    }

    // Books one member copy of a point: the discount, its VAT share and the payment, in base
    // currency, with foreign amounts where they apply.
    void bookCopy(const OpenItem& m)
    {
        const bool sup = c.side == PartnerSide::Supplier;
        const QString t = OpenItemTextsOf(c.side).bookingText + QString::number(c.partnerNr);
        const int VSt = m.VSt_Konto_Nr;
        const int vat = m.MwSt_Konto_Nr;
        const double p = m.MwSt_Prozent;
        Money pay = m.ZahlBetrag;
        Money payBase = m.ZahlBasisBetrag;
        const Money disc = m.SkontoBetrag;
        Money discBase = m.SkontoBasisBetrag;
        const Money openBase = m.OffenerBasisBetrag;
        // Customer base amounts are rounded to cents before use; supplier amounts are taken as
        // stored.
        if (!sup) {
            discBase = discBase.roundedToCents();
            payBase = payBase.roundedToCents();
        }
        // With a revaluation, the base amounts grow by KursDiff_Prozent of themselves, so the
        // copies are booked at the new rate's base value and match the difference booked before.
        if (hasDifference) {
            discBase = (discBase + PercentOf(discBase, KursDiff_Prozent)).roundedToCents();
            payBase = (payBase + PercentOf(payBase, KursDiff_Prozent)).roundedToCents();
        }
        // Paid in foreign currency: the foreign payment is recomputed from the base amount at the
        // run's rate instead of the stored one.
        if (c.foreignPayment)
            pay = OpenItemMath::Times(payBase, rate);

        const int coll = sup ? bh.KreditorKonto_Nr : bh.DebitorKonto_Nr;
        const QString collName = sup ? bh.KreditorKonto : bh.DebitorKonto;
        // Supplier: collective account debit, bank credit. Customer: bank debit, collective
        // account credit.
        auto payment = [&] {
            if (sup)
                GenerateOPBuchung(c, Spalte::Passiven, Spalte::Aktiven, collName, bankName, coll, bankNr, payBase, t, pay, code, rate, true);
            else
                GenerateOPBuchung(c, Spalte::Aktiven, Spalte::Aktiven, bankName, collName, bankNr, coll, payBase, t, pay, code, rate, true);
        };
        // Supplier: collective account debit, received discounts credit. Customer: granted
        // discounts debit, collective account credit.
        auto discount = [&](Money a, Money f) {
            if (sup)
                GenerateOPBuchung(c, Spalte::Passiven, Spalte::Aufwand, collName, bh.ErhalteneSkonti, coll, bh.ErhalteneSkonti_Nr, a, t, f, code, rate, false);
            else
                GenerateOPBuchung(c, Spalte::Ertrag, Spalte::Aktiven, bh.GewaehrteSkonti, collName, bh.GewaehrteSkonti_Nr, coll, a, t, f, code, rate, false);
        };
        const Money zero;
        // Without a VAT account the payment is booked whenever a discount exists, even if the
        // payment base is zero.
        if (vat == 0) {
            if (discBase > zero)
                discount(discBase, disc);
            if (discBase > zero || payBase > zero)
                payment();
        } else if (discBase > zero) {
            const Money P = Vat::PercentAsMoney(p);
            Money n, v, nf, vf;
            // With an input-tax account the whole discount base is the net part, and the VAT is
            // PercentOfPercent of the open base, the discount rate and the VAT rate. Otherwise the
            // gross discount base is split into net and VAT.
            if (VSt != 0) {
                n = discBase;
                v = PercentOfPercent(openBase, SkontoSatz, p);
            } else {
                n = Vat::CalculateNettoBetrag(discBase, P);
                v = Vat::CalculateMwStBetrag(discBase, P);
            }
            // Foreign discount amounts only for a foreign partner; with an input-tax account only
            // the net part gets one and the VAT part stays zero.
            if (c.foreignPartner) {
                if (VSt != 0) {
                    nf = disc;
                } else {
                    nf = Vat::CalculateNettoBetrag(disc, P);
                    vf = Vat::CalculateMwStBetrag(disc, P);
                }
            }
            discount(n, nf);
            // Supplier with input-tax account: plain transfer from the VAT account to it. Supplier
            // without: collective account debit, VAT account credit. A NaS account then receives
            // NaS_Prozent of the VAT.
            if (sup) {
                if (VSt != 0)
                    plain(Spalte::Passiven, Spalte::Aktiven, m.MwStKonto_Name, m.VStKonto_Name, vat, VSt, v, QString());
                else
                    GenerateOPBuchung(c, Spalte::Passiven, Spalte::Aktiven, collName, m.MwStKonto_Name, coll, vat, v, t, vf, code, rate, false);
                if (m.NaS_Konto_Nr != 0)
                    plain(Spalte::Aktiven, Spalte::Aufwand, m.MwStKonto_Name, m.NaS_Konto, vat, m.NaS_Konto_Nr, PercentOf(v, m.NaS_Prozent), t);
            } else if (VSt == 0) {
                GenerateOPBuchung(c, Spalte::Passiven, Spalte::Aktiven, m.MwStKonto_Name, collName, vat, coll, v, t, vf, code, rate, false);
            }
            // The payment follows the discount and VAT bookings, so a copy's ledger rows run
            // discount, VAT, payment.
            payment();
        } else if (payBase > zero) {
            payment();
        }
        // Split VAT on supplier discounts: entries are read until the first zero VAT number.
        // Negative numbers are passed over, and each positive one gets its SkontoPart moved from
        // received discounts.
        if (sup && m.S_MwSt == 1 && discBase > zero) {
            for (size_t k = 0; k < m.MwSt_Nr.size() && m.MwSt_Nr[k] != 0; ++k)
                if (m.MwSt_Nr[k] > 0)
                    plain(Spalte::Aufwand, Spalte::Aktiven, bh.ErhalteneSkonti, m.MwSt[k], bh.ErhalteneSkonti_Nr, m.MwSt_Nr[k], m.SkontoPart[k],
                          QStringLiteral("Split-Buchung MwSt Skontoausgleich"));
        }
    }
};

}  // namespace

// Points that are missing or not payment points are passed over without counting. Points without a
// usable rate count as skipped. Returns ok only after the commit; on any failure it returns an
// empty result.
BookResult BookPaymentPoints(AppContext& app, PartnerSide side, const std::vector<int>& points, const QDate& BelegDatum,
                             const QString& Beleg_Nr)
{
    BookResult result;
    Connection& db = app.UniDBConnection1;
    const OpenItemTables& t = OpenItemTablesOf(side);
    const QString base = app.AktBuchhaltung.BasisWaehrung;
    const bool sup = side == PartnerSide::Supplier;
    std::vector<int> partners;
    try {
        // One transaction, one LedgerWriter and one prepared member query serve all points, so all
        // bookings commit or roll back together.
        Transaction tx(db);
        LedgerWriter writer(db);
        Query members(db, QStringLiteral("SELECT * FROM %1 WHERE SelectedPoint_Nr = :P ORDER BY OP_Nr").arg(t.members));
        for (int op : points) {
            const std::optional<OpenItem> point = FindOpenItem(db, side, op);
            if (!point || !point->isPaymentPoint())
                continue;
            const PartnerTerms pr = ReadPartnerTerms(db, side, point->Partner_Nr);
            // Fresh context per point: partner, currencies and document data are filled in below.
            SettlementContext c{app, writer, side, 0, QString(), false, false, QDate(), QString()};
            c.partnerNr = point->Partner_Nr;
            c.partnerName = pr.name;
            // A partner is foreign when it names a currency other than the book's base currency.
            c.foreignPartner = !IsNoValue(pr.Waehrung) && pr.Waehrung != base;
            // Each point is paid from its own bank in its own currency.
            c.foreignPayment = point->FW_Booking == FwBookingCode::Foreign && !IsNoValue(point->FW) && point->FW != base;
            c.BelegDatum = BelegDatum;
            c.Beleg_Nr = Beleg_Nr;
            PointRun run{c, app.AktBuchhaltung, QString(), 0.0, false, 0.0, 0, QString(), 0.0};
            // The payment currency wins over the partner's currency; with neither, the code stays
            // empty.
            run.code = c.foreignPayment ? point->FW : c.foreignPartner ? pr.Waehrung : QString();
            run.bankNr = point->BankKonto_Nr;
            run.bankName = point->BankKonto;
            run.SkontoSatz = pr.SkontoSatz;

            Money difference;
            bool rateMessageShown = false;
            // Only a foreign partner with an open amount is revalued; when the partner is also
            // paid in foreign currency, the rate comes from this revaluation and not from the
            // prefix lookup.
            if (c.foreignPartner) {
                if (point->OffenerBetrag > Money()) {
                    // Only the share being settled is revalued; a rest keeps its recorded base value.
                    const Kursdifferenz k = Berechne_Kursdifferenz(db, base, point->ZahlBetrag + point->SkontoBetrag,
                                                                   point->ZahlBasisBetrag + point->SkontoBasisBetrag,
                                                                   pr.Waehrung, app.ui);
                    // Remembers that Berechne_Kursdifferenz already reported the missing rate, so
                    // it is not reported twice below.
                    rateMessageShown = k.outcome == Kursdifferenz::Outcome::RateMissing;
                    if (k.rateFound()) {
                        run.rate = k.AktKurs.value_or(0.0);
                        difference = k.Differenz;
                        run.KursDiff_Prozent = k.KursDiff_Prozent;
                        run.hasDifference = !difference.isZero();
                    }
                }
            } else if (c.foreignPayment) {
                if (const std::optional<ExchangeRate> r = FindRateByPrefix(db, base, run.code))
                    run.rate = r->rate();
            }
            // The point is counted as skipped and nothing of it is booked, while the other points
            // go on in the same transaction.
            if (c.foreignPayment && run.rate <= 0.0) {
                // Without a rate the foreign payment has no amount: the point waits.
                if (!rateMessageShown && app.ui)
                    app.ui->ShowMessage(kRateNotInTableMessage);
                ++result.skipped;
                continue;
            }
            const TAktBuchhaltung& bh = app.AktBuchhaltung;
            // A positive difference is a loss for suppliers and a gain for customers; a negative
            // one the reverse.
            const QString kursText = difference > Money() ? (sup ? QStringLiteral("Kursverlust") : QStringLiteral("Kursgewinn"))
                                                          : (sup ? QStringLiteral("Kursgewinn") : QStringLiteral("Kursverlust"));
            if (run.hasDifference) {
                // The difference is booked as an absolute amount; its sign only chooses the
                // accounts.
                const Money d = difference > Money() ? difference : -difference;
                // Supplier loss: loss account to creditors. Supplier gain: creditors to gain
                // account. Customer gain: debtors to gain account. Customer loss: loss account to
                // debtors.
                if (sup && difference > Money())
                    GenerateKursDiffBuchung(c, Spalte::Aufwand, Spalte::Passiven, bh.KVerlustKonto, bh.KreditorKonto, bh.KVerlustKonto_Nr, bh.KreditorKonto_Nr, d,
                                            kursText, Money(), QString(), 0.0);
                else if (sup)
                    GenerateKursDiffBuchung(c, Spalte::Passiven, Spalte::Ertrag, bh.KreditorKonto, bh.KGewinnKonto, bh.KreditorKonto_Nr, bh.KGewinnKonto_Nr, d,
                                            kursText, Money(), QString(), 0.0);
                else if (difference > Money())
                    GenerateKursDiffBuchung(c, Spalte::Aktiven, Spalte::Ertrag, bh.DebitorKonto, bh.KGewinnKonto, bh.DebitorKonto_Nr, bh.KGewinnKonto_Nr, d,
                                            kursText, Money(), QString(), 0.0);
                else
                    GenerateKursDiffBuchung(c, Spalte::Aufwand, Spalte::Aktiven, bh.KVerlustKonto, bh.DebitorKonto, bh.KVerlustKonto_Nr, bh.DebitorKonto_Nr, d,
                                            kursText, Money(), QString(), 0.0);
            }

            // The member copies.
            std::optional<OpenItem> lastCopy;
            // Copies are booked only when the point is not set to offset; otherwise the members
            // are removed unbooked.
            if (point->Verrechnen == VerrechnenCode::None) {
                // All copies are read into memory and the query is reset before any booking, so
                // the reading is finished before the writes of this point begin.
                members.reset();
                members.bind(QStringLiteral("P"), op);
                std::vector<OpenItem> copies;
                while (members.next())
                    copies.push_back(ReadOpenItem(members, side));
                members.reset();
                for (const OpenItem& m : copies) {
                    run.bookCopy(m);
                    lastCopy = m;
                }
            }
            // Members go in every case, booked or not.
            db.exec(QStringLiteral("DELETE FROM %1 WHERE SelectedPoint_Nr = :P").arg(t.members), {{QStringLiteral("P"), op}});
            // A rest reopens the point as an open item of that rest. Paid, discount and rest
            // amounts are zeroed, the discount date is set to yesterday, and the VAT account,
            // dunning date and level are taken from the last copy where it has them.
            if (point->RestBetrag > Money()) {
                Query r(db, QStringLiteral("UPDATE %1 SET Status = :St, OffenerBetrag = :O, OffenerBasisBetrag = :OB, ZahlBetrag = 0, "
                                           "SkontoBetrag = 0, RestBetrag = 0, Status_Sign = 'R', SkontoDatum = :SD, "
                                           "MwSt_Konto_Nr = :V, MahnDatum = :MD, Mahnstufe = :MS WHERE OP_Nr = :Nr")
                                .arg(t.items));
                r.bind(QStringLiteral("St"), StatusIconBytes(app.StartDir, StatusIcon::Open))
                    .bind(QStringLiteral("O"), point->RestBetrag)
                    .bind(QStringLiteral("OB"), point->RestBasisBetrag)
                    .bind(QStringLiteral("SD"), OpenItemDates::Yesterday(app.today()))
                    .bind(QStringLiteral("V"), lastCopy ? lastCopy->MwSt_Konto_Nr : point->MwSt_Konto_Nr)
                    .bind(QStringLiteral("MD"), lastCopy && lastCopy->MahnDatum.isValid() ? lastCopy->MahnDatum : point->MahnDatum)
                    .bind(QStringLiteral("MS"), lastCopy && lastCopy->Mahnstufe != 0 ? lastCopy->Mahnstufe : point->Mahnstufe)
                    .bind(QStringLiteral("Nr"), op)
                    .exec();
            } else {
                // Fully settled points are only marked here and deleted after the loop.
                db.exec(QStringLiteral("UPDATE %1 SET SP_Del = 1 WHERE OP_Nr = :Nr").arg(t.items), {{QStringLiteral("Nr"), op}});
            }
            // Each partner is kept once for the icon reset after the loop.
            if (std::find(partners.begin(), partners.end(), c.partnerNr) == partners.end())
                partners.push_back(c.partnerNr);
            ++result.booked;
        }
        // The balances once for the whole command, from the ledger rows it wrote.
        UpdateSaldos(db);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE SP_Del = 1").arg(t.items));
        for (int nr : partners)
            ResetPartnerIconsWhenClear(db, side, nr, app.StartDir);
        tx.commit();
    } catch (const MoneyOverflow&) {
        app.ui->ShowMessage(MoneyTooLargeMessage());
        return BookResult{};
    } catch (const std::exception&) {
        app.ui->ShowMessage(kRolledBackMessage);
        return BookResult{};
    }
    // ok is set only after the commit succeeded.
    result.ok = true;
    return result;
}
