#include "data/Db.h"

#include <sqlite3.h>

#include <cmath>

DbError::DbError(const QString& what, int code) : std::runtime_error(what.toStdString()), code_(code) {}

namespace DbDate {
QDate zero() { return QDate(1899, 12, 30); }
QString toText(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }
QDate fromText(const QString& text)
{
    if (text.isEmpty())
        return QDate();
    // Accept a time part that other tools may have appended.
    return QDate::fromString(text.left(10), Qt::ISODate);
}
}  // namespace DbDate

SqlValue::SqlValue(const QDate& d)
{
    if (d.isValid())
        v_ = DbDate::toText(d);
}

QVariant SqlValue::toVariant() const
{
    struct V {
        QVariant operator()(std::monostate) const { return QVariant(); }
        QVariant operator()(std::int64_t i) const { return QVariant::fromValue<qlonglong>(i); }
        QVariant operator()(double d) const { return QVariant(d); }
        QVariant operator()(const QString& s) const { return QVariant(s); }
        QVariant operator()(const QByteArray& b) const { return QVariant(b); }
    };
    return std::visit(V{}, v_);
}

namespace {
[[noreturn]] void fail(sqlite3* db, const QString& context, int rc)
{
    QString msg = context;
    if (db)
        msg += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
    else
        msg += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(msg, rc);
}

std::string lower(const QString& s) { return s.toLower().toStdString(); }
}  // namespace

// ---------------------------------------------------------------- Query

Query::Query(Connection& db, const QString& sql) : db_(&db), sql_(sql)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("no database is open"));
    QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db.handle(), QStringLiteral("prepare \"%1\"").arg(sql), rc);
}

Query::~Query()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

Query::Query(Query&& o) noexcept
    : db_(o.db_), stmt_(o.stmt_), sql_(std::move(o.sql_)), hasRow_(o.hasRow_), columns_(std::move(o.columns_)),
      columnsBuilt_(o.columnsBuilt_)
{
    o.stmt_ = nullptr;
}

Query& Query::bind(const QString& name, const SqlValue& value)
{
    QString n = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    QByteArray key = n.toUtf8();
    int idx = sqlite3_bind_parameter_index(stmt_, key.constData());
    if (idx == 0) {
        // Parameter names compare without regard to case, like the rest of the SQL.
        int count = sqlite3_bind_parameter_count(stmt_);
        for (int i = 1; i <= count; ++i) {
            const char* pn = sqlite3_bind_parameter_name(stmt_, i);
            if (pn && QString::fromUtf8(pn).compare(n, Qt::CaseInsensitive) == 0) {
                bind(i, value);
                for (int j = i + 1; j <= count; ++j) {
                    const char* pj = sqlite3_bind_parameter_name(stmt_, j);
                    if (pj && QString::fromUtf8(pj).compare(n, Qt::CaseInsensitive) == 0)
                        bind(j, value);
                }
                return *this;
            }
        }
        throw DbError(QStringLiteral("unknown parameter %1 in \"%2\"").arg(n, sql_));
    }
    return bind(idx, value);
}

Query& Query::bind(int idx, const SqlValue& value)
{
    if (hasRow_ || sqlite3_stmt_busy(stmt_)) {
        sqlite3_reset(stmt_);
        hasRow_ = false;
    }
    int rc = SQLITE_OK;
    const auto& s = value.storage();
    if (std::holds_alternative<std::monostate>(s)) {
        rc = sqlite3_bind_null(stmt_, idx);
    } else if (auto i = std::get_if<std::int64_t>(&s)) {
        rc = sqlite3_bind_int64(stmt_, idx, *i);
    } else if (auto d = std::get_if<double>(&s)) {
        rc = sqlite3_bind_double(stmt_, idx, *d);
    } else if (auto t = std::get_if<QString>(&s)) {
        QByteArray u = t->toUtf8();
        rc = sqlite3_bind_text(stmt_, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    } else if (auto b = std::get_if<QByteArray>(&s)) {
        rc = sqlite3_bind_blob(stmt_, idx, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        fail(db_->handle(), QStringLiteral("bind"), rc);
    return *this;
}

bool Query::next()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    if (rc == SQLITE_DONE)
        return false;
    // Rewind so that the statement can be run again after the caller handled the error.
    QString msg = QStringLiteral("step \"%1\": %2").arg(sql_, QString::fromUtf8(sqlite3_errmsg(db_->handle())));
    sqlite3_reset(stmt_);
    throw DbError(msg, rc);
}

void Query::exec()
{
    if (hasRow_ || sqlite3_stmt_busy(stmt_))
        sqlite3_reset(stmt_);
    hasRow_ = false;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        QString msg = QStringLiteral("exec \"%1\": %2").arg(sql_, QString::fromUtf8(sqlite3_errmsg(db_->handle())));
        sqlite3_reset(stmt_);
        throw DbError(msg, rc);
    }
    sqlite3_reset(stmt_);
}

void Query::reset()
{
    sqlite3_reset(stmt_);
    hasRow_ = false;
}

int Query::columnCount() const { return sqlite3_column_count(stmt_); }

QString Query::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

void Query::buildColumnMap() const
{
    if (columnsBuilt_)
        return;
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i)
        columns_.emplace(lower(QString::fromUtf8(sqlite3_column_name(stmt_, i))), i);
    columnsBuilt_ = true;
}

int Query::columnIndex(const QString& name) const
{
    buildColumnMap();
    auto it = columns_.find(lower(name));
    return it == columns_.end() ? -1 : it->second;
}

int Query::requireColumn(const QString& name) const
{
    if (!hasRow_)
        throw DbError(QStringLiteral("no current row for column %1 in \"%2\"").arg(name, sql_));
    int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("column %1 not selected by \"%2\"").arg(name, sql_));
    return i;
}

SqlValue Query::value(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<long long>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
        return SqlValue(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                          sqlite3_column_bytes(stmt_, i)));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, i);
        return SqlValue(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)));
    }
    default:
        return SqlValue();
    }
}

SqlValue Query::value(const QString& name) const { return value(requireColumn(name)); }

bool Query::isNull(const QString& name) const
{
    return sqlite3_column_type(stmt_, requireColumn(name)) == SQLITE_NULL;
}

QString Query::text(const QString& name) const
{
    int i = requireColumn(name);
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)), sqlite3_column_bytes(stmt_, i));
}

std::int64_t Query::integer(const QString& name) const
{
    int i = requireColumn(name);
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_FLOAT:
        return static_cast<std::int64_t>(sqlite3_column_double(stmt_, i));
    default:
        return sqlite3_column_int64(stmt_, i);
    }
}

double Query::real(const QString& name) const
{
    int i = requireColumn(name);
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL)
        return 0.0;
    return sqlite3_column_double(stmt_, i);
}

Money Query::money(const QString& name) const
{
    int i = requireColumn(name);
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        return Money();
    case SQLITE_INTEGER:
        return Money::fromRaw(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        // A money column holds ten-thousandths; a real here comes from SQL
        // arithmetic on them (e.g. a division) and is rounded back.
        return Money::fromRaw(static_cast<std::int64_t>(std::nearbyint(sqlite3_column_double(stmt_, i))));
    default:
        return Money::fromRaw(text(name).trimmed().toLongLong());
    }
}

QDate Query::date(const QString& name) const { return DbDate::fromText(text(name)); }

QByteArray Query::blob(const QString& name) const
{
    int i = requireColumn(name);
    const void* p = sqlite3_column_blob(stmt_, i);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)) : QByteArray();
}

// ---------------------------------------------------------------- Connection

Connection::~Connection() { close(); }

void Connection::open(const QString& path, Mode mode)
{
    close();
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    if (mode == Mode::ReadOnly)
        flags = SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString msg = QStringLiteral("open %1: %2").arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        if (db)
            sqlite3_close(db);
        throw DbError(msg, rc);
    }
    db_ = db;
    path_ = path;
    depth_ = 0;
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_extended_result_codes(db_, 1);
    // Each posted entry runs in a savepoint; keeping its statement journal in memory
    // spares a temporary file write for every booking of a long batch.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

void Connection::close()
{
    if (db_) {
        if (depth_ > 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
    depth_ = 0;
}

void Connection::execScript(const QString& sql)
{
    if (!db_)
        throw DbError(QStringLiteral("no database is open"));
    char* err = nullptr;
    QByteArray u = sql.toUtf8();
    int rc = sqlite3_exec(db_, u.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(msg, rc);
    }
}

void Connection::exec(const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> params)
{
    Query q(*this, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    q.exec();
}

SqlValue Connection::scalar(const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> params)
{
    Query q(*this, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    if (!q.next())
        return SqlValue();
    return q.value(0);
}

std::int64_t Connection::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Connection::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

bool Connection::tableExists(const QString& name)
{
    SqlValue v = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :n COLLATE NOCASE"),
                        {{QStringLiteral("n"), name}});
    return !v.isNull() && std::get<std::int64_t>(v.storage()) > 0;
}

void Connection::beginLevel()
{
    if (depth_ == 0)
        execScript(QStringLiteral("BEGIN"));
    else
        execScript(QStringLiteral("SAVEPOINT sp%1").arg(depth_));
    ++depth_;
}

void Connection::commitLevel()
{
    if (depth_ <= 0)
        return;
    if (depth_ == 1)
        execScript(QStringLiteral("COMMIT"));
    else
        execScript(QStringLiteral("RELEASE sp%1").arg(depth_ - 1));
    --depth_;
}

void Connection::rollbackLevel()
{
    if (depth_ <= 0 || !db_)
        return;
    if (depth_ == 1) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        QByteArray sp = QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(depth_ - 1).toUtf8();
        sqlite3_exec(db_, sp.constData(), nullptr, nullptr, nullptr);
    }
    --depth_;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& db) : db_(db) { db_.beginLevel(); }

Transaction::~Transaction()
{
    if (active_)
        db_.rollbackLevel();
}

void Transaction::commit()
{
    if (!active_)
        return;
    db_.commitLevel();
    active_ = false;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    db_.rollbackLevel();
    active_ = false;
}
