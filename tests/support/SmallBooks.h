#pragma once

#include "support/TestBooks.h"

#include "platform/AppContext.h"
#include "data/Db.h"

// A set of books made from the real template with a books row and a handful of
// accounts, opened on App().UniDBConnection1. Balances in ten-thousandths; SaldoPM
// starts stale so that a page that forgets to recompute it shows.
//   1000 Cash        col 1   500.00      1020 Bank     col 1     0.00
//   2000 Payables    col 2   300.00      2800 Equity   col 2   200.00
//   3000 Sales       col 4  1000.00      4000 Material col 3   400.00
//   6000 Rent        col 3     0.00      9000 Opening  col 5   123.00
//   10100 Customer   col 6    50.00      and a group row (Konto_Nr 0) of column 1
inline QString MakeSmallBooks(TestEnv& env, int KontenPlan_ID = 1, const QString& name = QStringLiteral("Small"))
{
    const QString path = env.copyTemplate(name);
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    app.AktBuchhaltung.DBPath = path;
    app.AktBuchhaltung.KontenPlan_ID = KontenPlan_ID;
    app.UniDBConnection1.exec(QStringLiteral("INSERT INTO BUCHHALTUNG (Firma, Bezeichnung, KontenPlan_ID, BasisWaehrung, Von, Bis, A, B, Status) "
                                             "VALUES ('Muster AG', 'Test books', :id, 'CHF', '2026-01-01', '2026-12-31', 1, 0, 'Current')"),
                              {{QStringLiteral("id"), KontenPlan_ID}});
    app.UniDBConnection1.execScript(QStringLiteral(
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, StructA_Name, StructAB_Nr, StructAB_Name, Kategorie, Saldo, SaldoPM) VALUES "
        "(0,     'Current assets', 1, 'Assets',      10, 'Current assets', 0,   '',            0,   0,          0),"
        "(1000,  'Cash',           1, 'Assets',      10, 'Current assets', 100, 'Liquid funds', 124, 5000000,    999),"
        "(1020,  'Bank',           1, 'Assets',      10, 'Current assets', 100, 'Liquid funds', 124, 0,          999),"
        "(2000,  'Payables',       2, 'Liabilities', 20, 'Debts',          200, 'Short-term',   201, 3000000,    999),"
        "(2800,  'Equity',         2, 'Liabilities', 28, 'Equity',         280, 'Capital',      211, 2000000,    999),"
        "(3000,  'Sales',          4, 'Revenue',     30, 'Operating revenue', 300, 'Sales',     301, 10000000,   999),"
        "(4000,  'Material',       3, 'Expenses',    40, 'Material',       400, 'Goods',        305, 4000000,    999),"
        "(6000,  'Rent',           3, 'Expenses',    60, 'Other expenses', 600, 'Rooms',        306, 0,          999),"
        "(9000,  'Opening balance real accounts', 5, 'Opening', 90, 'Opening', 900, 'Opening', 0, 1230000, 999),"
        "(10100, 'Customer One',   6, 'Customers',   0,  '',               0,   '',             0,   500000,     999);"));
    return path;
}
