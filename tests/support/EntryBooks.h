#pragma once

#include "support/TestBooks.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "posting/BatchEntry.h"

#include <gtest/gtest.h>

// The item of an account in an entry window's picker: general accounts ("S") by
// number, partners with their kind ("D", "K"); -1 and a failure when absent.
inline int AccountItem(const AccountPicker& p, int nr, const char* PS = "S")
{
    for (int i = 0; i < p.count(); ++i) {
        const KontoPtr& k = p.at(i).object;
        if (k && k->Konto_Nr == nr && (k->PS == QLatin1String(PS) || (k->PS.isEmpty() && QLatin1String(PS) == "S")))
            return i;
    }
    ADD_FAILURE() << "no account " << nr << " " << PS;
    return -1;
}

// Real books of chart 1 (CHF) with what the entry windows need besides the
// template's chart: partners in several currencies, rates, a 7.7 % gross and net
// code, a code with both tax accounts, posted bookings B-1 and the composed C-1,
// open items of customer 10100, a second foreign-currency money account 2100
// (USD) and an expense account 4200 with a net code.
class EntryBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.createBooks(QStringLiteral("Entry"));
        db().execScript(QStringLiteral(
            "INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (10100, 'Customer CHF', 'CHF'),"
            " (10200, 'Customer EUR', 'EUR'), (10300, 'Customer USD', 'USD'), (10400, 'Customer none', 'e');"
            "INSERT INTO KREDITOREN (Kreditor_Nr, Name, Waehrung) VALUES (20100, 'Supplier CHF', 'CHF');"
            "INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) VALUES"
            " ('CHF', 'EUR', 1.10), ('USD', 'CHF', 0.8), ('GBP', 'CHF', 0);"
            "INSERT INTO Mehrwertsteuer_EFirma (Code, MwSt_Prozent, Vorsteuer_Konto_Nr, Vorsteuer_Konto_Name, USt_Konto_Nr,"
            " USt_Konto_Name, Netto, Skonto) VALUES ('X77', 7.7, 1170, 'Input tax', 0, '', 0, 0),"
            " ('X77N', 7.7, 1170, 'Input tax', 0, '', 1, 0), ('BOTH', 8.1, 1170, 'Input tax', 2200, 'VAT owed', 0, 0);"
            "INSERT INTO BUCHUNG (Buchung_Nr, Beleg_Nr, Split, BasisBetrag) VALUES (1, 'B-1', 0, 1000000), (2, 'C-1', 1, 500000);"
            "INSERT INTO DEBITOREN_OP (Debitor_Nr, Beleg, OffenerBetrag) VALUES (10100, 'R-1', 3000000), (10100, 'R-2', 2005000),"
            " (10200, 'R-3', 990000);"
            "UPDATE KONTO SET Kurs_Konto = 'Passiv', FremdWaehrung = 'USD' WHERE Konto_Nr = 2100;"
            "UPDATE KONTO SET MwSt_Satz = 'VM81N' WHERE Konto_Nr = 4200;"
            "UPDATE KONTO SET MwSt_Satz = 'ZZ' WHERE Konto_Nr = 4400;"
            "UPDATE KONTO SET Saldo = 12345600 WHERE Konto_Nr = 1020;"));
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }

    static Connection& db() { return App().UniDBConnection1; }
    static Money chf(double v) { return Money::fromDouble(v); }

    // An entry window's model, initialised and shown.
    static std::unique_ptr<BatchEntry> open(EntryVariant v)
    {
        auto e = std::make_unique<BatchEntry>(App(), v);
        e->Init();
        e->FormShow();
        return e;
    }

    static int item(const AccountPicker& p, int nr, const char* PS = "S") { return AccountItem(p, nr, PS); }
    static void soll(BatchEntry& e, int nr, const char* PS = "S") { e.selectSoll(item(e.cbSoll, nr, PS)); }
    static void haben(BatchEntry& e, int nr, const char* PS = "S") { e.selectHaben(item(e.cbHaben, nr, PS)); }

    // A complete ordinary entry: bank to services revenue.
    static void fill(BatchEntry& e, const QString& beleg = QStringLiteral("R-100"), double amount = 108.10)
    {
        e.cxDateEdit1.date = QDate(2026, 3, 5);
        soll(e, 1020);
        haben(e, 3400);
        e.eBeleg_Nr.text = beleg;
        e.setAmount(chf(amount));
    }

    static int batchRows() { return int(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CBUCHUNG")).toVariant().toInt()); }

    QString lastMessage() const { return env.ui.lastMessage(); }

    TestEnv env;
};
