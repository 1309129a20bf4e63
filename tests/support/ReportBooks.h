#pragma once

#include "support/SmallBooks.h"

// The small books after a period query of March 2026: the books row with its
// address, the period sums of every account and the balance list's debit and
// credit sums. Assets 15'000.00, liabilities 14'000.00, revenue 20'000.00,
// expenses 19'000.00: a profit of 1'000.00 on both statements.
inline QString MakeReportBooks(TestEnv& env)
{
    const QString path = MakeSmallBooks(env);
    AppContext& app = App();
    app.UniDBConnection1.execScript(QStringLiteral(
        "UPDATE BUCHHALTUNG SET Strasse = 'Bahnhofstrasse 5', PLZ = '8001', Ort = 'Zürich', ERFilterTitle = 'old span';"
        "UPDATE KONTO SET SummeBasisMonat = 123456000, SummeBasisMonatPM = 123456000, Vorjahres_Saldo = 100000000,"
        "  SummeBasisSoll = 150000000, SummeBasisHaben = 26544000 WHERE Konto_Nr = 1000;"
        "UPDATE KONTO SET SummeBasisMonat = 26544000, SummeBasisMonatPM = 26544000, SummeBasisSoll = 26544000 WHERE Konto_Nr = 1020;"
        "UPDATE KONTO SET SummeBasisMonat = 90000000, SummeBasisMonatPM = -90000000, SummeBasisHaben = 90000000 WHERE Konto_Nr = 2000;"
        "UPDATE KONTO SET SummeBasisMonat = 50000000, SummeBasisMonatPM = -50000000, SummeBasisHaben = 50000000 WHERE Konto_Nr = 2800;"
        "UPDATE KONTO SET SummeBasisMonat = 200000000, SummeBasisMonatPM = 200000000, SummeBasisHaben = 200000000 WHERE Konto_Nr = 3000;"
        "UPDATE KONTO SET SummeBasisMonat = 120000000, SummeBasisMonatPM = -120000000, SummeBasisSoll = 120000000 WHERE Konto_Nr = 4000;"
        "UPDATE KONTO SET SummeBasisMonat = 70000000, SummeBasisMonatPM = -70000000, SummeBasisSoll = 70000000 WHERE Konto_Nr = 6000;"));
    app.AktFilterTitle = QStringLiteral("March 2026");
    app.ReportSource = QStringLiteral("b");
    app.UseSumBMonat = true;
    app.AktBuchhaltung.A = 0;
    return path;
}
