/*
 * Holds the data work behind several master-data screens: booking texts keyed by rowid, cost
 * centres and cost units, and VAT codes. The save and delete functions check first, warn through
 * the app's Ui and report whether they wrote anything. VAT account combo items are built as a
 * zero-padded number, a blank and the name. VatItemNumber and VatItemName split that text back
 * into the two account columns when a code is written, so the item format and these parsers must
 * change together.
 */
#include "books/MasterData.h"

#include "books/ChartCache.h"
#include "data/Dataset.h"
#include "platform/AppContext.h"
#include "platform/Ui.h"

// ---------------------------------------------------------------- booking texts

namespace BookingTexts {
std::vector<Row> list(Connection& db)
{
    std::vector<Row> rows;
    // Rows are sorted by text, and rowid breaks ties so equal texts keep a stable order.
    Query q(db, QStringLiteral("SELECT rowid AS r, Text FROM Buchungstext ORDER BY Text, rowid"));
    while (q.next())
        rows.push_back({q.integer(QStringLiteral("r")), q.text(QStringLiteral("Text"))});
    return rows;
}

std::int64_t insert(Connection& db, const QString& text)
{
    db.exec(QStringLiteral("INSERT INTO Buchungstext (Text) VALUES (:T)"), {{QStringLiteral("T"), text}});
    // Returns the new row's rowid, which is the key that update and remove expect.
    return db.lastInsertRowId();
}

void update(Connection& db, std::int64_t rowid, const QString& text)
{
    db.exec(QStringLiteral("UPDATE Buchungstext SET Text = :T WHERE rowid = :R"),
            {{QStringLiteral("T"), text}, {QStringLiteral("R"), SqlValue(static_cast<long long>(rowid))}});
}

void remove(Connection& db, std::int64_t rowid)
{
    db.exec(QStringLiteral("DELETE FROM Buchungstext WHERE rowid = :R"),
            {{QStringLiteral("R"), SqlValue(static_cast<long long>(rowid))}});
}
}  // namespace BookingTexts

// ---------------------------------------------------------------- cost instances

CostSaveResult SaveCostInstance(AppContext& app, const CostInstanceInput& in)
{
    CostSaveResult r;
    // A missing or non-positive number gives a warning. A missing name only sets its flag for the
    // caller, and either failure stops the save.
    r.numberMissing = !in.number || *in.number <= 0;
    r.nameMissing = in.name.trimmed().isEmpty();
    if (r.numberMissing) {
        r.message = kCostNumberMessage;
        app.ui->ShowWarning(r.message);
    }
    if (r.numberMissing || r.nameMissing)
        return r;
    Connection& db = app.UniDBConnection1;
    // Cost centres and cost units share one numbering: the number is the key.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM KOSTEN_ST WHERE KS_Nr = :N"), {{QStringLiteral("N"), *in.number}}).isNull()) {
        r.numberMissing = true;
        r.message = kCostNumberExistsMessage;
        app.ui->ShowWarning(r.message);
        return r;
    }
    InsertRow(db, QStringLiteral("KOSTEN_ST"),
              {{QStringLiteral("KS_NR"), *in.number},
               {QStringLiteral("KS_Name"), in.name},
               {QStringLiteral("ST"), in.type == 1 ? 1 : 0},
               {QStringLiteral("Bemerkung"), in.description}});
    LoadInKSList(app);
    r.saved = true;
    return r;
}

bool DeleteCostInstance(AppContext& app, std::optional<int> KS_Nr)
{
    if (!KS_Nr) {
        app.ui->ShowMessage(kCostSelectMessage);
        return false;
    }
    Connection& db = app.UniDBConnection1;
    // An instance with any position row cannot be deleted. This check runs before the
    // confirmation, so the user is never asked about a delete that would be refused.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM Kosten_ST_Positionen WHERE Kosten_ST_Nr = :N LIMIT 1"),
                   {{QStringLiteral("N"), *KS_Nr}})
             .isNull()) {
        app.ui->ShowWarning(kCostHasPositionsMessage);
        return false;
    }
    if (!app.ui->Confirm(kCostDeleteQuestion))
        return false;
    db.exec(QStringLiteral("DELETE FROM KOSTEN_ST WHERE KS_Nr = :N"), {{QStringLiteral("N"), *KS_Nr}});
    return true;
}

Money PostedCostPositionsTotal(Connection& db)
{
    // Only rows with Stapel = 0 are summed. COALESCE turns an empty match into 0 instead of NULL.
    Query q(db, QStringLiteral("SELECT COALESCE(SUM(Betrag), 0) AS S FROM Kosten_ST_Positionen WHERE Stapel = 0"));
    return q.next() ? q.money(QStringLiteral("S")) : Money();
}

// ---------------------------------------------------------------- VAT codes

QString VatAccountItem(int Konto_Nr, const QString& Name)
{
    // For example, account 420 named "Input VAT" becomes "0420 Input VAT"; numbers with more than
    // four digits are not cut.
    return QStringLiteral("%1 %2").arg(Konto_Nr, 4, 10, QLatin1Char('0')).arg(Name);
}

int VatItemNumber(const QString& item)
{
    // Reads the text before the first blank, so "0420 Input VAT" gives 420; a non-numeric head
    // gives 0.
    const QString head = item.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int n = head.toInt(&ok);
    return ok ? n : 0;
}

QString VatItemName(const QString& item)
{
    const int blank = item.indexOf(QLatin1Char(' '));
    // Returns everything after the first blank, so names that contain blanks stay whole; an item
    // with no blank gives an empty name.
    return blank < 0 ? QString() : item.mid(blank + 1);
}

QStringList VatAccountItems(Connection& db, const QString& MwSt_Konto)
{
    QStringList items;
    Query q(db, QStringLiteral("SELECT Konto_Nr, Name FROM KONTO WHERE MwSt_Konto = :K AND Konto_Nr <> 0 ORDER BY Konto_Nr"));
    q.bind(QStringLiteral("K"), MwSt_Konto);
    while (q.next())
        items << VatAccountItem(q.toInt(QStringLiteral("Konto_Nr")), q.text(QStringLiteral("Name")));
    return items;
}

QString CheckVatCode(const VatCodeInput& in)
{
    // Checks only the account for the chosen direction and returns the first failing check's
    // message; an empty string means the code passes.
    const QString& account = in.vatMinus ? in.vorsteuerItem : in.ustItem;
    if (account.isEmpty())
        return kVatAccountMessage;
    if (in.netto && in.skonto)
        return kVatNetDiscountMessage;
    // The negated comparison rejects a missing value, zero, negatives and NaN.
    if (!in.percent || !(*in.percent > 0.0))
        return kVatPercentMessage;
    if (in.code.trimmed().isEmpty())
        return kVatCodeMessage;
    return QString();
}

void WriteVatCode(Connection& db, const QString& originalCode, const VatCodeInput& in)
{
    // percent is dereferenced, so CheckVatCode must pass first. Only the chosen direction's
    // columns are written, for example USt_Konto_Nr and USt_Konto_Name.
    RowValues v{{QStringLiteral("Code"), in.code}, {QStringLiteral("MwSt_Prozent"), *in.percent}};
    // An empty description is left out, so an update keeps the stored one.
    if (!in.description.isEmpty())
        v.push_back({QStringLiteral("Beschreibung"), in.description});
    const QString& item = in.vatMinus ? in.vorsteuerItem : in.ustItem;
    const QString prefix = in.vatMinus ? QStringLiteral("Vorsteuer") : QStringLiteral("USt");
    v.push_back({prefix + QStringLiteral("_Konto_Nr"), VatItemNumber(item)});
    v.push_back({prefix + QStringLiteral("_Konto_Name"), VatItemName(item)});
    v.push_back({QStringLiteral("Netto"), in.netto ? 1 : 0});
    v.push_back({QStringLiteral("Skonto"), in.skonto ? 1 : 0});
    // An empty originalCode means a new row. Otherwise the row found by the old code is updated,
    // which also lets the code itself be renamed.
    if (originalCode.isEmpty()) {
        InsertRow(db, QStringLiteral("Mehrwertsteuer_EFirma"), v);
        return;
    }
    QStringList sets;
    // Each column binds to a placeholder of its own name, for example "Netto = :Netto".
    for (const auto& [column, value] : v)
        sets << QStringLiteral("%1 = :%1").arg(column);
    Query q(db, QStringLiteral("UPDATE Mehrwertsteuer_EFirma SET %1 WHERE Code = :OriginalCode").arg(sets.join(QStringLiteral(", "))));
    for (const auto& [column, value] : v)
        q.bind(column, value);
    q.bind(QStringLiteral("OriginalCode"), originalCode);
    q.exec();
}

std::optional<VatCodeRow> ReadVatCode(Connection& db, const QString& code)
{
    Query q(db, QStringLiteral("SELECT Code, Beschreibung, MwSt_Prozent, Netto, Skonto FROM Mehrwertsteuer_EFirma WHERE Code = :C"));
    q.bind(QStringLiteral("C"), code);
    if (!q.next())
        return std::nullopt;
    // Netto and Skonto count as set only when stored as exactly 1.
    return VatCodeRow{q.text(QStringLiteral("Code")), q.text(QStringLiteral("Beschreibung")), q.real(QStringLiteral("MwSt_Prozent")),
                      q.integer(QStringLiteral("Netto")) == 1, q.integer(QStringLiteral("Skonto")) == 1};
}

bool DeleteVatCode(AppContext& app, const QString& code)
{
    Connection& db = app.UniDBConnection1;
    // A batch row keeps only the code's text; posting it later needs the code's accounts.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM CBUCHUNG WHERE MwSt_Code = :C LIMIT 1"), {{QStringLiteral("C"), code}}).isNull()) {
        app.ui->ShowWarning(kVatUsedInBatchMessage);
        return false;
    }
    db.exec(QStringLiteral("DELETE FROM Mehrwertsteuer_EFirma WHERE Code = :C"), {{QStringLiteral("C"), code}});
    return true;
}
