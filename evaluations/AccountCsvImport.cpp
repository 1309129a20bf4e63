/*
 * Imports accounts from a CSV file. readHeader lets the dialog offer the column names. run then
 * reads the file again, maps the three chosen captions to column indices, and has AccountCsvLine
 * classify each data line before writing KONTO rows inside one transaction. After the commit, the
 * four cached account lists are reloaded so the rest of the program sees the new accounts.
 * messageFor turns the Result into the dialog text.
 */
#include "evaluations/AccountCsvImport.h"

#include "evaluations/AccountCsvLine.h"

#include "books/BudgetMonths.h"
#include "books/BudgetRows.h"
#include "books/ChartCache.h"
#include "platform/Csv.h"
#include "data/Db.h"
#include "platform/AppContext.h"

namespace {

// Indexed by type minus one. AccountCsvLine only yields an Account outcome for types 1 to 4, so
// the index stays in range.
const char* const kSpaltenNames[] = {"Assets", "Liabilities", "Expenses", "Revenue"};

}  // namespace

std::optional<QStringList> AccountCsvImport::readHeader(const QString& path, QString* error) const
{
    const CsvDocument doc = CsvReader::readFile(path);
    if (!doc.ok()) {
        *error = doc.error;
        return std::nullopt;
    }
    const auto header = CsvHeader::fromDocument(doc, MaxColumns, error);
    if (!header)
        return std::nullopt;
    return header->names();
}

AccountCsvImport::Result AccountCsvImport::run(const QString& path, const QString& numberColumn,
                                               const QString& nameColumn, const QString& typeColumn,
                                               const LineDone& lineDone)
{
    Result r;
    // All three assignments are checked before the file is touched, so an incomplete mapping never
    // reads it.
    if (numberColumn.isEmpty() || nameColumn.isEmpty() || typeColumn.isEmpty()) {
        r.error = QStringLiteral("Please assign all fields first!");
        return r;
    }
    const CsvDocument doc = CsvReader::readFile(path);
    if (!doc.ok()) {
        r.error = doc.error;
        return r;
    }
    const auto header = CsvHeader::fromDocument(doc, MaxColumns, &r.error);
    if (!header)
        return r;
    const auto columns = header->assign({numberColumn, nameColumn, typeColumn}, &r.error);
    if (!columns)
        return r;

    // Both statements are prepared once before the loop and reset for each line.
    Connection& db = app_.UniDBConnection1;
    const auto months = BudgetMonths(app_.AktBuchhaltung.Von, app_.AktBuchhaltung.Bis);
    Transaction tx(db);
    Query exists(db, QStringLiteral("SELECT 1 FROM KONTO WHERE Konto_Nr = :n LIMIT 1"));
    Query insert(db, QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr, Spalten_Name, StructA_Nr, "
                                    "StructA_Name, StructAB_Nr, StructAB_Name) VALUES (:nr, :name, :type, :typeName, "
                                    ":a, :aName, 1, 'Imported Accounts')"));
    BudgetRowWriter budgets(db);
    // Record 0 is the header, so data lines start at 1.
    for (size_t i = 1; i < doc.records.size(); ++i) {
        const CsvRecord& rec = doc.records[i];
        // Reading ends at the first empty line.
        if (rec.blank)
            break;
        const AccountCsvLine l = AccountCsvLine::read(rec, *columns, {numberColumn, nameColumn, typeColumn});
        if (l.outcome == AccountCsvLine::Outcome::Abort) {
            r.error = l.message;
            return r;  // the transaction rolls back
        }
        if (l.outcome == AccountCsvLine::Outcome::Skip) {
            r.skipped << l.message;
        } else {
            // Resetting discards the previous line's result before the new number is bound.
            exists.reset();
            exists.bind(QStringLiteral("n"), l.number);
            // Rows inserted earlier in this transaction are visible here, so a number repeated
            // inside the file is also reported as existing.
            if (exists.next()) {
                r.skipped << QStringLiteral("Line %1: Account no: %2 already exists in the account framework!")
                                 .arg(rec.line)
                                 .arg(l.number);
            } else {
                // Types 1 and 2 (assets, liabilities) are balance accounts and go into super group
                // 1 "Neu"; the others get super group 0 and no name.
                const bool balance = l.type <= 2;
                insert.reset();
                insert.bind(QStringLiteral("nr"), l.number)
                    .bind(QStringLiteral("name"), l.name)
                    .bind(QStringLiteral("type"), l.type)
                    .bind(QStringLiteral("typeName"), QString::fromLatin1(kSpaltenNames[l.type - 1]))
                    .bind(QStringLiteral("a"), balance ? 1 : 0)
                    .bind(QStringLiteral("aName"), balance ? QStringLiteral("Neu") : QString());
                insert.exec();
                // Only expense accounts (type 3) get budget rows, one set for the months between
                // the period's Von and Bis.
                if (l.type == 3)
                    budgets.write(l.number, months);
                ++r.added;
            }
        }
        if (lineDone)
            lineDone(rec.line);
    }
    // Every earlier return leaves tx uncommitted; only a run that reaches this point keeps its
    // inserts.
    tx.commit();
    // The cached lists are reloaded only after the commit, so they never show accounts that were
    // rolled back.
    LoadInAktivenList(app_);
    LoadInPassivenList(app_);
    LoadInAufwandList(app_);
    LoadInErtragList(app_);
    r.imported = true;
    return r;
}

QString AccountCsvImport::messageFor(const Result& r)
{
    if (!r.imported)
        return r.error;
    QString text = QStringLiteral("Accounts were imported successfully");
    if (!r.skipped.isEmpty()) {
        // At most 30 skipped lines are listed. With 45, the text shows 30 lines and then "... and
        // 15 more".
        const QStringList shown = r.skipped.mid(0, 30);
        text += QStringLiteral("\n\n%1 of the lines were not imported:\n").arg(r.skipped.size()) + shown.join(QLatin1Char('\n'));
        if (r.skipped.size() > shown.size())
            text += QStringLiteral("\n... and %1 more").arg(r.skipped.size() - shown.size());
    }
    return text;
}
