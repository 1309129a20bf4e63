#pragma once

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/Db.h"
#include "support/TestBooks.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <tuple>
#include <memory>
#include <vector>

// Fresh books of chart 1 from the real template, open for the run of one benchmark.
struct BenchBooks {
    explicit BenchBooks(const QString& name)
    {
        env = std::make_unique<TestEnv>();
        env->createBooks(name);
        LoadInEroeffnungList(App());
    }
    std::unique_ptr<TestEnv> env;
};

// The rows of one table as a run wrote them, to insert again with plain
// prepared statements as the baseline of a benchmark.
struct TableRows {
    QStringList columns;
    std::vector<std::vector<SqlValue>> rows;
};

// The table's rows after the given rowid (all of them by default), in rowid order.
inline TableRows CaptureRows(Connection& db, const QString& table, std::int64_t afterRowid = 0)
{
    TableRows t;
    Query q(db, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE rowid > :r ORDER BY rowid"));
    q.bind(QStringLiteral("r"), SqlValue(afterRowid));
    bool first = true;
    while (q.next()) {
        if (first) {
            for (int i = 0; i < q.columnCount(); ++i)
                t.columns << q.columnName(i);
            first = false;
        }
        std::vector<SqlValue> row;
        row.reserve(t.columns.size());
        for (int i = 0; i < q.columnCount(); ++i)
            row.push_back(q.value(i));
        t.rows.push_back(std::move(row));
    }
    return t;
}

inline void InsertRows(Connection& db, const QString& table, const TableRows& t)
{
    QStringList params;
    for (int i = 0; i < t.columns.size(); ++i)
        params << QStringLiteral("?");
    Query q(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, t.columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const auto& row : t.rows) {
        for (int i = 0; i < int(row.size()); ++i)
            q.bind(i + 1, row[i]);
        q.exec();
    }
}

// The floor of the escalation on Open: the same change as two plain UPDATEs per
// side, one marking the partners with a due item and one the items, in one
// transaction.
inline void PlainEscalation(Connection& db, const QByteArray& dueIcon, const QDate& today)
{
    Transaction tx(db);
    for (auto [items, partners, key] : {std::tuple{"DEBITOREN_OP", "DEBITOREN", "Debitor_Nr"},
                                        std::tuple{"KREDITOREN_OP", "KREDITOREN", "Kreditor_Nr"}}) {
        const QString where = QStringLiteral(
                                  "MahnDatum <= :t AND Status_Sign NOT IN ('M', 'B') AND OffenerBetrag > 0"
                                  " AND %1 IN (SELECT %1 FROM %2 WHERE MahnenNach > 0)")
                                  .arg(QString::fromLatin1(key), QString::fromLatin1(partners));
        db.exec(QStringLiteral("UPDATE %1 SET StatusMahnen = :s WHERE %2 IN (SELECT %2 FROM %3 WHERE %4)")
                    .arg(QString::fromLatin1(partners), QString::fromLatin1(key), QString::fromLatin1(items), where),
                {{QStringLiteral("s"), dueIcon}, {QStringLiteral("t"), today}});
        db.exec(QStringLiteral("UPDATE %1 SET Status = :s, Status_Sign = 'M', MahnDatum = date(MahnDatum, '+15 days'),"
                               " Mahnstufe = min(coalesce(Mahnstufe, 0) + 1, max(3, coalesce(Mahnstufe, 0))) WHERE %2")
                    .arg(QString::fromLatin1(items), where),
                {{QStringLiteral("s"), dueIcon}, {QStringLiteral("t"), today}});
    }
    tx.commit();
}
