/*
 * Writes one settlement as a journal row and three ledger rows, all under one number from the
 * writer's BUCHUNG sequence. SignRule::ColumnOf chooses each account's column from the chart, with
 * the booking's own column as the fallback. The partner's row comes first on the collective
 * account's side, then the debit row and the credit row. Foreign amounts go onto the partner's row
 * and onto the money account's row opposite the collective account.
 */
#include "ledger/SettlementWriter.h"

#include "ledger/SignRule.h"

int WriteSettlementBooking(LedgerWriter& w, const TContoCollection* chart, const SettlementBooking& b)
{
    const int debitColumn = SignRule::ColumnOf(chart, b.debitNr, b.debitColumn);
    const int creditColumn = SignRule::ColumnOf(chart, b.creditNr, b.creditColumn);
    // The number is drawn before any row is written, so the journal and the ledger rows share it.
    const int nr = w.nextId(QStringLiteral("BUCHUNG"));

    JournalRow j = b.journal;
    j.Buchung_Nr = nr;
    j.BasisBetrag = b.base;
    // The journal names the partner in place of its collective account.
    j.Soll = b.collectiveOnDebit ? b.partnerName : b.debitName;
    j.SollKonto_Nr = b.collectiveOnDebit ? b.partnerNr : b.debitNr;
    j.Haben = b.collectiveOnDebit ? b.creditName : b.partnerName;
    j.HabenKonto_Nr = b.collectiveOnDebit ? b.creditNr : b.partnerNr;
    j.Soll_Spalte_Nr = debitColumn;
    j.Haben_Spalte_Nr = creditColumn;
    w.insertJournal(j);

    LedgerRow common = b.rows;
    common.Buchung_Nr = nr;

    // The partner's own row, on the collective account's side, against the other account.
    LedgerRow p = common;
    p.Konto_Nr = b.partnerNr;
    p.Konto_Name.reset();
    if (!b.partnerRowText)
        p.Text1.reset();
    // KostenStelle_ID carries the open-item number on the partner's row.
    p.KostenStelle_ID = b.partnerItem;
    p.Gegenkonto_Nr = b.collectiveOnDebit ? b.creditNr : b.debitNr;
    p.GegenKonto_Name = b.collectiveOnDebit ? b.creditName : b.debitName;
    p.Column = b.partnerColumn;
    p.Debit = b.collectiveOnDebit;
    p.Amount = b.base;
    if (b.partnerForeign) {
        p.Foreign = b.partnerForeign;
        p.FremdWaehrung = b.partnerCurrency;
    }
    w.insertLedger(p);

    for (const bool debit : {true, false}) {
        LedgerRow r = common;
        r.Konto_Nr = debit ? b.debitNr : b.creditNr;
        r.Konto_Name = debit ? b.debitName : b.creditName;
        // The money account's row names the collective account as its counter account.
        r.Gegenkonto_Nr = debit ? b.creditNr : b.debitNr;
        r.GegenKonto_Name = debit ? b.creditName : b.debitName;
        r.Column = debit ? debitColumn : creditColumn;
        r.Debit = debit;
        r.Amount = b.base;
        // With the collective account on debit, only the credit row (debit false) gets
        // moneyForeign.
        if (debit != b.collectiveOnDebit && b.moneyForeign) {
            r.Foreign = b.moneyForeign;
            r.FremdWaehrung = b.moneyCurrency;
        }
        w.insertLedger(r);
    }
    return nr;
}
