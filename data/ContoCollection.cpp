#include "data/ContoCollection.h"
#include "data/ChartCodes.h"

namespace {
KontoPtr findIn(const KontoList& list, int nr)
{
    for (const auto& k : list)
        if (k->Konto_Nr == nr)
            return k;
    return nullptr;
}
}  // namespace

KontoPtr TContoCollection::FindKonto(int Konto_Nr) const
{
    for (const KontoList* l : {&Aktiven_KList, &Passiven_KList, &Aufwand_KList, &Ertrag_KList, &Debitoren_KList,
                               &Kreditoren_KList, &Eroeffnung_KList})
        if (auto k = findIn(*l, Konto_Nr))
            return k;
    return nullptr;
}

KontoPtr TContoCollection::FindInColumn(int Spalten_Nr, int Konto_Nr) const
{
    const KontoList* l = columnList(Spalten_Nr);
    return l ? findIn(*l, Konto_Nr) : nullptr;
}

KontoPtr TContoCollection::FindDebitorKonto(int Konto_Nr) const { return findIn(Debitoren_KList, Konto_Nr); }
KontoPtr TContoCollection::FindKreditorKonto(int Konto_Nr) const { return findIn(Kreditoren_KList, Konto_Nr); }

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
    return const_cast<KontoList*>(static_cast<const TContoCollection*>(this)->columnList(Spalten_Nr));
}

bool TContoCollection::ExistKonto(int Spalten_Nr, int Konto_Nr) const
{
    const KontoList* l = columnList(Spalten_Nr);
    return l && findIn(*l, Konto_Nr) != nullptr;
}

bool TContoCollection::ExistKontoInKP(int Konto_Nr) const
{
    for (int c = 1; c <= 4; ++c)
        if (ExistKonto(c, Konto_Nr))
            return true;
    return false;
}

KontoPtr TContoCollection::FindByReference(const QString& reference) const
{
    for (const KontoList* l : {&Aktiven_KList, &Passiven_KList, &Aufwand_KList, &Ertrag_KList, &Debitoren_KList,
                               &Kreditoren_KList, &Eroeffnung_KList})
        for (const auto& k : *l)
            if (k->reference() == reference)
                return k;
    return nullptr;
}
