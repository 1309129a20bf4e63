#include "platform/CachedAccounts.h"

#include "platform/SortedItems.h"

#include <algorithm>
#include <numeric>

namespace {
// A non-negative account number as a key that sorts like its decimal text: the
// digits scaled to ten places, then the number of digits ("12" before "120",
// both before "13"), as a blank after the number sorts before any digit.
std::uint64_t textKey(int nr)
{
    static constexpr std::uint64_t pow10[] = {1,         10,         100,         1000,         10000,       100000,
                                              1000000,   10000000,   100000000,   1000000000,   10000000000};
    int digits = 1;
    for (std::uint64_t v = std::uint64_t(nr); v >= 10; v /= 10)
        ++digits;
    return std::uint64_t(nr) * pow10[10 - digits] * 16 + std::uint64_t(digits);
}

bool numberTextLess(int a, int b)
{
    if (a >= 0 && b >= 0)
        return textKey(a) < textKey(b);
    return QString::number(a) < QString::number(b);
}

// The lists of a cache in fill order, with their flag.
std::array<std::pair<unsigned, const KontoList*>, 7> listsOf(const TContoCollection& cs)
{
    return {{{CachedAccounts::Aktiven, &cs.Aktiven_KList},
             {CachedAccounts::Passiven, &cs.Passiven_KList},
             {CachedAccounts::Aufwand, &cs.Aufwand_KList},
             {CachedAccounts::Ertrag, &cs.Ertrag_KList},
             {CachedAccounts::Debitoren, &cs.Debitoren_KList},
             {CachedAccounts::Kreditoren, &cs.Kreditoren_KList},
             {CachedAccounts::Eroeffnung, &cs.Eroeffnung_KList}}};
}

// What a shared list was made from: the cache's revision and its lists as they were.
struct Stamp {
    std::uint64_t revision = 0;
    std::array<std::size_t, 7> sizes{};
    std::array<const void*, 7> data{};
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const TContoCollection& cs)
{
    Stamp s;
    s.revision = cs.revision();
    const auto lists = listsOf(cs);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        s.sizes[i] = lists[i].second->size();
        s.data[i] = lists[i].second->data();
    }
    return s;
}

struct Shared {
    unsigned lists = 0;
    bool sorted = false;
    Stamp stamp;
    std::weak_ptr<const CachedAccounts> accounts;
};
}  // namespace

bool CachedAccounts::ReferenceLess(const TKonto& a, const TKonto& b)
{
    // The texts share the number and the blank after it, so the names decide.
    if (a.Konto_Nr == b.Konto_Nr)
        return PickerTextLess(a.Konto_Name, b.Konto_Name);
    // Digits, a minus sign and the blank fold to themselves: the first
    // difference lies in the numbers, or the shorter number ends first.
    return numberTextLess(a.Konto_Nr, b.Konto_Nr);
}

CachedAccounts::CachedAccounts(std::vector<KontoPtr> accounts, bool sorted) : rows_(std::move(accounts)), sorted_(sorted)
{
    std::erase(rows_, nullptr);
    if (!sorted_)
        return;
    // One key per account, so sorting compares integers; the names decide only
    // between accounts of one number.
    struct Row {
        std::uint64_t key;
        const TKonto* konto;
        std::uint32_t at;
    };
    std::vector<Row> order;
    order.reserve(rows_.size());
    bool plain = true;  // no negative numbers
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TKonto* k = rows_[i].get();
        plain = plain && k->Konto_Nr >= 0;
        order.push_back({k->Konto_Nr >= 0 ? textKey(k->Konto_Nr) : 0, k, std::uint32_t(i)});
    }
    std::stable_sort(order.begin(), order.end(), [plain](const Row& a, const Row& b) {
        if (plain && a.key != b.key)
            return a.key < b.key;
        return ReferenceLess(*a.konto, *b.konto);
    });
    std::vector<KontoPtr> sortedRows;
    sortedRows.reserve(rows_.size());
    for (const Row& r : order)
        sortedRows.push_back(std::move(rows_[r.at]));
    rows_ = std::move(sortedRows);
}

int CachedAccounts::indexOf(const QString& text) const
{
    // A reference starts with the account's number as QString::number writes it.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank <= 0)
        return -1;
    bool ok = false;
    const int nr = text.left(blank).toInt(&ok);
    if (!ok || QString::number(nr) != text.left(blank))
        return -1;
    if (!sorted_) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->Konto_Nr == nr && rows_[i]->reference() == text)
                return int(i);
        return -1;
    }
    auto it = std::lower_bound(rows_.begin(), rows_.end(), text,
                               [](const KontoPtr& k, const QString& t) { return PickerTextLess(k->reference(), t); });
    for (; it != rows_.end(); ++it) {
        const QString ref = (*it)->reference();
        if (PickerTextLess(text, ref))
            break;
        if (ref == text)
            return int(it - rows_.begin());
    }
    return -1;
}

std::shared_ptr<const CachedAccounts> CachedAccounts::Of(const TContoCollection& cache, unsigned lists, bool sorted)
{
    // Few kinds of list are asked for; each keeps the one made last while a picker holds it.
    static std::vector<Shared> shared;
    const Stamp stamp = stampOf(cache);
    auto slot = std::find_if(shared.begin(), shared.end(),
                             [&](const Shared& s) { return s.lists == lists && s.sorted == sorted; });
    if (slot != shared.end() && slot->stamp == stamp)
        if (auto accounts = slot->accounts.lock())
            return accounts;

    std::size_t total = 0;
    for (const auto& [flag, list] : listsOf(cache))
        if (lists & flag)
            total += list->size();
    std::vector<KontoPtr> accounts;
    accounts.reserve(total);
    for (const auto& [flag, list] : listsOf(cache))
        if (lists & flag)
            accounts.insert(accounts.end(), list->begin(), list->end());
    auto made = std::make_shared<const CachedAccounts>(std::move(accounts), sorted);
    if (slot == shared.end())
        slot = shared.insert(shared.end(), Shared{lists, sorted, {}, {}});
    slot->stamp = stamp;
    slot->accounts = made;
    return made;
}
