#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;

// The import of accounts from a ";"-separated file whose header names the columns:
// the user says which hold the account number, the name and the type (1 assets,
// 2 liabilities, 3 expenses, 4 revenue). Accounts go into group 1 "Imported
// Accounts" (assets and liabilities also into super group 1 "Neu"); an expense
// account gets its budget rows for the months of the period. The whole run is one
// transaction: an empty mapped field or a value that is no whole number undoes it.
class AccountCsvImport {
public:
    static constexpr int MaxColumns = 10;

    explicit AccountCsvImport(AppContext& app) : app_(app) {}

    // The header names of the file, or nullopt with the refusal in `error` (the file
    // cannot be read, is no UTF-8 text, has more than ten columns, ...).
    std::optional<QStringList> readHeader(const QString& path, QString* error) const;

    struct Result {
        bool imported = false;  // the accounts were written (possibly none)
        int added = 0;
        // Why nothing was imported: the file, the assignment or the line that undid it.
        QString error;
        // The lines skipped, each with its line number ("Line 4: Account no: 1000
        // already exists in the account framework!").
        QStringList skipped;
    };
    // Told after each data line with its line number. An accounts file is short:
    // the run is not cancelled halfway.
    using LineDone = std::function<void(int line)>;
    Result run(const QString& path, const QString& numberColumn, const QString& nameColumn, const QString& typeColumn,
               const LineDone& lineDone = {});

    // The messages the dialog shows: the refusal, or "Accounts were imported
    // successfully" with the skipped lines.
    static QString messageFor(const Result& r);

private:
    AppContext& app_;
};
