#include "support/EntryBooks.h"

#include "platform/CachedAccounts.h"
#include "posting/BuchungsErfassung.h"

#include <algorithm>

namespace {

KontoPtr account(int nr, const char* name, const char* PS = "S")
{
    auto k = std::make_shared<TKonto>();
    k->Konto_Nr = nr;
    k->Konto_Name = QString::fromUtf8(name);
    k->PS = QLatin1String(PS);
    return k;
}

// What a sorted picker filled with the same accounts one by one shows.
std::vector<KontoPtr> pickerOrder(const std::vector<KontoPtr>& fill)
{
    std::vector<KontoPtr> v = fill;
    std::stable_sort(v.begin(), v.end(),
                     [](const KontoPtr& a, const KontoPtr& b) { return PickerTextLess(a->reference(), b->reference()); });
    return v;
}

// Numbers whose texts sort otherwise than their values, names that differ only
// in case, and the same reference in two lists (a general account and a partner).
std::vector<KontoPtr> trickyAccounts(bool withNegative)
{
    std::vector<KontoPtr> v = {account(1200, "Bank"),      account(9, "Nine"),        account(120, "bank"),
                               account(12, "Twelve"),      account(1000, "Kasse"),    account(13, "Thirteen"),
                               account(100, "BANK"),       account(10, "ten"),        account(1001, "Äpfel"),
                               account(1001, "apfel"),     account(1001, "Apfel"),    account(0, "Zero"),
                               account(2147483647, "Max"), account(10100, "Muster AG"), account(1020, ""),
                               account(10100, "Muster AG", "D"), account(101000, "Muster AG", "D"),
                               account(1010, "Muster AG", "K")};
    if (withNegative)
        for (const KontoPtr& k : {account(-5, "Minus"), account(-50, "Minus"), account(-5, "minus")})
            v.push_back(k);
    return v;
}

TEST(EntryAccountLists, SortedLikeTheReferenceTextsAndFoundByThem)
{
    for (bool withNegative : {false, true}) {
        SCOPED_TRACE(withNegative ? "with negative numbers" : "numbers of zero and above");
        const std::vector<KontoPtr> fill = trickyAccounts(withNegative);
        const CachedAccounts list(fill, true);
        const std::vector<KontoPtr> expected = pickerOrder(fill);
        ASSERT_EQ(list.count(), int(expected.size()));
        for (int i = 0; i < list.count(); ++i) {
            EXPECT_EQ(list.at(i), expected[size_t(i)]) << i << ": " << list.text(i).toStdString() << " where "
                                                       << expected[size_t(i)]->reference().toStdString() << " belongs";
            // The first row of a text, as a combo of its own items finds it.
            const auto first = std::find_if(expected.begin(), expected.end(),
                                            [&](const KontoPtr& k) { return k->reference() == list.text(i); });
            EXPECT_EQ(list.indexOf(list.text(i)), int(first - expected.begin())) << list.text(i).toStdString();
        }
        for (const char* absent : {"1001 APFEL", "01001 Apfel", "1001", "1001  Apfel", "Bank", "", "99 Nobody"})
            EXPECT_EQ(list.indexOf(QString::fromUtf8(absent)), -1) << absent;
    }
}

TEST(EntryAccountLists, UnsortedKeepsTheFillOrder)
{
    const std::vector<KontoPtr> fill = trickyAccounts(true);
    const CachedAccounts list(fill, false);
    ASSERT_EQ(list.count(), int(fill.size()));
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.at(i), fill[size_t(i)]);
    // Two accounts of one text: the first in the lists' order.
    EXPECT_EQ(list.indexOf(QStringLiteral("10100 Muster AG")), 13);
    EXPECT_EQ(list.indexOf(QStringLiteral("1001 apfel")), 9);
    EXPECT_EQ(list.indexOf(QStringLiteral("1001 APFEL")), -1);
}

class EntryAccountListsBooks : public EntryBooks {};

// Every entry window reads one list of the cache's accounts and copies none;
// a rebuild of the cache gives the windows refilled afterwards a new list and
// leaves the one still shown elsewhere as it was.
TEST_F(EntryAccountListsBooks, WindowsShareOneListUntilTheCacheChanges)
{
    auto easy = open(EntryVariant::Standard);
    auto advanced = open(EntryVariant::Advanced);
    const std::shared_ptr<const CachedAccounts> shown = easy->cbSoll.shared();
    ASSERT_TRUE(shown);
    EXPECT_EQ(easy->cbHaben.shared(), shown);
    EXPECT_EQ(advanced->cbSoll.shared(), shown);
    EXPECT_TRUE(easy->cbSoll.items().empty()) << "no item of its own per account";
    easy->Init();
    EXPECT_EQ(easy->cbSoll.shared(), shown) << "the cache did not change";

    const int before = easy->cbSoll.count();
    const int bank = easy->cbSoll.indexOf(QStringLiteral("1020 Bank"));
    ASSERT_GE(bank, 0);
    easy->selectSoll(bank);
    db().exec(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (10500, 'New customer', 'CHF')"));
    LoadInDebitorenList(App());

    advanced->RefillAccountLists();
    EXPECT_NE(advanced->cbSoll.shared(), shown);
    EXPECT_EQ(advanced->cbSoll.count(), before + 1);
    EXPECT_GE(advanced->cbHaben.indexOf(QStringLiteral("10500 New customer")), 0);
    // The window not refilled keeps its list and its choice, entries included.
    EXPECT_EQ(easy->cbSoll.count(), before);
    EXPECT_EQ(easy->cbSoll.text(), QStringLiteral("1020 Bank"));
    EXPECT_LT(easy->cbSoll.indexOf(QStringLiteral("10500 New customer")), 0);
    const int customer = easy->cbHaben.indexOf(QStringLiteral("10100 Customer CHF"));
    ASSERT_GE(customer, 0);
    EXPECT_EQ(easy->cbHaben.at(customer).object->PS, QStringLiteral("D"));
}

// The posting engine's pickers show the list the entry windows share, so that
// filling them costs nothing per account: an entry given by numbers or by text
// posts against its accounts and leaves the list shared; items added to it
// become its own in the same order, the choice staying on its account.
TEST_F(EntryAccountListsBooks, ThePostingEngineShowsTheWindowsListAndPostsFromIt)
{
    auto easy = open(EntryVariant::Standard);
    TBuchungsErfassung engine(App());
    engine.Init();
    ASSERT_TRUE(engine.cbSoll.Shared());
    EXPECT_EQ(engine.cbSoll.Shared(), easy->cbSoll.shared());
    EXPECT_EQ(engine.cbHaben.Shared(), easy->cbSoll.shared());
    ASSERT_EQ(engine.cbSoll.Count(), easy->cbSoll.count());
    for (int i = 0; i < engine.cbSoll.Count(); ++i)
        ASSERT_EQ(engine.cbSoll.TextAt(i), easy->cbSoll.at(i).text) << i;

    const struct {
        int soll;
        const char* sollText;
        int haben;
        const char* habenText;
    } entries[] = {
        {1020, "", 3200, ""},                      // by number
        {0, "1020 Bank", 0, "10100 Customer CHF"},  // by text
    };
    int n = 0;
    for (const auto& c : entries) {
        TBuchungsErfassung::Entry e;
        e.BelegDatum = QDate(2026, 5, 4);
        e.SollKonto_Nr = c.soll;
        e.Soll = QString::fromLatin1(c.sollText);
        e.HabenKonto_Nr = c.haben;
        e.Haben = QString::fromLatin1(c.habenText);
        e.Beleg_Nr = QStringLiteral("SH-%1").arg(++n);
        e.BasisBetrag = chf(10);
        const TBuchungsErfassung::PostResult r = engine.post(e);
        ASSERT_TRUE(r.posted) << r.message.toStdString();
        Query q(db(), QStringLiteral("SELECT SollKonto_Nr, HabenKonto_Nr FROM BUCHUNG WHERE Buchung_Nr = :n"));
        q.bind(QStringLiteral("n"), r.Buchung_Nr);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.toInt(QStringLiteral("SollKonto_Nr")), 1020);
        EXPECT_EQ(q.toInt(QStringLiteral("HabenKonto_Nr")), c.haben ? c.haben : 10100);
        EXPECT_TRUE(engine.cbSoll.Shared()) << "no item of its own per account";
    }

    const std::vector<QString> before = [&] {
        std::vector<QString> t;
        for (int i = 0; i < engine.cbSoll.Count(); ++i)
            t.push_back(engine.cbSoll.TextAt(i));
        return t;
    }();
    engine.cbSoll.setItemIndex(engine.cbSoll.IndexOf(QStringLiteral("1020 Bank")));
    engine.cbSoll.AddItem(QStringLiteral("0 First"), account(0, "First"));
    EXPECT_FALSE(engine.cbSoll.Shared());
    EXPECT_EQ(engine.cbSoll.text(), QStringLiteral("1020 Bank"));
    ASSERT_EQ(engine.cbSoll.Count(), int(before.size()) + 1);
    EXPECT_EQ(engine.cbSoll.TextAt(0), QStringLiteral("0 First"));
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(engine.cbSoll.TextAt(int(i) + 1), before[i]) << i;
}

// Adding items to a list that shows the cache's accounts makes them its own,
// in the same order, and the choice stays on its account.
TEST_F(EntryAccountListsBooks, AddingToTheSharedListKeepsOrderAndChoice)
{
    auto e = open(EntryVariant::Advanced);
    const int bank = e->cbSoll.indexOf(QStringLiteral("1020 Bank"));
    e->selectSoll(bank);
    std::vector<QString> texts;
    for (int i = 0; i < e->cbSoll.count(); ++i)
        texts.push_back(e->cbSoll.at(i).text);
    e->cbSoll.add(QStringLiteral("0 First"), account(0, "First"));
    EXPECT_FALSE(e->cbSoll.shared());
    ASSERT_EQ(e->cbSoll.count(), int(texts.size()) + 1);
    EXPECT_EQ(e->cbSoll.at(0).text, QStringLiteral("0 First"));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(e->cbSoll.at(int(i) + 1).text, texts[i]);
    EXPECT_EQ(e->cbSoll.text(), QStringLiteral("1020 Bank"));
    EXPECT_EQ(e->cbSoll.object()->Konto_Nr, 1020);
    EXPECT_TRUE(e->cbHaben.shared()) << "the other side still reads the shared list";
}
}  // namespace
