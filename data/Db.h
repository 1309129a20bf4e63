#pragma once

#include "data/Money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Every failure of the database layer. Guarded steps catch it and show their
// fixed message ("DB Error!"); unguarded ones let it reach the top-level handler.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& what, int code = 0);
    int code() const { return code_; }

private:
    int code_;
};

// Dates are stored as ISO text; the "date 0" of old books is 1899-12-30.
namespace DbDate {
QDate zero();
QString toText(const QDate& d);       // "" for an invalid date
QDate fromText(const QString& text);  // invalid QDate for empty or unreadable text
}

// One bound value or one column value.
class SqlValue {
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : v_(std::int64_t(v)) {}
    SqlValue(unsigned v) : v_(std::int64_t(v)) {}
    SqlValue(long v) : v_(std::int64_t(v)) {}
    SqlValue(long long v) : v_(std::int64_t(v)) {}
    SqlValue(bool v) : v_(std::int64_t(v ? 1 : 0)) {}
    SqlValue(double v) : v_(v) {}
    SqlValue(const QString& v) : v_(v) {}
    SqlValue(const char* v) : v_(QString::fromUtf8(v)) {}
    SqlValue(const QByteArray& v) : v_(v) {}
    SqlValue(Money m) : v_(m.raw()) {}
    // An invalid date binds as NULL.
    SqlValue(const QDate& d);

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    const Storage& storage() const { return v_; }
    QVariant toVariant() const;

private:
    Storage v_;
};

class Connection;

// A prepared statement with :name parameters. For SELECT, call next() until it
// returns false and read columns by name (case-insensitive). For other
// statements, exec().
class Query {
public:
    Query(Connection& db, const QString& sql);
    ~Query();
    Query(Query&& other) noexcept;
    Query& operator=(Query&&) = delete;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // name with or without the leading ':'. Unknown names throw: a typo must not
    // silently bind nothing.
    Query& bind(const QString& name, const SqlValue& value);
    Query& bind(int index1, const SqlValue& value);

    bool next();
    void exec();
    void reset();  // rewinds and keeps bindings

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const;  // -1 when the statement has no such column
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    SqlValue value(int i) const;
    SqlValue value(const QString& name) const;
    bool isNull(const QString& name) const;
    QString text(const QString& name) const;           // NULL -> ""
    std::int64_t integer(const QString& name) const;   // NULL -> 0
    int toInt(const QString& name) const { return static_cast<int>(integer(name)); }
    double real(const QString& name) const;            // NULL -> 0
    Money money(const QString& name) const;            // NULL -> 0
    QDate date(const QString& name) const;             // NULL -> invalid
    bool flag(const QString& name) const { return integer(name) != 0; }
    QByteArray blob(const QString& name) const;

    const QString& sql() const { return sql_; }

private:
    int requireColumn(const QString& name) const;
    void buildColumnMap() const;

    Connection* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;
    bool hasRow_ = false;
    mutable std::unordered_map<std::string, int> columns_;
    mutable bool columnsBuilt_ = false;
};

// One SQLite connection. Not copyable.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };
    void open(const QString& path, Mode mode = Mode::ReadWrite);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    void execScript(const QString& sql);
    // Convenience for one statement with parameters.
    void exec(const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> params = {});
    // First column of the first row, or a null value.
    SqlValue scalar(const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> params = {});

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool tableExists(const QString& name);

    int transactionDepth() const { return depth_; }
    sqlite3* handle() const { return db_; }

    // Used by Transaction only.
    void beginLevel();
    void commitLevel();
    void rollbackLevel();

private:
    sqlite3* db_ = nullptr;
    QString path_;
    int depth_ = 0;
};

// A transaction, or a savepoint when one is already open. Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool active() const { return active_; }

private:
    Connection& db_;
    bool active_ = true;
};
