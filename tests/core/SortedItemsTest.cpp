/*
 * Checks SortedItems<PickItem<int>>, which keeps added items in PickerTextLess order with equal
 * texts in the order they were added. Its items() and indexOf() take a tracked index by reference,
 * and that index must still point at the same item after later adds. A list built with false keeps
 * the plain add order.
 */
#include "platform/SortedItems.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

namespace {
// Renders each item as "text#object" so that equal texts can still be told apart by their object;
// tracked is passed through because items() takes the index by reference.
QStringList texts(const SortedItems<PickItem<int>>& list, int& tracked)
{
    QStringList t;
    for (const auto& i : list.items(tracked))
        t << i.text + QLatin1Char('#') + QString::number(i.object);
    return t;
}
}  // namespace

TEST(SortedItems, FillsInPickerOrderWithTiesInTheOrderAdded)
{
    // Against the obvious insertion into a sorted list, over a random fill in
    // batches (a picker read between batches).
    std::mt19937 rng(7);
    const QStringList words = {"1000 Cash", "1000 cash", "1020 Bank", "abc", "ABC", "Abc", "b", "B", "1000 Cash", "z"};
    SortedItems<PickItem<int>> list;
    std::vector<std::pair<QString, int>> expected;
    int none = -1;
    for (int n = 0; n < 400; ++n) {
        const QString w = words[int(rng() % words.size())];
        list.add({w, n});
        auto pos = expected.begin();
        // Reference insertion skips every entry that is not greater than w, so w lands after all
        // equal texts, which is the tie rule under test.
        while (pos != expected.end() && !PickerTextLess(w, pos->first))
            ++pos;
        expected.insert(pos, {w, n});
        // Reads the list at n = 0, 37, 74 and so on, and after the last add, so the adds come in
        // batches between reads.
        if (n % 37 == 0 || n == 399) {
            QStringList want;
            for (const auto& [t, o] : expected)
                want << t + QLatin1Char('#') + QString::number(o);
            ASSERT_EQ(texts(list, none), want) << n;
        }
    }
    // The first exact match, case-sensitive.
    int idx = list.indexOf(QStringLiteral("Abc"), none);
    ASSERT_GE(idx, 0);
    EXPECT_EQ(list.items(none)[size_t(idx)].text, QStringLiteral("Abc"));
    // Either idx is the first position or the item before it differs, so indexOf returns the first
    // of several equal texts.
    EXPECT_TRUE(idx == 0 || list.items(none)[size_t(idx - 1)].text != QStringLiteral("Abc"));
    EXPECT_EQ(list.indexOf(QStringLiteral("aBc"), none), -1);
}

TEST(SortedItems, SelectionFollowsItsItemAndUnsortedKeepsTheOrderAdded)
{
    SortedItems<PickItem<int>> list;
    int sel = -1;
    for (const char* t : {"m", "k", "k", "x"})
        list.add({QString::fromLatin1(t), int(list.count())});
    // Sorted as k(1), k(2), m(0), x(3); the first "k" is at 0, so sel becomes 1.
    sel = list.indexOf(QStringLiteral("k"), sel) + 1;  // the second "k", object 2
    ASSERT_EQ(list.items(sel)[size_t(sel)].object, 2);
    // Adds objects 4 to 7. "a" and "b" sort ahead of the selection, so items() must move sel from
    // 1 to 3, and the new "k" (5) follows the older ones.
    for (const char* t : {"a", "k", "b", "l"})
        list.add({QString::fromLatin1(t), int(list.count())});
    const auto& items = list.items(sel);
    EXPECT_EQ(items[size_t(sel)].object, 2);
    EXPECT_EQ(items[size_t(sel)].text, QStringLiteral("k"));
    EXPECT_EQ(items[size_t(sel) + 1].object, 5);  // the later "k" after it

    SortedItems<PickItem<int>> plain(false);
    int none = -1;
    for (const char* t : {"z", "a", "0"})
        plain.add({QString::fromLatin1(t), 0});
    // Unsorted, "z" stays first and "0" stays at its add position 2.
    EXPECT_EQ(plain.items(none)[0].text, QStringLiteral("z"));
    EXPECT_EQ(plain.indexOf(QStringLiteral("0"), none), 2);
}
