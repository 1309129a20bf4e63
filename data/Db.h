#pragma once

#include "data/Money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <array>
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
// what() and reason() hold only the reason (SQLite's own words or ours), never the
// statement: the statement is kept apart for the log, so SQL never reaches a user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& reason, int code = 0, const QString& statement = QString());
    int code() const { return code_; }
    const QString& reason() const { return reason_; }
    const QString& statement() const { return statement_; }
    // SQLITE_BUSY or SQLITE_LOCKED: another connection or program holds the file.
    bool isBusy() const;
    // SQLITE_NOTADB or SQLITE_CORRUPT: the file is not (or no longer) a database.
    bool isNotADatabase() const;
    // SQLITE_FULL: the disk (or the file size the system allows) is full.
    bool isDiskFull() const;
    // SQLITE_IOERR: the system could not read or write the file.
    bool isIoError() const;

private:
    int code_;
    QString reason_;
    QString statement_;
};

// The sentence a person sees for an error that no step of a command turned into
// its own message: the reason in one short sentence, never the SQL text. The
// statement, when there is one, goes to the log (qWarning) here.
QString UserErrorText(const std::exception& error);
// Only the reason, as SQLite words it and without a full stop, for a message of one's own
// ("The new books could not be created: <reason>."); logs the statement likewise.
QString ErrorReason(const std::exception& error);
// A full disk or an I/O error: not a refusal of one step but a failure of the
// medium, which ends the whole command (SQLite may already have rolled it back).
bool IsDiskFailure(const std::exception& error);
// "The disk is full" or "The disk could not be read or written", for a message
// that goes on with what the command did about it; empty for other errors.
QString DiskFailureCause(const std::exception& error);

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
    // NULL -> 0; throws DbError for text that is no number and values out of
    // Money's range (see MoneyFromSqlValue).
    Money money(const QString& name) const;
    QDate date(const QString& name) const;             // NULL -> invalid
    bool flag(const QString& name) const { return integer(name) != 0; }
    QByteArray blob(const QString& name) const;
    // The same by the column's place, for loops over many rows that find their
    // columns by name once (columnIndex) rather than for every value.
    bool isNull(int i) const;
    QString text(int i) const;
    std::int64_t integer(int i) const;
    int toInt(int i) const { return static_cast<int>(integer(i)); }
    double real(int i) const;
    Money money(int i) const;
    QDate date(int i) const;

    const QString& sql() const { return sql_; }

private:
    int requireColumn(const QString& name) const;
    int requirePlace(int i) const;
    Money moneyAt(int i, const QString& name) const;
    void buildColumnMap() const;
    void rewindForBinding();
    [[noreturn]] void failStep(int rc);

    Connection* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;
    // Text and blob values stay alive here until rebound, so SQLite reads them in
    // place (no second copy per value).
    std::vector<QByteArray> bound_;
    bool hasRow_ = false;
    struct ColumnName {
        std::size_t hash;
        QString lowered;
        int index;
    };
    mutable std::vector<ColumnName> columns_;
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
    // True when SQLite rolled back the whole transaction after an error inside it
    // (disk full, I/O error): every enclosing level then fails with a DbError
    // until the outermost one has rolled back.
    bool transactionLost() const { return lost_; }

    // Used by Transaction only.
    void beginLevel();
    void commitLevel();
    void rollbackLevel();

    // Used by Query after a statement failed: notices a transaction SQLite ended.
    void noteFailure(int rc);
    // Throws when the transaction this connection is in was lost.
    void requireTransactionIntact() const;

private:
    // BEGIN, COMMIT, ROLLBACK and per savepoint level its SAVEPOINT, RELEASE and
    // ROLLBACK TO, prepared once and kept for the connection's life.
    enum class Level { Begin, Release, RollbackTo };
    sqlite3_stmt* levelStatement(Level kind, int level);
    int stepLevel(sqlite3_stmt* st);
    void finalizeLevelStatements();

    sqlite3* db_ = nullptr;
    QString path_;
    int depth_ = 0;
    bool lost_ = false;
    int lostCode_ = 0;  // the error that made SQLite end the transaction
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    // Index: savepoint level - 1 (level 1 is the first savepoint inside BEGIN).
    std::vector<std::array<sqlite3_stmt*, 3>> savepoints_;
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

// The one conversion of an SQL value to money. Money columns hold INTEGER
// ten-thousandths; a REAL (from SQL arithmetic on them) is rounded to the nearest
// ten-thousandth, ties to even; text written by another tool is read as a decimal
// number in the same unit ('1234500' and '12.50' give 123.45 and 0.0012), blank
// text as 0. Values beyond Money's range are reported, never wrapped.
struct SqlMoney {
    enum Status { Ok, Null, NotANumber, OutOfRange } status = Null;
    Money value;  // 0 unless Ok
    bool ok() const { return status == Ok; }
};
SqlMoney MoneyFromSqlValue(const SqlValue& value);
