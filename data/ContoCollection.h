#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One cached account, customer or supplier. Entries are shared: windows keep them
// as the objects of their account pickers, so an entry outlives a rebuild of its
// list and still reads its old values.
class TKonto {
public:
    int Konto_Nr = 0;
    QString Konto_Name;
    QString FremdWaehrung;
    double SkontoSatz = 0.0;
    double AusbuchenProzent = 0.0;
    int SkontoTage = 0;
    int MahnTage = 0;
    int Count_SP = 0;
    int Count_Mahnen = 0;
    int StructAB_Nr = 0;
    QString StructAB_Name;
    int StructA_Nr = 0;
    QString StructA_Name;
    int Spalten_Nr = 0;
    QString MwSt_Konto;
    QString Kurs_Konto;
    QString PS;  // "S" general account, "D" customer, "K" supplier
    int SammelKonto_Nr = 0;
    QString SammelKonto_Name;
    Money Saldo;
    Money FWSaldo;
    Money SaldoPM;
    bool SaldoChanged = false;
    int Kategorie = 0;
    QString Kennzahl;
    QString MwSt_Code;  // "e" for none
    int KostenVerteilungs_Nr = 0;
    int EKostenStelle = 0;
    int TransitKonto = 0;
    int MahnStop = 0;
    QDate MahnStopBis;

    // "<number> <name>", the text by which windows and batch rows refer to the account.
    QString reference() const { return QString::number(Konto_Nr) + QLatin1Char(' ') + Konto_Name; }
};

class TKostenKonto {
public:
    int KostenKonto_Nr = 0;
    QString KostenKonto_Name;
};

using KontoPtr = std::shared_ptr<TKonto>;
using KontoList = std::vector<KontoPtr>;
using KostenKontoPtr = std::shared_ptr<TKostenKonto>;
using KostenKontoList = std::vector<KostenKontoPtr>;

// The in-memory chart of the open books. Finders return the first match in list
// order, the entry itself. They go through a hash per list, built when first
// needed after a list changed, so a lookup costs the same with 100,000 partners
// as with none.
class TContoCollection {
public:
    KontoList Aktiven_KList;
    KontoList Passiven_KList;
    KontoList Aufwand_KList;
    KontoList Ertrag_KList;
    KontoList Debitoren_KList;
    KontoList Kreditoren_KList;
    KontoList Eroeffnung_KList;
    bool EroeffnungBuilt = false;  // the opening list exists only after LoadInEroeffnungList
    KostenKontoList KostenStellen_KList;
    KostenKontoList KostenTraeger_KList;

    KontoPtr FindKonto(int Konto_Nr) const;
    // The account of chart column 1 to 4 with that number, or nullptr.
    KontoPtr FindInColumn(int Spalten_Nr, int Konto_Nr) const;
    KontoPtr FindDebitorKonto(int Konto_Nr) const;
    KontoPtr FindKreditorKonto(int Konto_Nr) const;
    // Spalten_Nr 1 to 4 only.
    bool ExistKonto(int Spalten_Nr, int Konto_Nr) const;
    bool ExistKontoInKP(int Konto_Nr) const;

    // The list of chart column 1 to 4, or nullptr.
    KontoList* columnList(int Spalten_Nr);
    const KontoList* columnList(int Spalten_Nr) const;
    // The account whose reference text ("<number> <name>") is `reference`, in the
    // order the entry windows fill their pickers.
    KontoPtr FindByReference(const QString& reference) const;
    // The first entry of `list` (one of the seven account lists) with that number.
    KontoPtr FindInList(const KontoList& list, int Konto_Nr) const;

    // A builder that replaced or refilled a list calls this, so the finders
    // build their hash again. (A list that merely grew is noticed by itself.)
    void ListsChanged() const;
    // Changes whenever a builder changed a list, unique across caches: a picker
    // filled from the lists needs filling again only when it differs (or when
    // the lists' sizes differ).
    std::uint64_t revision() const { return revision_; }
    std::size_t accountCount() const;

private:
    struct ListIndex {
        std::size_t size = 0;
        const void* data = nullptr;
        bool built = false;
        std::unordered_map<int, std::vector<KontoPtr>> byNr;  // entries of one number in list order
    };
    int slotOf(const KontoList& list) const;  // -1 for a list not of this cache
    const std::vector<KontoPtr>* entries(int slot, const KontoList& list, int Konto_Nr) const;

    mutable std::array<ListIndex, 7> index_;
    mutable std::uint64_t revision_ = nextRevision();
    static std::uint64_t nextRevision();
};
