#pragma once

// A closing year for the year-end close: the open books of chart 1 (CHF, 2026)
// get customers and suppliers in CHF and EUR with open items, equity, a loan,
// expenses and revenue, the EUR bank 1025 and a composed booking, all posted
// through the engine; the balances are then recomputed. And the scripted answers
// the close's two dialogs take.

#include "books/ChartCache.h"
#include "books/YearEndClose.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "platform/AppContext.h"
#include "posting/BuchungsErfassung.h"

#include <QDate>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace YearEnd {
constexpr int CusCHF = 100100, CusEUR = 100200, SupCHF = 200100, SupEUR = 200200;

inline void AddPartners(Connection& db)
{
    db.execScript(QStringLiteral(
        "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) VALUES"
        " (100100, 'Customer CHF', 'CHF', 2, 10, 30), (100200, 'Customer EUR', 'EUR', 2, 10, 30);"
        "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) VALUES"
        " (200100, 'Supplier CHF', 'CHF', 2, 10, 30), (200200, 'Supplier EUR', 'EUR', 2, 10, 30);"
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (100100, 'Customer CHF', 6), (100200, 'Customer EUR', 6),"
        " (200100, 'Supplier CHF', 6), (200200, 'Supplier EUR', 6);"
        "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, Text, AktuellerWechselkurs) VALUES ('EUR', 'CHF', 'Euro', 1.10);"
        "INSERT INTO Buchungstext (Text) VALUES ('Rent'), ('Sales');"
        "INSERT INTO ZAHLUNGSZIELE (Bezeichnung, N_Tage) VALUES ('30 days net', 30);"
        "INSERT INTO KOSTEN_ST (KS_Nr, KS_Name, ST) VALUES (1, 'Workshop', 1);"));
}

// Posts one entry; throws when the engine refuses it.
inline void Post(TBuchungsErfassung& engine, QDate date, int soll, int haben, double base, const QString& beleg,
                 std::optional<double> fw = std::nullopt, bool split = false)
{
    TBuchungsErfassung::Entry e;
    e.BelegDatum = date;
    e.Text = QStringLiteral("Booking ") + beleg;
    e.SollKonto_Nr = soll;
    e.HabenKonto_Nr = haben;
    e.Beleg_Nr = beleg;
    e.BasisBetrag = Money::fromDouble(base);
    if (fw)
        e.FWBetrag = Money::fromDouble(*fw);
    e.Split = split;
    const auto r = engine.post(e);
    if (!r.posted)
        throw std::runtime_error(("entry " + beleg + " refused: " + r.message).toStdString());
}

// The engine over a freshly built chart cache, ready for a series of entries.
inline std::unique_ptr<TBuchungsErfassung> ReadyEngine(AppContext& app)
{
    LoadInCS(app);
    LoadInEroeffnungList(app);
    auto engine = std::make_unique<TBuchungsErfassung>(app);
    engine->cxCheckBox1.Checked = false;
    engine->Init();
    engine->FormShow();
    return engine;
}

// The year's bookings; `extra` more sales and expenses spread over the year.
inline void PostYear(AppContext& app, int extra = 0)
{
    AddPartners(app.UniDBConnection1);
    auto ready = ReadyEngine(app);
    TBuchungsErfassung& engine = *ready;
    Transaction tx(app.UniDBConnection1);
    Post(engine, QDate(2026, 1, 5), 1020, 2800, 100000, QStringLiteral("E1"));   // share capital paid in
    Post(engine, QDate(2026, 1, 10), 1020, 2140, 20000, QStringLiteral("L1"));   // loan
    Post(engine, QDate(2026, 2, 1), 1025, 1020, 5500, QStringLiteral("FX1"), 5000);  // EUR bank, 5000 EUR
    Post(engine, QDate(2026, 2, 28), 4000, 1020, 30000.25, QStringLiteral("X1"));  // expense
    Post(engine, QDate(2026, 3, 3), CusCHF, 3200, 12000, QStringLiteral("R1"));  // invoices: open items
    Post(engine, QDate(2026, 3, 4), CusEUR, 3200, 2200, QStringLiteral("R2"), 2000);
    Post(engine, QDate(2026, 4, 1), 4000, SupCHF, 3000, QStringLiteral("K1"));
    Post(engine, QDate(2026, 4, 2), 4000, SupEUR, 1650, QStringLiteral("K2"), 1500);
    Post(engine, QDate(2026, 5, 1), 1020, 3200, 45000.1234, QStringLiteral("S1"));  // cash sale, four decimals
    // A composed document: two lines against the bank.
    Post(engine, QDate(2026, 6, 30), 4000, 1020, 200, QStringLiteral("C1"), std::nullopt, true);
    Post(engine, QDate(2026, 6, 30), 4000, 1020, 300, QStringLiteral("C1"), std::nullopt, true);
    for (int i = 0; i < extra; ++i) {
        const QDate d(2026, 1 + i % 12, 1 + i % 28);
        if (i % 2 == 0)
            Post(engine, d, 1020, 3200, 100 + i % 1000, QStringLiteral("B%1").arg(i));
        else
            Post(engine, d, 4000, 1020, 50 + i % 500, QStringLiteral("B%1").arg(i));
    }
    engine.FormClose();
    UpdateSaldos(app.UniDBConnection1);
    tx.commit();
}

// TNewPeriod: the whole result to "Annual profit or loss" (2979).
inline void DistributeToAnnualProfit(DistributionModel& dlg)
{
    for (size_t i = 0; i < dlg.cbDistAccountsItems.size(); ++i)
        if (dlg.cbDistAccountsItems[i].Data.Konto_Nr == 2979)
            dlg.cbDistAccounts = int(i);
    dlg.bAddClick();
    dlg.setAmount(0, dlg.ceTotalDistribution);
    dlg.bOkClick();
}

// TNewPhase: the calendar year 2027.
inline void EnterYear2027(NewPhaseModel& dlg)
{
    dlg.cxTextEdit2 = QStringLiteral("Test AG");
    dlg.cxTextEdit1 = QStringLiteral("Year 2027");
    dlg.cxDateEdit1 = QDate(2027, 1, 1);
    dlg.cxDateEdit2 = QDate(2027, 12, 31);
    dlg.cxDateEdit3 = QDate(2027, 1, 1);
    dlg.cxButton1Click();
}
}  // namespace YearEnd
