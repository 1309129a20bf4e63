#pragma once

#include "data/ContoCollection.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Some of the chart cache's account lists seen as one picker list: every account
// of the chosen lists once, in picker order (by reference text, "<number> <name>",
// accounts of the same text in list order) or in list order. The pickers of
// every window read it in place: its texts are made when a row is shown, its
// order when a row is first read, and
// one list serves every window for as long as the cache stays as it is, so
// opening a window copies no account. It holds its accounts, so a rebuild of
// the cache leaves a list already shown as it was.
class CachedAccounts {
public:
    // The lists to take, in the order the entry windows fill their pickers.
    enum List : unsigned {
        Aktiven = 1u << 0,
        Passiven = 1u << 1,
        Aufwand = 1u << 2,
        Ertrag = 1u << 3,
        Debitoren = 1u << 4,
        Kreditoren = 1u << 5,
        Eroeffnung = 1u << 6,
    };
    // The debit and credit accounts of the entry windows.
    static constexpr unsigned EntryLists = Aktiven | Passiven | Aufwand | Ertrag | Debitoren | Kreditoren | Eroeffnung;
    // The reconciliation accounts of the advanced window: no opening-balance accounts.
    static constexpr unsigned ReconciliationLists = Aktiven | Passiven | Aufwand | Ertrag | Debitoren | Kreditoren;

    // The shared list of these lists of the cache; made anew only when the cache
    // changed since the last one was made (or no picker holds it any more).
    static std::shared_ptr<const CachedAccounts> Of(const TContoCollection& cache, unsigned lists, bool sorted);

    // Made directly from accounts in fill order (tests, a list of someone else's).
    CachedAccounts(std::vector<KontoPtr> accounts, bool sorted);

    int count() const { return int(rows_.size()); }
    bool sorted() const { return sorted_; }
    // The account of a row (0 <= row < count()).
    const KontoPtr& at(int row) const { return rows()[std::size_t(row)]; }
    // Its reference text.
    QString text(int row) const { return rows()[std::size_t(row)]->reference(); }
    // The first row whose text is exactly `text` (case-sensitive), -1 when none.
    int indexOf(const QString& text) const;

    // Picker order of two accounts: the order of their reference texts as
    // PickerTextLess gives it, without making the texts.
    static bool ReferenceLess(const TKonto& a, const TKonto& b);

private:
    // The rows in their order. A sorted list is put in order when a row is
    // first read, not when it is made: a window that opens reads none.
    const std::vector<KontoPtr>& rows() const
    {
        if (!settled_)
            settle();
        return rows_;
    }
    void settle() const;
    void addKey(int nr);

    // An account's place: its number as a key that sorts like its text, and its row in fill order.
    struct Key {
        std::uint64_t key;
        std::uint32_t at;
    };
    // The accounts as gathered from the cache, with their keys.
    struct Unsorted {
        std::vector<KontoPtr> rows;
        std::vector<Key> keys;
        bool plain = true;  // no negative numbers: the keys alone order different numbers
    };
    explicit CachedAccounts(Unsorted rows);

    mutable std::vector<KontoPtr> rows_;
    mutable std::vector<Key> keys_;  // until settled
    bool sorted_;
    bool plain_ = true;
    mutable bool settled_ = false;
};
