#include "support/EntryBooks.h"

#include "posting/BuchungsErfassung.h"

namespace {

using PostingEngineLists = EntryBooks;

// Init fills its account lists in one go; they must come out as sorted insertion
// builds them, equal texts (here a customer named like a general account) in list order.
TEST_F(PostingEngineLists, InitSortsTheAccountsAsSortedInsertionDoes)
{
    db().exec(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Waehrung) VALUES (1020, 'Bank', 'CHF'),"
                             " (10500, 'customer chf', 'CHF')"));
    LoadInCS(App());
    TBuchungsErfassung engine(App());
    engine.Init();

    TBuchungsErfassung::TAccountCombo expected;
    const TContoCollection& cs = *App().cache();
    for (const KontoList* l : {&cs.Aktiven_KList, &cs.Passiven_KList, &cs.Aufwand_KList, &cs.Ertrag_KList,
                               &cs.Debitoren_KList, &cs.Kreditoren_KList, &cs.Eroeffnung_KList})
        TBuchungsErfassung::LoadCBBuchungsKontos(expected, *l);
    for (const TBuchungsErfassung::TAccountCombo* cb : {&engine.cbSoll, &engine.cbHaben}) {
        ASSERT_EQ(cb->Items.size(), expected.Items.size());
        for (size_t i = 0; i < expected.Items.size(); ++i) {
            EXPECT_EQ(cb->Items[i].Text, expected.Items[i].Text) << i;
            EXPECT_EQ(cb->Items[i].Data, expected.Items[i].Data) << i;
        }
    }
}

}  // namespace
