/*
 * Looks up cached accounts in the seven account lists through one hash per list, keyed by account
 * number and keeping all entries of a number in list order. slotOf ties each member list to its
 * hash. A hash is rebuilt on the next lookup after ListsChanged cleared its flag, or when the
 * list's size or buffer address changed, which catches growth without a call. A list that is not a
 * member of this object is searched linearly. Revisions come from one counter shared by all
 * collections, so no two collections hand out the same value.
 */
#include "data/ContoCollection.h"
#include "data/ChartCodes.h"

namespace {
KontoPtr firstIn(const std::vector<KontoPtr>* hits) { return hits && !hits->empty() ? hits->front() : nullptr; }
}  // namespace

std::uint64_t TContoCollection::nextRevision()
{
    // Shared by every collection, so a revision value is handed out only once.
    static std::uint64_t last = 0;
    return ++last;
}

void TContoCollection::ListsChanged() const
{
    // Only the flags are cleared; each map is rebuilt on its next lookup.
    for (ListIndex& i : index_)
        i.built = false;
    revision_ = nextRevision();
}

std::size_t TContoCollection::accountCount() const
{
    return Aktiven_KList.size() + Passiven_KList.size() + Aufwand_KList.size() + Ertrag_KList.size() +
           Debitoren_KList.size() + Kreditoren_KList.size() + Eroeffnung_KList.size();
}

int TContoCollection::slotOf(const KontoList& list) const
{
    // This order fixes each list's slot in index_, so it must stay the same as the order of the
    // seven ListIndex entries.
    const KontoList* lists[] = {&Aktiven_KList, &Passiven_KList,   &Aufwand_KList,   &Ertrag_KList,
                                &Debitoren_KList, &Kreditoren_KList, &Eroeffnung_KList};
    for (std::size_t slot = 0; slot < index_.size(); ++slot)
        if (lists[slot] == &list)
            return int(slot);
    return -1;
}

const std::vector<KontoPtr>* TContoCollection::entries(int slot, const KontoList& list, int Konto_Nr) const
{
    ListIndex& ix = index_[std::size_t(slot)];
    // The size and buffer checks catch a list that grew or reallocated without ListsChanged.
    // Elements replaced in place at the same size and buffer are noticed only through
    // ListsChanged.
    if (!ix.built || ix.size != list.size() || ix.data != static_cast<const void*>(list.data())) {
        ix.byNr.clear();
        ix.byNr.reserve(list.size());
        for (const auto& k : list)
            if (k)
                ix.byNr[k->Konto_Nr].push_back(k);
        ix.size = list.size();
        ix.data = list.data();
        ix.built = true;
    }
    auto it = ix.byNr.find(Konto_Nr);
    return it == ix.byNr.end() ? nullptr : &it->second;
}

KontoPtr TContoCollection::FindInList(const KontoList& list, int Konto_Nr) const
{
    // The first hit is the first in list order, because each vector in byNr is filled in list
    // order.
    if (const int slot = slotOf(list); slot >= 0)
        return firstIn(entries(slot, list, Konto_Nr));
    // A list of someone else's: nothing to hash it by.
    for (const auto& k : list)
        if (k->Konto_Nr == Konto_Nr)
            return k;
    return nullptr;
}

KontoPtr TContoCollection::FindKonto(int Konto_Nr) const
{
    // This order decides which list wins when a number appears in several: the four chart columns
    // first, then customers, suppliers and opening accounts.
    for (const KontoList* l : {&Aktiven_KList, &Passiven_KList, &Aufwand_KList, &Ertrag_KList, &Debitoren_KList,
                               &Kreditoren_KList, &Eroeffnung_KList})
        if (auto k = FindInList(*l, Konto_Nr))
            return k;
    return nullptr;
}

KontoPtr TContoCollection::FindInColumn(int Spalten_Nr, int Konto_Nr) const
{
    const KontoList* l = columnList(Spalten_Nr);
    return l ? FindInList(*l, Konto_Nr) : nullptr;
}

KontoPtr TContoCollection::FindDebitorKonto(int Konto_Nr) const { return FindInList(Debitoren_KList, Konto_Nr); }
KontoPtr TContoCollection::FindKreditorKonto(int Konto_Nr) const { return FindInList(Kreditoren_KList, Konto_Nr); }

// Only columns 1 to 4 have a list here; 5, 6 or any other number gives nullptr, so FindInColumn
// and ExistKonto find nothing for them.
const KontoList* TContoCollection::columnList(int Spalten_Nr) const
{
    switch (Spalten_Nr) {
    case Spalte::Aktiven: return &Aktiven_KList;
    case Spalte::Passiven: return &Passiven_KList;
    case Spalte::Aufwand: return &Aufwand_KList;
    case Spalte::Ertrag: return &Ertrag_KList;
    default: return nullptr;
    }
}

KontoList* TContoCollection::columnList(int Spalten_Nr)
{
    // The non-const overload reuses the const one; the cast only removes the const that was added
    // to call it.
    return const_cast<KontoList*>(static_cast<const TContoCollection*>(this)->columnList(Spalten_Nr));
}

bool TContoCollection::ExistKonto(int Spalten_Nr, int Konto_Nr) const
{
    const KontoList* l = columnList(Spalten_Nr);
    return l && FindInList(*l, Konto_Nr) != nullptr;
}

bool TContoCollection::ExistKontoInKP(int Konto_Nr) const
{
    // Covers the four chart columns only, not the customer, supplier or opening lists.
    for (int c = 1; c <= 4; ++c)
        if (ExistKonto(c, Konto_Nr))
            return true;
    return false;
}

KontoPtr TContoCollection::FindByReference(const QString& reference) const
{
    // A reference starts with the account's number, so only the entries of that
    // number can carry it.
    const qsizetype blank = reference.indexOf(QLatin1Char(' '));
    bool ok = false;
    const int nr = reference.left(blank).toInt(&ok);
    if (blank <= 0 || !ok)
        return nullptr;
    for (const KontoList* l : {&Aktiven_KList, &Passiven_KList, &Aufwand_KList, &Ertrag_KList, &Debitoren_KList,
                               &Kreditoren_KList, &Eroeffnung_KList})
        if (const auto* hits = entries(slotOf(*l), *l, nr))
            for (const auto& k : *hits)
                if (k->reference() == reference)
                    return k;
    return nullptr;
}
