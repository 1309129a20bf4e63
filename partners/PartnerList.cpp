/*
 * Supplies the column layout of the partner grid and the delete command of the list windows. The
 * layout is built once per side and handed out by reference. DeletePartner runs its checks and
 * both deletes on the main connection. It rebuilds the chart cache only after the deletes have
 * been committed.
 */
#include "partners/PartnerList.h"

#include "data/DbMessage.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "platform/Ui.h"

#include <QStringList>

const std::vector<PartnerColumn>& PartnerColumns(const PartnerKind& kind)
{
    // Both sides share this layout except the first column, which takes the side's key and number
    // caption; VName and UST_ID_NR are kept in the query but hidden.
    static const auto make = [](const PartnerKind& k) {
        return std::vector<PartnerColumn>{
            {k.key, k.numberColumnCaption},
            {QStringLiteral("FIRMA"), QStringLiteral("COMPANY")},
            {QStringLiteral("Anrede"), QStringLiteral("SALUTATION")},
            {QStringLiteral("Name"), QStringLiteral("NAME")},
            {QStringLiteral("Vorname"), QStringLiteral("FIRST NAME")},
            {QStringLiteral("Strasse"), QStringLiteral("STREET")},
            {QStringLiteral("PLZ"), QStringLiteral("ZIP")},
            {QStringLiteral("Ort"), QStringLiteral("TOWN")},
            {QStringLiteral("Land"), QStringLiteral("COUNTRY")},
            {QStringLiteral("EMail"), QStringLiteral("EMAIL")},
            {QStringLiteral("MOBIL"), QStringLiteral("MOBILE")},
            {QStringLiteral("Tel"), QStringLiteral("TEL")},
            {QStringLiteral("INTERNET"), QStringLiteral("INTERNET")},
            {QStringLiteral("MahnenNach"), QStringLiteral("PAYMENT TERM")},
            {QStringLiteral("SKONTOTAGE"), QStringLiteral("DISCOUNT TERM")},
            {QStringLiteral("SKONTOSATZ"), QStringLiteral("DISCOUNT PERCENTAGE")},
            {QStringLiteral("VName"), QStringLiteral("VNAME"), false},
            {QStringLiteral("Waehrung"), QStringLiteral("CURRENCY")},
            {QStringLiteral("UST_ID_NR"), QStringLiteral("Tax ID"), false},
        };
    };
    // Each side's vector is built on the first call and lives until program end, so callers may
    // keep the returned reference.
    static const std::vector<PartnerColumn> customers = make(PartnerKindOf(PartnerSide::Customer));
    static const std::vector<PartnerColumn> suppliers = make(PartnerKindOf(PartnerSide::Supplier));
    // Any kind whose side is not Customer gets the supplier layout.
    return kind.side == PartnerSide::Customer ? customers : suppliers;
}

bool DeletePartner(AppContext& app, const PartnerKind& kind, std::optional<int> focusedNr)
{
    Ui* ui = app.ui;
    // The question comes before the focus check, so the user is asked even when no row is focused;
    // without a Ui nothing happens and false is returned.
    if (!ui || !ui->Confirm(kDeleteQuestion))
        return false;
    if (!focusedNr) {
        ui->ShowMessage(kind.selectForDeleteMessage);
        return false;
    }
    const int nr = *focusedNr;
    Connection& db = app.UniDBConnection1;
    try {
        // True when the query yields a non-null first value, that is at least one row, with the
        // partner number bound as :Nr.
        auto any = [&](const QString& sql) { return !db.scalar(sql, {{QStringLiteral("Nr"), nr}}).isNull(); };
        // Books without the article table have no articles.
        if (kind.checksArticles && db.tableExists(QStringLiteral("Artikel")) &&
            any(QStringLiteral("SELECT 1 FROM Artikel WHERE LieferantenID = :Nr LIMIT 1"))) {
            ui->ShowMessage(QStringLiteral("Cannot be deleted because of supplier articles"));
            return false;
        }
        // The partner number doubles as its personal account number, so ledger rows are looked up
        // by Konto_Nr.
        if (any(QStringLiteral("SELECT 1 FROM KontoPosition WHERE Konto_Nr = :Nr LIMIT 1"))) {
            ui->ShowMessage(kind.ledgerRowsMessage);
            return false;
        }
        const OpenItemTables& items = OpenItemTablesOf(kind.side);
        // Both the open items and their member rows of the side are searched by the partner
        // column.
        if (any(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :Nr LIMIT 1").arg(items.items, items.partnerKey)) ||
            any(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :Nr LIMIT 1").arg(items.members, items.partnerKey))) {
            ui->ShowMessage(kOpenItemsMessage);
            return false;
        }
        // Both deletes are committed together; a DbError before commit leaves the transaction
        // uncommitted and jumps to the message below.
        Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :Nr").arg(kind.table, kind.key), {{QStringLiteral("Nr"), nr}});
        db.exec(QStringLiteral("Delete from Konto where Konto_Nr = :Konto_Nr"), {{QStringLiteral("Konto_Nr"), nr}});
        t.commit();
    } catch (const DbError& e) {
        ui->ShowMessage(DbErrorText(e));
        return false;
    }
    // The rebuild runs outside the transaction: its failure only shows a message, and true is
    // still returned because the rows are already gone.
    try {
        RebuildPartnerCache(app, kind);
    } catch (const DbError& e) {
        ui->ShowMessage(DbErrorText(e));
    }
    return true;
}
