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
    if (sorted_)
        for (const KontoPtr& k : rows_)
            addKey(k->Konto_Nr);
    settled_ = !sorted_;
}

CachedAccounts::CachedAccounts(Unsorted rows) : rows_(std::move(rows.rows)), sorted_(true)
{
    keys_ = std::move(rows.keys);
    plain_ = rows.plain;
}

void CachedAccounts::addKey(int nr)
{
    plain_ = plain_ && nr >= 0;
    keys_.push_back({nr >= 0 ? textKey(nr) : 0, std::uint32_t(keys_.size())});
}

void CachedAccounts::settle() const
{
    settled_ = true;
    // The keys were taken while the accounts were gathered, so sorting compares
    // integers and reads an account only where two numbers' keys are equal:
    // then the names decide, and the fill order between equal texts.
    const auto tie = [this](const Key& a, const Key& b) {
        const TKonto& x = *rows_[a.at];
        const TKonto& y = *rows_[b.at];
        if (ReferenceLess(x, y))
            return true;
        if (ReferenceLess(y, x))
            return false;
        return a.at < b.at;
    };
    if (plain_)
        std::sort(keys_.begin(), keys_.end(), [&tie](const Key& a, const Key& b) {
            return a.key != b.key ? a.key < b.key : tie(a, b);
        });
    else
        std::sort(keys_.begin(), keys_.end(), tie);
    std::vector<KontoPtr> sortedRows;
    sortedRows.reserve(rows_.size());
    for (const Key& k : keys_)
        sortedRows.push_back(std::move(rows_[k.at]));
    rows_ = std::move(sortedRows);
    keys_ = {};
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
    const std::vector<KontoPtr>& rows = this->rows();
    if (!sorted_) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->Konto_Nr == nr && rows[i]->reference() == text)
                return int(i);
        return -1;
    }
    auto it = std::lower_bound(rows.begin(), rows.end(), text,
                               [](const KontoPtr& k, const QString& t) { return PickerTextLess(k->reference(), t); });
    for (; it != rows.end(); ++it) {
        const QString ref = (*it)->reference();
        if (PickerTextLess(text, ref))
            break;
        if (ref == text)
            return int(it - rows.begin());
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
    // One pass over the accounts: each is copied and, for a sorted list, its key taken.
    Unsorted rows;
    rows.rows.reserve(total);
    if (sorted)
        rows.keys.reserve(total);
    for (const auto& [flag, list] : listsOf(cache)) {
        if (!(lists & flag))
            continue;
        for (const KontoPtr& k : *list) {
            if (!k)
                continue;
            if (sorted) {
                const int nr = k->Konto_Nr;
                rows.plain = rows.plain && nr >= 0;
                rows.keys.push_back({nr >= 0 ? textKey(nr) : 0, std::uint32_t(rows.rows.size())});
            }
            rows.rows.push_back(k);
        }
    }
    std::shared_ptr<const CachedAccounts> made =
        sorted ? std::shared_ptr<const CachedAccounts>(new CachedAccounts(std::move(rows)))
               : std::make_shared<const CachedAccounts>(std::move(rows.rows), false);
    if (slot == shared.end())
        slot = shared.insert(shared.end(), Shared{lists, sorted, {}, {}});
    slot->stamp = stamp;
    slot->accounts = made;
    return made;
}
