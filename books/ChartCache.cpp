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
// "e", empty, a single blank and NULL all mean "no VAT code".
QString vatCodeOrNone(const Query& q)
{
    const QString v = q.text(QStringLiteral("MwSt_Satz"));
    return IsNoValue(v) ? QStringLiteral("e") : v;
}

KontoPtr generalAccount(const Query& q, bool withKostenVerteilung)
{
    auto k = std::make_shared<TKonto>();
    k->Konto_Nr = q.toInt(QStringLiteral("Konto_Nr"));
    k->Konto_Name = q.text(QStringLiteral("Name"));
    k->FremdWaehrung = q.text(QStringLiteral("FremdWaehrung"));
    k->StructAB_Nr = q.toInt(QStringLiteral("StructAB_Nr"));
    k->StructAB_Name = q.text(QStringLiteral("StructAB_Name"));
    k->StructA_Nr = q.toInt(QStringLiteral("StructA_Nr"));
    k->Spalten_Nr = q.toInt(QStringLiteral("Spalten_Nr"));
    k->MwSt_Konto = q.text(QStringLiteral("MwSt_Konto"));
    k->Kurs_Konto = q.text(QStringLiteral("Kurs_Konto"));
    k->PS = QStringLiteral("S");
    k->Saldo = q.money(QStringLiteral("Saldo"));
    k->FWSaldo = q.money(QStringLiteral("FW_Saldo"));
    k->Kategorie = q.toInt(QStringLiteral("Kategorie"));
    k->Kennzahl = q.text(QStringLiteral("Kennzahl"));
    k->MwSt_Code = vatCodeOrNone(q);
    if (withKostenVerteilung)
        k->KostenVerteilungs_Nr = q.toInt(QStringLiteral("KostenVerteilungs_Nr"));
    k->EKostenStelle = q.toInt(QStringLiteral("EKostenStelle"));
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
        names.try_emplace(q.toInt(QStringLiteral("Konto_Nr")), q.text(QStringLiteral("Name")));
    return names;
}

// withDunning: the full build also takes the write-off percentage and the dunning stop.
KontoPtr partnerAccount(const Query& q, Partner who, bool withDunning, const AccountNames& names)
{
    const bool customer = (who == Partner::Customer);
    auto k = std::make_shared<TKonto>();
    k->Konto_Nr = q.toInt(customer ? QStringLiteral("Debitor_Nr") : QStringLiteral("Kreditor_Nr"));
    // The partner's account name ("Alpha GmbH Keller Anna"), so that pickers and
    // lists show a company by its company; the last name when the account row is missing.
    const auto name = names.find(k->Konto_Nr);
    const QString accountName = name == names.end() ? QString() : name->second.trimmed();
    k->Konto_Name = accountName.isEmpty() ? q.text(QStringLiteral("Name")) : accountName;
    k->FremdWaehrung = q.text(QStringLiteral("Waehrung"));
    k->SkontoSatz = q.real(QStringLiteral("SKONTOSATZ"));
    k->SkontoTage = q.toInt(QStringLiteral("SKONTOTAGE"));
    k->MahnTage = q.toInt(QStringLiteral("MahnenNach"));
    k->Count_SP = q.toInt(QStringLiteral("Count_SP"));
    k->Count_Mahnen = q.toInt(QStringLiteral("Count_Mahnen"));
    k->Spalten_Nr = customer ? Spalte::Aktiven : Spalte::Passiven;
    k->PS = customer ? QStringLiteral("D") : QStringLiteral("K");
    if (!q.isNull(QStringLiteral("SammelKonto_Nr"))) {
        k->SammelKonto_Nr = q.toInt(QStringLiteral("SammelKonto_Nr"));
        k->SammelKonto_Name = q.text(QStringLiteral("SammelKonto"));
    }
    k->MwSt_Code = QStringLiteral("e");
    if (customer && withDunning) {
        k->AusbuchenProzent = q.real(QStringLiteral("A_Prozent"));  // 0 when null
        k->MahnStop = q.toInt(QStringLiteral("MahnStop"));
        if (!q.isNull(QStringLiteral("MahnStopBis")))
            k->MahnStopBis = q.date(QStringLiteral("MahnStopBis"));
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
    while (q.next()) {
        auto k = std::make_shared<TKostenKonto>();
        k->KostenKonto_Nr = q.toInt(QStringLiteral("KS_Nr"));
        k->KostenKonto_Name = q.text(QStringLiteral("KS_Name"));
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
        while (q.next())
            list.push_back(generalAccount(q, withKostenVerteilung));
    } catch (const DbError& e) {
        showDbError(app, e);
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
        while (q.next()) {
            if (KontoList* list = cs.columnList(q.toInt(QStringLiteral("Spalten_Nr"))))
                list->push_back(generalAccount(q, true));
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

void LoadInDebitorenList(AppContext& app)
{
    if (TContoCollection* cs = app.cache()) {
        cs->Debitoren_KList = KontoList();
        cs->ListsChanged();
        fillPartners(app, cs->Debitoren_KList, Partner::Customer, false, partnerAccountNames(app));
    }
}

void LoadInKreditorenList(AppContext& app)
{
    if (TContoCollection* cs = app.cache()) {
        cs->Kreditoren_KList = KontoList();
        cs->ListsChanged();
        fillPartners(app, cs->Kreditoren_KList, Partner::Supplier, false, partnerAccountNames(app));
    }
}

void LoadInKSList(AppContext& app)
{
    if (TContoCollection* cs = app.cache()) {
        cs->KostenStellen_KList = KostenKontoList();
        cs->KostenTraeger_KList = KostenKontoList();
        fillCosts(app.dm().QryGetKostenStellen(), cs->KostenStellen_KList);
        fillCosts(app.dm().QryGetKostenTraeger(), cs->KostenTraeger_KList);
    }
}
