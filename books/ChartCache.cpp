#include "books/ChartCache.h"
#include "data/ChartCodes.h"
#include "data/DbMessage.h"

#include "platform/AppContext.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "ledger/SignRule.h"
#include "platform/Ui.h"

#include <unordered_map>

namespace {
// The places of the columns a cache entry reads, found by name once per
// statement: over 100,000 partners a lookup by name for every value costs more
// than reading the rows.
int place(const Query& q, const char* name)
{
    const int i = q.columnIndex(QString::fromLatin1(name));
    if (i < 0)
        throw DbError(QStringLiteral("column %1 not selected").arg(QString::fromLatin1(name)), 0, q.sql());
    return i;
}

struct GeneralColumns {
    explicit GeneralColumns(const Query& q)
        : Konto_Nr(place(q, "Konto_Nr")), Name(place(q, "Name")), FremdWaehrung(place(q, "FremdWaehrung")),
          StructAB_Nr(place(q, "StructAB_Nr")), StructAB_Name(place(q, "StructAB_Name")), StructA_Nr(place(q, "StructA_Nr")),
          Spalten_Nr(place(q, "Spalten_Nr")), MwSt_Konto(place(q, "MwSt_Konto")), Kurs_Konto(place(q, "Kurs_Konto")),
          Saldo(place(q, "Saldo")), FW_Saldo(place(q, "FW_Saldo")), Kategorie(place(q, "Kategorie")), Kennzahl(place(q, "Kennzahl")),
          MwSt_Satz(place(q, "MwSt_Satz")), KostenVerteilungs_Nr(place(q, "KostenVerteilungs_Nr")),
          EKostenStelle(place(q, "EKostenStelle"))
    {
    }
    int Konto_Nr, Name, FremdWaehrung, StructAB_Nr, StructAB_Name, StructA_Nr, Spalten_Nr, MwSt_Konto, Kurs_Konto, Saldo,
        FW_Saldo, Kategorie, Kennzahl, MwSt_Satz, KostenVerteilungs_Nr, EKostenStelle;
};

// "e", empty, a single blank and NULL all mean "no VAT code".
QString vatCodeOrNone(const Query& q, int column)
{
    const QString v = q.text(column);
    return IsNoValue(v) ? QStringLiteral("e") : v;
}

KontoPtr generalAccount(const Query& q, const GeneralColumns& c, bool withKostenVerteilung)
{
    auto k = std::make_shared<TKonto>();
    k->Konto_Nr = q.toInt(c.Konto_Nr);
    k->Konto_Name = q.text(c.Name);
    k->FremdWaehrung = q.text(c.FremdWaehrung);
    k->StructAB_Nr = q.toInt(c.StructAB_Nr);
    k->StructAB_Name = q.text(c.StructAB_Name);
    k->StructA_Nr = q.toInt(c.StructA_Nr);
    k->Spalten_Nr = q.toInt(c.Spalten_Nr);
    k->MwSt_Konto = q.text(c.MwSt_Konto);
    k->Kurs_Konto = q.text(c.Kurs_Konto);
    k->PS = QStringLiteral("S");
    k->Saldo = q.money(c.Saldo);
    k->FWSaldo = q.money(c.FW_Saldo);
    k->Kategorie = q.toInt(c.Kategorie);
    k->Kennzahl = q.text(c.Kennzahl);
    k->MwSt_Code = vatCodeOrNone(q, c.MwSt_Satz);
    if (withKostenVerteilung)
        k->KostenVerteilungs_Nr = q.toInt(c.KostenVerteilungs_Nr);
    k->EKostenStelle = q.toInt(c.EKostenStelle);
    return k;
}

enum class Partner { Customer, Supplier };

// The names of the partners' own accounts (columns 6 and above) by number, read
// in one pass over the chart rather than looked up partner by partner; of two
// rows with one number the earlier one counts.
using AccountNames = std::unordered_map<int, QString>;
AccountNames partnerAccountNames(AppContext& app)
{
    AccountNames names;
    Query q(app.UniDBConnection1, QStringLiteral("SELECT Konto_Nr, Name FROM KONTO WHERE Spalten_Nr >= 6 ORDER BY rowid"));
    while (q.next())
        names.try_emplace(q.toInt(0), q.text(1));
    return names;
}

// The columns fillPartners selects, in its order.
namespace PartnerColumn {
enum { Nr, Name, Waehrung, SkontoSatz, SkontoTage, MahnenNach, Count_SP, Count_Mahnen, SammelKonto_Nr, SammelKonto,
       A_Prozent, MahnStop, MahnStopBis };
}

// withDunning: the full build also takes the write-off percentage and the dunning stop.
KontoPtr partnerAccount(const Query& q, Partner who, bool withDunning, const AccountNames& names)
{
    using namespace PartnerColumn;
    const bool customer = (who == Partner::Customer);
    auto k = std::make_shared<TKonto>();
    k->Konto_Nr = q.toInt(Nr);
    // The partner's account name ("Alpha GmbH Keller Anna"), so that pickers and
    // lists show a company by its company; the last name when the account row is missing.
    const auto name = names.find(k->Konto_Nr);
    const QString accountName = name == names.end() ? QString() : name->second.trimmed();
    k->Konto_Name = accountName.isEmpty() ? q.text(Name) : accountName;
    k->FremdWaehrung = q.text(Waehrung);
    k->SkontoSatz = q.real(SkontoSatz);
    k->SkontoTage = q.toInt(SkontoTage);
    k->MahnTage = q.toInt(MahnenNach);
    k->Count_SP = q.toInt(Count_SP);
    k->Count_Mahnen = q.toInt(Count_Mahnen);
    k->Spalten_Nr = customer ? Spalte::Aktiven : Spalte::Passiven;
    k->PS = customer ? QStringLiteral("D") : QStringLiteral("K");
    if (!q.isNull(SammelKonto_Nr)) {
        k->SammelKonto_Nr = q.toInt(SammelKonto_Nr);
        k->SammelKonto_Name = q.text(SammelKonto);
    }
    k->MwSt_Code = QStringLiteral("e");
    if (customer && withDunning) {
        k->AusbuchenProzent = q.real(A_Prozent);  // 0 when null
        k->MahnStop = q.toInt(MahnStop);
        if (!q.isNull(MahnStopBis))
            k->MahnStopBis = q.date(MahnStopBis);
    }
    return k;
}

// The partner tables are read by number, independent of what any window left on
// the shared partner tables. Only the columns the cache holds are read: the
// status pictures and the addresses stay on disk.
void fillPartners(AppContext& app, KontoList& list, Partner who, bool withDunning, const AccountNames& names)
{
    const bool customer = who == Partner::Customer;
    const QString key = customer ? QStringLiteral("Debitor_Nr") : QStringLiteral("Kreditor_Nr");
    Query q(app.UniDBConnection1,
            QStringLiteral("SELECT p.%1, p.Name, p.Waehrung, p.SKONTOSATZ, p.SKONTOTAGE, p.MahnenNach, p.Count_SP, p.Count_Mahnen,"
                           " p.SammelKonto_Nr, p.SammelKonto%2 FROM %3 p ORDER BY p.%1")
                .arg(key, customer ? QStringLiteral(", p.A_Prozent, p.MahnStop, p.MahnStopBis") : QString(),
                     customer ? QStringLiteral("DEBITOREN") : QStringLiteral("KREDITOREN")));
    while (q.next())
        list.push_back(partnerAccount(q, who, withDunning, names));
}

void fillCosts(Query q, KostenKontoList& list)
{
    const int nr = place(q, "KS_Nr"), name = place(q, "KS_Name");
    while (q.next()) {
        auto k = std::make_shared<TKostenKonto>();
        k->KostenKonto_Nr = q.toInt(nr);
        k->KostenKonto_Name = q.text(name);
        list.push_back(std::move(k));
    }
}

void showDbError(AppContext& app, const DbError& e)
{
    app.ui->ShowMessage(DbErrorText(e));
}

// The column and opening-balance builders set the shared Konto table's name and
// order only while books were created or opened in this run.
void prepareKonto(AppContext& app, const QString& order)
{
    TableDataset& konto = app.dm().Konto;
    if (app.BooksCreated || app.BooksOpened) {
        konto.TableName = QStringLiteral("Konto");
        konto.IndexFieldNames = order;
    }
}

void rebuildColumn(AppContext& app, int column)
{
    TContoCollection* cs = app.cache();
    if (!cs)
        return;
    KontoList& list = *cs->columnList(column);
    list = KontoList();
    cs->ListsChanged();
    try {
        prepareKonto(app, QStringLiteral("Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr"));
        TableDataset& konto = app.dm().Konto;
        konto.setFilter(QStringLiteral("Spalten_Nr = %1 and Konto_Nr <> 0").arg(column));
        Query q = konto.open(app.UniDBConnection1);
        const bool withKostenVerteilung = Spalte::IsProfit(column);
        const GeneralColumns columns(q);
        while (q.next())
            list.push_back(generalAccount(q, columns, withKostenVerteilung));
    } catch (const DbError& e) {
        showDbError(app, e);
    }
}

// One side's partner list read anew.
void reloadPartners(AppContext& app, KontoList TContoCollection::*list, Partner side)
{
    if (TContoCollection* cs = app.cache()) {
        cs->*list = KontoList();
        cs->ListsChanged();
        fillPartners(app, cs->*list, side, false, partnerAccountNames(app));
    }
}
}  // namespace

void FreeChartCache(AppContext& app) { app.ContoCollection.reset(); }

void LoadInCS(AppContext& app)
{
    FreeChartCache(app);
    app.ContoCollection = std::make_unique<TContoCollection>();
    TContoCollection& cs = *app.ContoCollection;

    TableDataset& konto = app.dm().Konto;
    konto.TableName = QStringLiteral("Konto");
    konto.IndexFieldNames = QStringLiteral("Spalten_Nr; StructA_Nr; StructAB_Nr; Konto_Nr");
    konto.setFilter(QStringLiteral("Konto_Nr <> 0"));
    {
        // Each column's list takes the rows of that column; a row with an unknown
        // column (0, negative, NULL) is left out and stops nothing. The shared
        // table keeps the order and filter above for its later users, but only
        // the rows of columns 1 to 4 are read: the partners' own accounts, one
        // per partner, are neither read nor sorted.
        Query q(app.UniDBConnection1, QStringLiteral("SELECT * FROM KONTO WHERE Konto_Nr <> 0 AND Spalten_Nr >= 1 AND Spalten_Nr < 5"
                                                     " ORDER BY Spalten_Nr, StructA_Nr, StructAB_Nr, Konto_Nr"));
        const GeneralColumns columns(q);
        while (q.next()) {
            if (KontoList* list = cs.columnList(q.toInt(columns.Spalten_Nr)))
                list->push_back(generalAccount(q, columns, true));
        }
    }

    const AccountNames names = partnerAccountNames(app);
    fillPartners(app, cs.Debitoren_KList, Partner::Customer, true, names);
    fillPartners(app, cs.Kreditoren_KList, Partner::Supplier, true, names);
    fillCosts(app.dm().QryGetKostenStellen(), cs.KostenStellen_KList);
    fillCosts(app.dm().QryGetKostenTraeger(), cs.KostenTraeger_KList);
}

void LoadInEroeffnungList(AppContext& app)
{
    TContoCollection* cs = app.cache();
    if (!cs)
        return;
    cs->Eroeffnung_KList = KontoList();
    cs->ListsChanged();
    cs->EroeffnungBuilt = true;
    try {
        prepareKonto(app, QStringLiteral("Spalten_Nr; StructA_Nr; StructAB_Nr; Konto_Nr"));
        TableDataset& konto = app.dm().Konto;
        konto.setFilter(QStringLiteral("Spalten_Nr = %1").arg(Spalte::Eroeffnung));
        Query q = konto.open(app.UniDBConnection1);
        while (q.next()) {
            auto k = std::make_shared<TKonto>();
            k->Konto_Nr = q.toInt(QStringLiteral("Konto_Nr"));
            k->Konto_Name = q.text(QStringLiteral("Name"));
            k->Spalten_Nr = Spalte::Eroeffnung;
            cs->Eroeffnung_KList.push_back(std::move(k));
        }
    } catch (const DbError& e) {
        showDbError(app, e);
    }
}

void LoadInAktivenList(AppContext& app) { rebuildColumn(app, Spalte::Aktiven); }
void LoadInPassivenList(AppContext& app) { rebuildColumn(app, Spalte::Passiven); }
void LoadInAufwandList(AppContext& app) { rebuildColumn(app, Spalte::Aufwand); }
void LoadInErtragList(AppContext& app) { rebuildColumn(app, Spalte::Ertrag); }

void LoadInDebitorenList(AppContext& app) { reloadPartners(app, &TContoCollection::Debitoren_KList, Partner::Customer); }
void LoadInKreditorenList(AppContext& app) { reloadPartners(app, &TContoCollection::Kreditoren_KList, Partner::Supplier); }

void LoadInKSList(AppContext& app)
{
    if (TContoCollection* cs = app.cache()) {
        cs->KostenStellen_KList = KostenKontoList();
        cs->KostenTraeger_KList = KostenKontoList();
        fillCosts(app.dm().QryGetKostenStellen(), cs->KostenStellen_KList);
        fillCosts(app.dm().QryGetKostenTraeger(), cs->KostenTraeger_KList);
    }
}
