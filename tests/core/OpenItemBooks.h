/*
 * Shared fixture for the open-item tests: each test gets new books in CHF with one CHF and one EUR
 * supplier and customer, each with a discount rate of 2, their partner accounts and a EUR to CHF
 * rate of 1.10, plus helpers that add open items and read back rows, balances and bank accounts.
 * FakeGrid plays the window's grid: it keeps the selection, turns each click into the
 * SelectionEvent that OpenItemDesk::SelectionChanged takes, and counts reloads. All helpers work
 * on App().UniDBConnection1.
 */
#pragma once

#include "support/TestBooks.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "ledger/OpenItems.h"
#include "partners/OpenItemDesk.h"
#include "platform/IconStore.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

// The grid of an open-item window held in memory: partners with their items in
// the grid's order, the selected rows, and clicks as a user makes them (a plain
// click selects only that row, Ctrl+click toggles it).
struct FakeGrid : OpenItemView {
    std::map<int, std::vector<int>> items;  // partner -> items in grid order
    // Selected OP numbers of all partners; a set has no grid order, so order is taken from items.
    std::set<int> selected;
    // Counts reload calls, so a test can see the desk refreshed the grid after a change.
    int reloads = 0;

    void clearSelection() override { selected.clear(); }
    void deselectItem(int op) override { selected.erase(op); }
    // A reload also drops the selection, so after Pay the fake shows nothing selected.
    void reload() override
    {
        ++reloads;
        selected.clear();
    }

    // Linear search over every partner; 0 when the op is in no list, and click then reads
    // items[0], which operator[] inserts as an empty list.
    int partnerOf(int op) const
    {
        for (const auto& [p, list] : items)
            if (std::find(list.begin(), list.end(), op) != list.end())
                return p;
        return 0;
    }
    // Applies the click to the selection first, then sends the desk the partner, the clicked op,
    // whether it ended selected and that partner's selected ops in grid order, not click order;
    // returns what the desk decided.
    SelectionOutcome click(OpenItemDesk& desk, int op, bool ctrl = false)
    {
        if (ctrl) {
            // erase returns 0 when the op was not selected, which makes Ctrl+click a toggle.
            if (!selected.erase(op))
                selected.insert(op);
        } else {
            selected = {op};
        }
        const int p = partnerOf(op);
        SelectionEvent e{p, op, selected.count(op) > 0, {}};
        for (int i : items[p])
            if (selected.count(i))
                e.selectedItems.push_back(i);
        return desk.SelectionChanged(e);
    }
    // Selected ops of one partner in grid order; at() throws for a partner with no list.
    std::vector<int> selectedIn(int partner) const
    {
        std::vector<int> out;
        for (int i : items.at(partner))
            if (selected.count(i))
                out.push_back(i);
        return out;
    }
};

// Real books of chart 1 (CHF) with customers and suppliers in CHF and EUR, a
// EUR rate (1 EUR = 1.10 CHF today), the CHF bank 1020 and the EUR bank 1025.
class OpenItemBooks : public ::testing::Test {
protected:
    // Partner numbers, used as partner keys and, by the inserts below, as their account numbers in
    // KONTO.
    static constexpr int SupCHF = 200100, SupEUR = 200200, CusCHF = 100100, CusEUR = 100200;

    void SetUp() override
    {
        env.createBooks(QStringLiteral("OP"));
        // StatusIconBytes is given StartDir, so it is set before any item is added.
        App().StartDir = TestEnv::shareDir();
        db().execScript(QStringLiteral(
            "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) VALUES"
            " (200100, 'Supplier CHF', 'CHF', 2, 10, 30), (200200, 'Supplier EUR', 'EUR', 2, 10, 30);"
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung, SKONTOSATZ, SKONTOTAGE, MahnenNach) VALUES"
            " (100100, 'Customer CHF', 'CHF', 2, 10, 30), (100200, 'Customer EUR', 'EUR', 2, 10, 30);"
            "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Kategorie) VALUES (200100, 'Supplier CHF', 7, 0),"
            " (200200, 'Supplier EUR', 7, 0), (100100, 'Customer CHF', 6, 0), (100200, 'Customer EUR', 6, 0);"
            "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES ('EUR', 'CHF', 1.10);"));
        LoadInCS(App());
    }

    static Connection& db() { return App().UniDBConnection1; }
    // Converts any double through Money::fromDouble, so EUR amounts go through it too.
    static Money chf(double v) { return Money::fromDouble(v); }
    static QDate today() { return App().today(); }
    // A discount date five days ahead counts as inside the discount period, five days back as past
    // it.
    static QDate inPeriod() { return today().addDays(5); }
    static QDate pastPeriod() { return today().addDays(-5); }

    // An open item of the partner; returns its OP_Nr.
    static int addItem(PartnerSide side, int partner, const QString& beleg, double amount, double base, QDate skonto,
                       const char* sign = "A", int vat = 0, double vatPct = 0, int vst = 0)
    {
        // Every item is dated 20 days back, has its reminder date 10 days ahead and reminder level
        // 0, and shows the open picture; the VAT and input-tax account names are set only for
        // non-zero account numbers.
        OpenItem i;
        i.Partner_Nr = partner;
        i.Beleg = beleg;
        i.BelegDatum = today().addDays(-20);
        i.Text1 = QStringLiteral("Text of ") + beleg;
        i.Status = StatusIconBytes(App().StartDir, StatusIcon::Open);
        i.Status_Sign = QString::fromLatin1(sign);
        i.OffenerBetrag = chf(amount);
        i.OffenerBasisBetrag = chf(base);
        i.SkontoDatum = skonto;
        i.MahnDatum = today().addDays(10);
        i.Mahnstufe = 0;
        i.MwSt_Konto_Nr = vat;
        i.MwStKonto_Name = vat ? QStringLiteral("VAT account") : QString();
        i.MwSt_Prozent = vatPct;
        i.VSt_Konto_Nr = vst;
        i.VStKonto_Name = vst ? QStringLiteral("Input tax") : QString();
        InsertOpenItem(db(), side, i);
        // The OP_Nr is the rowid the insert has just made.
        return int(db().lastInsertRowId());
    }
    static std::optional<OpenItem> item(PartnerSide side, int op) { return FindOpenItem(db(), side, op); }
    static int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }
    // Amount columns hold raw ten-thousandths, so the value goes through fromRaw.
    static Money money(const QString& sql) { return Money::fromRaw(db().scalar(sql).toVariant().toLongLong()); }
    static Money saldo(int konto)
    {
        return money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = %1").arg(konto));
    }
    // An account missing from the bank accounts records a test failure and returns a default
    // BankEntry instead of throwing.
    static BankEntry bank(int nr)
    {
        for (const BankEntry& b : LoadBankAccounts(db()))
            if (b.Konto_Nr == nr)
                return b;
        ADD_FAILURE() << "no bank " << nr;
        return {};
    }

    QStringList messages() const { return env.ui.messages; }

    TestEnv env;
};
