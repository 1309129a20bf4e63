// A month of a small Swiss company's books, entered and evaluated as a bookkeeper
// does it, and checked against figures worked out by hand.
#include "core/LedgerChecks.h"
#include "core/OpenItemBooks.h"
#include "support/EntryBooks.h"

#include "evaluations/PeriodQuery.h"
#include "ledger/Balances.h"
#include "partners/PartnerEntryForm.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"

#include <map>

namespace {
Money m(const char* text) { return *Money::parse(QString::fromUtf8(text)); }
Connection& db() { return App().UniDBConnection1; }
Money money(const QString& sql) { return Money::fromRaw(db().scalar(sql).toVariant().toLongLong()); }
int count(const QString& sql) { return db().scalar(sql).toVariant().toInt(); }

class BookkeepingMonth : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.createBooks(QStringLiteral("Month"));
        App().StartDir = TestEnv::shareDir();
        // One EUR is worth 0.95 CHF when the supplier's invoice is entered.
        db().exec(QStringLiteral("INSERT INTO WECHSELKURS (AusgangsWaehrung, ZielWaehrung, AktuellerWechselkurs) "
                                 "VALUES ('EUR', 'CHF', 0.95)"));
        customer = newPartner(PartnerSide::Customer, "Muster AG", "10", "2");
        supplier = newPartner(PartnerSide::Supplier, "Euro Lieferant GmbH", "0", "0");
        // The partner window keeps every partner in the base currency; this supplier invoices in EUR.
        db().exec(QStringLiteral("UPDATE KREDITOREN SET Waehrung = 'EUR', FremdWaehrung = 'EUR' WHERE Kreditor_Nr = :N"),
                  {{QStringLiteral("N"), supplier}});
        LoadInCS(App());
        LoadInEroeffnungList(App());
    }

    static int newPartner(PartnerSide side, const char* firm, const char* days, const char* percent)
    {
        PartnerEntryForm f(App(), side);
        f.FormShow();
        f.eFirma = QString::fromUtf8(firm);
        f.eName = QStringLiteral("Meier");
        f.eStrasse = QStringLiteral("Hauptstrasse 1");
        f.ePLZ = QStringLiteral("8000");
        f.eOrt = QStringLiteral("Zürich");
        f.cbLand = QStringLiteral("CH Switzerland ");
        f.eEMail = QStringLiteral("info@example.ch");
        f.eSkontoTage = QString::fromUtf8(days);
        f.eSkontoSatz = QString::fromUtf8(percent);
        f.cbSammelKonto = 0;
        const auto r = f.bSaveClick();
        EXPECT_TRUE(r.saved) << firm;
        return r.number;
    }

    // One entry as the standard entry window stores it into the batch.
    struct Line {
        QDate date;
        int soll;
        int haben;
        const char* amount;
        const char* beleg;
        const char* vat = nullptr;      // nullptr: keep the code the account proposes
        const char* foreign = nullptr;  // amount in the partner's currency
        const char* opBeleg = nullptr;  // the invoice a payment settles
        const char* sollPS = "S";
        const char* habenPS = "S";
    };
    static void enter(const Line& l)
    {
        BatchEntry e(App(), EntryVariant::Standard);
        e.Init();
        e.FormShow();
        e.cxDateEdit1.date = l.date;
        e.selectSoll(AccountItem(e.cbSoll, l.soll, l.sollPS));
        e.selectHaben(AccountItem(e.cbHaben, l.haben, l.habenPS));
        e.eBeleg_Nr.text = QString::fromUtf8(l.beleg);
        EXPECT_EQ(e.eOPBeleg_Nr.enabled, l.opBeleg != nullptr) << l.beleg;
        if (l.opBeleg)
            e.eOPBeleg_Nr.text = QString::fromUtf8(l.opBeleg);
        if (l.vat)
            e.selectMwStText(QString::fromUtf8(l.vat));
        if (l.foreign) {
            e.setForeignAmount(m(l.foreign));
            e.eFWBetragExit();
            EXPECT_EQ(e.eBasisBetrag.value, m(l.amount)) << l.beleg;
        } else {
            e.setAmount(m(l.amount));
        }
        e.setStammText(QString::fromUtf8(l.beleg));
        const SaveResult r = e.OKBtnClick();
        EXPECT_EQ(r.status, SaveResult::Stored) << l.beleg << " " << r.message.toStdString() << " "
                                                << r.missing.join(QLatin1Char(',')).toStdString();
    }
    static BatchPosting::Result postBatch()
    {
        TBuchungsErfassung engine(App());
        return BatchPosting(App(), engine).bBookingOutClick({});
    }
    // Runs one period evaluation as its dialog's OK does; returns the range it covered.
    static std::optional<PeriodRange> evaluate(PeriodKind kind, const PeriodChoice& choice)
    {
        PeriodQuery q(App(), kind);
        q.FormShow();
        EXPECT_TRUE(q.bOKClick(choice)) << int(kind);
        return q.range;
    }
    static Money saldo(int konto)
    {
        return money(QStringLiteral("SELECT Saldo FROM KONTO WHERE Konto_Nr = %1").arg(konto));
    }

    TestEnv env;
    int customer = 0, supplier = 0;
};
}  // namespace

TEST_F(BookkeepingMonth, AMonthBalancesInEveryReportAndLeavesNoOpenItems)
{
    const QDate opening(2026, 1, 1), invoice(2026, 12, 2), sale(2026, 12, 8), paid(2026, 12, 15);
    // Opening balances: bank 48,000 + cash 2,000 = share capital 50,000.
    enter({opening, 1020, 9000, "48000.00", "EB-1"});
    enter({opening, 1000, 9000, "2000.00", "EB-2"});
    enter({opening, 9000, 2800, "50000.00", "EB-3"});
    // Services invoiced 1,081.00 incl. 8.1 % VAT: 1,081 × 8.1 / 108.1 = 81.00 VAT, 1,000.00 net.
    enter({sale, customer, 3400, "1081.00", "R-1", "UN81", nullptr, nullptr, "D"});
    // Goods from the EUR supplier: 1,081.00 EUR × 0.95 = 1,026.95 CHF, input tax
    // 1,026.95 × 8.1 / 108.1 = 76.95, net 950.00.
    enter({invoice, 4200, supplier, "1026.95", "E-1", "VM81", "1081.00", nullptr, "S", "K"});
    // Paid within ten days less 2 %: 1,081.00 − 21.62 = 1,059.38; the discount's
    // VAT share 21.62 × 8.1 / 108.1 = 1.62, its net 20.00.
    enter({paid, 1020, customer, "1059.38", "Z-1", nullptr, nullptr, "R-1", "S", "D"});
    enter({paid, 6940, 1020, "15.00", "B-1"});
    // A cash sale of 540.50 incl. VAT: 540.50 × 8.1 / 108.1 = 40.50 VAT, 500.00 net.
    enter({paid, 1000, 3200, "540.50", "K-1", "UN81"});
    const BatchPosting::Result batch = postBatch();
    EXPECT_EQ(batch.posted, 8);
    EXPECT_TRUE(batch.refused.empty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM DEBITOREN_OP")), 0) << "the customer is settled";
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 1);

    // The supplier is paid from the CHF bank when one EUR costs 0.97 CHF:
    // 1,081.00 × 0.97 = 1,048.57 leave the bank, 1,048.57 − 1,026.95 = 21.62 exchange loss.
    db().exec(QStringLiteral("UPDATE WECHSELKURS SET AktuellerWechselkurs = 0.97"));
    FakeGrid grid;
    const int op = count(QStringLiteral("SELECT OP_Nr FROM KREDITOREN_OP"));
    grid.items[supplier] = {op};
    OpenItemDesk desk(App(), PartnerSide::Supplier, &grid);
    desk.FormShow();
    grid.click(desk, op);
    std::optional<BankEntry> bank;
    for (const BankEntry& b : LoadBankAccounts(db()))
        if (b.Konto_Nr == 1020)
            bank = b;
    ASSERT_TRUE(desk.bZahlenClick(bank));
    desk.bResetClick();
    grid.click(desk, op);
    ASSERT_TRUE(desk.bBuchenClick(QDate(2026, 12, 16), QStringLiteral("Z-2")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KREDITOREN_OP")), 0) << "the supplier is settled";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KOP_Positionen")), 0);

    // Every booking balances, in base currency, per Buchung_Nr.
    EXPECT_TRUE(LedgerBalances(db()));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM (SELECT Buchung_Nr FROM KONTOPOSITION WHERE Konto_Nr < 9000 "
                                   "AND Konto_Nr NOT IN (SELECT Debitor_Nr FROM DEBITOREN UNION SELECT Kreditor_Nr FROM KREDITOREN) "
                                   "GROUP BY Buchung_Nr HAVING sum(SollBasis) <> sum(HabenBasis) AND "
                                   "Buchung_Nr NOT IN (SELECT Buchung_Nr FROM KONTOPOSITION WHERE Konto_Nr >= 9000 AND Konto_Nr < 10000))")),
              0);

    // The balances the program left are the sums of the ledger rows; recomputing changes nothing.
    const QString drift = QStringLiteral(
        "SELECT count(*) FROM KONTO k WHERE k.Konto_Nr <> 0 AND k.Saldo <> "
        "(SELECT coalesce(sum(p.SHBasis), 0) FROM KONTOPOSITION p WHERE p.Konto_Nr = k.Konto_Nr)");
    EXPECT_EQ(count(drift), 0);
    UpdateSaldos(db());
    EXPECT_EQ(count(drift), 0);

    // Bank: 48,000 + 1,059.38 − 15.00 − 1,048.57 = 47,995.81; cash 2,000 + 540.50.
    // VAT owed: 81.00 − 1.62 + 40.50 = 119.88. Discount granted: 21.62 − 1.62 = 20.00.
    const std::map<int, const char*> expected{
        {1000, "2540.50"}, {1020, "47995.81"}, {1100, "0.00"},  {1170, "76.95"}, {2000, "0.00"},
        {2200, "119.88"},  {2800, "50000.00"}, {3200, "500.00"}, {3400, "1000.00"}, {3800, "-20.00"},
        {4200, "950.00"},  {6940, "15.00"},    {6942, "21.62"}, {9000, "0.00"},
    };
    for (const auto& [konto, s] : expected)
        EXPECT_EQ(saldo(konto), m(s)) << konto;
    EXPECT_EQ(saldo(customer), Money());
    EXPECT_EQ(saldo(supplier), Money());
    EXPECT_EQ(money(QStringLiteral("SELECT FW_Saldo FROM KONTO WHERE Konto_Nr = %1").arg(supplier)), Money());

    const PeriodChoice whole{PeriodMode::WholeSpan, 1, 1, QString()};
    // Trial balance: the debit and credit sums of all accounts are equal.
    evaluate(PeriodKind::BalanceList, whole);
    const AccountTotals t = ReadAccountTotals(db(), true);
    EXPECT_EQ(t.debit, t.credit);
    EXPECT_GT(t.debit, m("50000.00"));
    // And the balances: assets 50,613.26 + expenses 986.62 = liabilities 50,119.88 + revenue 1,480.00.
    const AccountTotals s = ReadAccountTotals(db(), false);
    EXPECT_EQ(s.assets + s.expenses, s.liabilities + s.revenue);
    EXPECT_EQ(s.assets + s.expenses, m("51599.88"));

    // Balance sheet: assets 50,613.26 = liabilities and equity 50,119.88 + result 493.38.
    const auto sheet = evaluate(PeriodKind::BalanceSheet, whole);
    const AccountTotals b = ReadAccountTotals(db(), true);
    EXPECT_EQ(b.assets, m("50613.26"));
    EXPECT_EQ(b.liabilities, m("50119.88"));
    EXPECT_EQ(b.assets, b.liabilities + ProfitOfRange(db(), sheet));

    // Profit: revenue 1,000 + 500 − 20 = 1,480.00; expenses 950 + 15 + 21.62 = 986.62; result 493.38.
    const auto profit = evaluate(PeriodKind::Profit, whole);
    const AccountTotals p = ReadAccountTotals(db(), true);
    EXPECT_EQ(p.revenue, m("1480.00"));
    EXPECT_EQ(p.expenses, m("986.62"));
    EXPECT_EQ(ProfitOfRange(db(), profit), m("493.38"));

    // VAT for December: output VAT 81.00 − 1.62 + 40.50 = 119.88 owed, input tax 76.95 claimed.
    evaluate(PeriodKind::Vat, {PeriodMode::Months, 12, 1, QStringLiteral("2026")});
    EXPECT_EQ(money(QStringLiteral("SELECT sum(SALDO) FROM VATCALC WHERE KONTONR = 2200")), m("119.88"));
    EXPECT_EQ(money(QStringLiteral("SELECT sum(SALDO) FROM VATCALC WHERE KONTONR = 1170")), m("-76.95"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM VATCALC WHERE KONTONR = 2200")), 3);
}
