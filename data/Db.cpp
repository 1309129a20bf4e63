/*
 * Wraps SQLite for the books. Connection owns the handle and a stack of nested transaction levels.
 * Query owns one prepared statement and the buffers of its bound values, and reads columns by name
 * or by position. The free functions turn errors into user messages. A Transaction begins a level
 * when it is constructed: level 0 is BEGIN, COMMIT and ROLLBACK, and deeper levels are the
 * savepoints sp1, sp2 and so on. When a failed step makes SQLite leave the transaction, the
 * connection marks it lost, and new statements, begins and commits throw that error until the
 * outermost level rolls back.
 */
#include "data/Db.h"

#include <sqlite3.h>

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

DbError::DbError(const QString& reason, int code, const QString& statement)
    : std::runtime_error(reason.toStdString()), code_(code), reason_(reason), statement_(statement)
{
}

bool DbError::isBusy() const
{
    // The low byte of an extended result code is its primary code, and extended codes are switched
    // on at open, so SQLITE_BUSY_SNAPSHOT reduces to SQLITE_BUSY here.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DbError::isNotADatabase() const
{
    const int primary = code_ & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool DbError::isDiskFull() const { return (code_ & 0xff) == SQLITE_FULL; }

bool DbError::isIoError() const { return (code_ & 0xff) == SQLITE_IOERR; }

bool IsDiskFailure(const std::exception& error)
{
    // Only a DbError can be a disk failure; an exception of any other type gives false.
    const auto* db = dynamic_cast<const DbError*>(&error);
    return db && (db->isDiskFull() || db->isIoError());
}

QString DiskFailureCause(const std::exception& error)
{
    // An empty result means no disk failure, and UserErrorText relies on that to choose its
    // branch.
    const auto* db = dynamic_cast<const DbError*>(&error);
    if (db && db->isDiskFull())
        return QStringLiteral("The disk is full");
    if (db && db->isIoError())
        return QStringLiteral("The disk could not be read or written");
    return QString();
}

QString ErrorReason(const std::exception& error)
{
    // Logs the failing statement for the maintainer and returns a reason for the user. A busy
    // database gets a fixed phrase. Otherwise SQLite's own message is used without its trailing
    // full stop, because UserErrorText adds one; 'disk I/O error.' becomes 'disk I/O error'.
    if (const auto* db = dynamic_cast<const DbError*>(&error)) {
        if (!db->statement().isEmpty())
            qWarning("database error in \"%s\": %s", qUtf8Printable(db->statement()), qUtf8Printable(db->reason()));
        if (db->isBusy())
            return QStringLiteral("the books are in use by another program");
        QString reason = db->reason().trimmed();
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        return reason;
    }
    qWarning("error: %s", error.what());
    return QString::fromUtf8(error.what());
}

QString UserErrorText(const std::exception& error)
{
    // The first matching case decides the message, so a busy or disk error never falls through to
    // the general text.
    if (dynamic_cast<const MoneyOverflow*>(&error))
        return MoneyTooLargeMessage();
    if (const auto* db = dynamic_cast<const DbError*>(&error); db && db->isBusy()) {
        ErrorReason(error);  // logs the statement
        return QStringLiteral("The books are in use by another program. Please try again later.");
    }
    if (const QString cause = DiskFailureCause(error); !cause.isEmpty()) {
        ErrorReason(error);  // logs the statement
        return cause + QStringLiteral(": the command was not completed. Please make room on the disk and try again.");
    }
    // A DbError with the reason 'no such table: X' gives 'The database could not complete the
    // step: no such table: X.'.
    const QString prefix = dynamic_cast<const DbError*>(&error) ? QStringLiteral("The database could not complete the step: %1.")
                                                                 : QStringLiteral("The command could not be completed: %1.");
    return prefix.arg(ErrorReason(error));
}

namespace DbDate {
QDate zero() { return QDate(1899, 12, 30); }
// Dates are stored as yyyy-MM-dd text, and an invalid date becomes a null string.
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
    // An invalid date stores no text, so it never reaches SQL as an empty string.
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
[[noreturn]] void fail(sqlite3* db, const QString& statement, int rc)
{
    // With a handle, the connection's last message is used; without one (open failed before a
    // handle existed), only the generic text for the code is available.
    throw DbError(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc, statement);
}

// Column names are found without regard to case, as SQL names them. The hash
// folds ASCII letters itself, so that looking up a name, which every named read of
// a row does, allocates nothing.
std::size_t foldedHash(QStringView s)
{
    // 64-bit FNV-1a over the folded UTF-16 units. 'Konto_Nr' and 'KONTO_NR' must hash alike,
    // because buildColumnMap hashes the lowered name while columnIndex hashes the name as the
    // caller gave it.
    std::size_t h = 14695981039346656037ull;
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + ('a' - 'A'));
        else if (u >= 0x80)
            u = char16_t(QChar::toLower(char32_t(u)));
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

// Whether name, in any case, is the lower-case column name lowered.
bool sameColumnName(QStringView lowered, QStringView name)
{
    // A length difference or any non-ASCII unit falls back to lower-casing the whole name. Pure
    // ASCII names are compared in place without allocating. The comparison is what separates two
    // names that share a hash.
    if (lowered.size() != name.size())
        return lowered == QStringView(name.toString().toLower());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t u = name[i].unicode();
        if (u >= 0x80)
            return lowered == QStringView(name.toString().toLower());
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + ('a' - 'A'));
        if (u != lowered[i].unicode())
            return false;
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------- Query

Query::Query(Connection& db, const QString& sql) : db_(&db), sql_(sql)
{
    // The statement is prepared at once, so a syntax error or an unknown table throws here, before
    // anything is bound.
    if (!db.isOpen())
        throw DbError(QStringLiteral("no database is open"));
    QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db.handle(), sql, rc);
    // There is one slot per parameter plus one, because SQLite numbers parameters from 1: with
    // ':a' and ':b' there are three slots, and slot 0 stays unused. The slots keep the bytes of
    // bound texts and blobs alive.
    bound_.resize(size_t(sqlite3_bind_parameter_count(stmt_)) + 1);
}

Query::~Query()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

// The source gives up its statement, so only one destructor finalizes it. The byte arrays in the
// bound buffers move without moving their data, so SQLite's pointers stay valid.
Query::Query(Query&& o) noexcept
    : db_(o.db_), stmt_(o.stmt_), sql_(std::move(o.sql_)), bound_(std::move(o.bound_)), hasRow_(o.hasRow_),
      columns_(std::move(o.columns_)), columnsBuilt_(o.columnsBuilt_)
{
    o.stmt_ = nullptr;
}

Query& Query::bind(const QString& name, const SqlValue& value)
{
    // Names work with or without the colon: 'Konto_Nr' and ':Konto_Nr' bind the same parameter.
    QString n = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    QByteArray key = n.toUtf8();
    int idx = sqlite3_bind_parameter_index(stmt_, key.constData());
    // The exact lookup misses a name written in another case, such as ':konto_nr' against
    // ':Konto_Nr' in the SQL. The fallback then binds every parameter whose name matches without
    // regard to case. A name found by neither lookup throws rather than being ignored.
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
        throw DbError(QStringLiteral("unknown parameter %1").arg(n), 0, sql_);
    }
    return bind(idx, value);
}

void Query::rewindForBinding()
{
    // SQLite refuses to bind to a statement that has begun stepping, so a statement with a current
    // row or in progress is reset first. Binding therefore ends any iteration under way, while
    // earlier bindings stay, since a reset does not clear them.
    if (hasRow_ || sqlite3_stmt_busy(stmt_)) {
        sqlite3_reset(stmt_);
        hasRow_ = false;
    }
}

Query& Query::bind(int idx, const SqlValue& value)
{
    rewindForBinding();
    int rc = SQLITE_OK;
    const auto& s = value.storage();
    // Each storage alternative goes to its own SQLite bind function, and the empty alternative
    // binds NULL.
    if (std::holds_alternative<std::monostate>(s)) {
        rc = sqlite3_bind_null(stmt_, idx);
    } else if (auto i = std::get_if<std::int64_t>(&s)) {
        rc = sqlite3_bind_int64(stmt_, idx, *i);
    } else if (auto d = std::get_if<double>(&s)) {
        rc = sqlite3_bind_double(stmt_, idx, *d);
    } else if (auto t = std::get_if<QString>(&s)) {
        // The UTF-8 buffer is kept until the parameter is bound again, so SQLite
        // need not copy it (a moved QByteArray keeps its data in place).
        QByteArray u = t->toUtf8();
        rc = sqlite3_bind_text(stmt_, idx, u.constData(), int(u.size()), SQLITE_STATIC);
        // The buffer is stored only after a successful bind. Replacing the slot releases the
        // previous value's bytes, which SQLite no longer points to.
        if (rc == SQLITE_OK)
            bound_.at(size_t(idx)) = std::move(u);
    } else if (auto b = std::get_if<QByteArray>(&s)) {
        QByteArray shared = *b;  // implicitly shared: no copy of the bytes
        rc = sqlite3_bind_blob(stmt_, idx, shared.constData(), int(shared.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK)
            bound_.at(size_t(idx)) = std::move(shared);
    }
    if (rc != SQLITE_OK)
        fail(db_->handle(), sql_, rc);
    return *this;
}

void Query::failStep(int rc)
{
    // The message is read first. The failure is noted before the throw, so the connection learns
    // whether this step made SQLite leave the transaction.
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db_->handle()));
    // Rewind so that the statement can be run again after the caller handled the error.
    sqlite3_reset(stmt_);
    db_->noteFailure(rc);
    throw DbError(reason, rc, sql_);
}

bool Query::next()
{
    // The check runs only before the first row; while rows are being read, the statement has
    // already passed it.
    if (!hasRow_)
        db_->requireTransactionIntact();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    if (rc == SQLITE_DONE)
        return false;
    failStep(rc);
}

void Query::exec()
{
    // A statement that was being read is rewound, so exec runs it from the start with its current
    // bindings.
    if (hasRow_ || sqlite3_stmt_busy(stmt_))
        sqlite3_reset(stmt_);
    hasRow_ = false;
    // A statement must never run on its own while its caller believes it is
    // inside a transaction that SQLite has already rolled back.
    db_->requireTransactionIntact();
    int rc;
    // Rows are stepped past and dropped, so a statement that returns rows still completes through
    // exec.
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        failStep(rc);
    // Reset at once, so the statement holds no open cursor or read lock between runs.
    sqlite3_reset(stmt_);
}

void Query::reset()
{
    // Ends reading early; the bindings remain for the next run.
    sqlite3_reset(stmt_);
    hasRow_ = false;
}

int Query::columnCount() const { return sqlite3_column_count(stmt_); }

QString Query::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

void Query::buildColumnMap() const
{
    // Built at the first named read and kept for the statement's lifetime. Each name is lowered
    // once here, not at every lookup.
    if (columnsBuilt_)
        return;
    const int n = sqlite3_column_count(stmt_);
    columns_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i)).toLower();
        const std::size_t hash = foldedHash(name);
        columns_.push_back({hash, std::move(name), i});
    }
    // By hash, and of two columns with one name the first selected first: a lookup
    // takes the first that matches.
    std::stable_sort(columns_.begin(), columns_.end(), [](const ColumnName& a, const ColumnName& b) { return a.hash < b.hash; });
    columnsBuilt_ = true;
}

int Query::columnIndex(const QString& name) const
{
    buildColumnMap();
    // lower_bound finds the first entry with this hash, and entries that share it are compared by
    // name. A hash collision between two names still yields the right column, and -1 means the
    // name is not selected.
    const std::size_t hash = foldedHash(name);
    auto it = std::lower_bound(columns_.begin(), columns_.end(), hash,
                               [](const ColumnName& c, std::size_t h) { return c.hash < h; });
    for (; it != columns_.end() && it->hash == hash; ++it)
        if (sameColumnName(it->lowered, name))
            return it->index;
    return -1;
}

int Query::requireColumn(const QString& name) const
{
    // Named reads need a current row, that is, a next() that returned true. Before the first row
    // or after the last, they throw instead of reading a finished statement.
    if (!hasRow_)
        throw DbError(QStringLiteral("no current row for column %1").arg(name), 0, sql_);
    int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("column %1 not selected").arg(name), 0, sql_);
    return i;
}

SqlValue Query::value(int i) const
{
    // The stored type of the column decides the alternative. Text and blobs are copied out of
    // SQLite's buffer, so the value stays valid after the next step.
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

int Query::requirePlace(int i) const
{
    if (!hasRow_)
        throw DbError(QStringLiteral("no current row for column %1").arg(i), 0, sql_);
    if (i < 0 || i >= sqlite3_column_count(stmt_))
        throw DbError(QStringLiteral("column %1 not selected").arg(i), 0, sql_);
    return i;
}

bool Query::isNull(const QString& name) const { return isNull(requireColumn(name)); }
QString Query::text(const QString& name) const { return text(requireColumn(name)); }
std::int64_t Query::integer(const QString& name) const { return integer(requireColumn(name)); }
double Query::real(const QString& name) const { return real(requireColumn(name)); }

// Reads by position check the row and the range. NULL reads as an empty string, 0 or 0.0, so a
// caller that must tell NULL from zero asks isNull first.
bool Query::isNull(int i) const { return sqlite3_column_type(stmt_, requirePlace(i)) == SQLITE_NULL; }

QString Query::text(int i) const
{
    requirePlace(i);
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)), sqlite3_column_bytes(stmt_, i));
}

std::int64_t Query::integer(int i) const
{
    requirePlace(i);
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_FLOAT:
        // A real is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(sqlite3_column_double(stmt_, i));
    default:
        return sqlite3_column_int64(stmt_, i);
    }
}

double Query::real(int i) const
{
    requirePlace(i);
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL)
        return 0.0;
    return sqlite3_column_double(stmt_, i);
}

Money Query::money(const QString& name) const { return moneyAt(requireColumn(name), name); }
Money Query::money(int i) const { return moneyAt(requirePlace(i), columnName(i)); }

Money Query::moneyAt(int i, const QString& name) const
{
    // A NULL amount returns whatever value MoneyFromSqlValue leaves in it and is not an error.
    // Text that is no number and amounts out of range throw with SQLITE_MISMATCH and SQLITE_RANGE,
    // so they are never taken for disk failures.
    const SqlMoney m = MoneyFromSqlValue(value(i));
    switch (m.status) {
    case SqlMoney::Ok:
    case SqlMoney::Null:
        return m.value;
    case SqlMoney::NotANumber:
        throw DbError(QStringLiteral("the amount in column %1 is not a number").arg(name), SQLITE_MISMATCH, sql_);
    case SqlMoney::OutOfRange:
        break;
    }
    throw DbError(QStringLiteral("the amount in column %1 is too large").arg(name), SQLITE_RANGE, sql_);
}

SqlMoney MoneyFromSqlValue(const SqlValue& value)
{
    SqlMoney out;
    const auto& s = value.storage();
    auto fromReal = [&out](double d) {
        // Ten-thousandths as a real: nearest integer, ties to even (the default
        // rounding mode); 2^63 and beyond do not fit.
        if (!std::isfinite(d) || !(std::fabs(d) < 9223372036854775807.0)) {
            out.status = SqlMoney::OutOfRange;
            return;
        }
        // Ties go to the even neighbour: '2.5' rounds to 2 and '3.5' to 4.
        const double r = std::nearbyint(d);
        // Below -MaxRaw is out of range even when the value fits an int64, as in the integer
        // branch.
        if (r < -double(Money::MaxRaw)) {
            out.status = SqlMoney::OutOfRange;
            return;
        }
        out.value = Money::fromRaw(static_cast<std::int64_t>(r));
        out.status = SqlMoney::Ok;
    };
    // A NULL matches no branch, so out keeps SqlMoney's default status and value.
    if (auto i = std::get_if<std::int64_t>(&s)) {
        if (*i < -Money::MaxRaw) {
            out.status = SqlMoney::OutOfRange;
        } else {
            out.value = Money::fromRaw(*i);
            out.status = SqlMoney::Ok;
        }
    } else if (auto d = std::get_if<double>(&s)) {
        fromReal(*d);
    } else if (auto t = std::get_if<QString>(&s)) {
        const QString text = t->trimmed();
        // Blank or whitespace-only text is an Ok amount with the default value, not NULL.
        if (text.isEmpty()) {
            out.status = SqlMoney::Ok;
            return out;
        }
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // Integer text goes through the integer branch, so '125000' and 125000 give the same
        // amount without passing through a double.
        if (ok) {
            return MoneyFromSqlValue(SqlValue(n));
        }
        const double d = text.toDouble(&ok);  // C locale: '12.50', '1e3'
        if (!ok) {
            out.status = SqlMoney::NotANumber;
            return out;
        }
        fromReal(d);
    } else if (std::holds_alternative<QByteArray>(s)) {
        out.status = SqlMoney::NotANumber;
    }
    return out;
}

// Text that is no date, and NULL, give an invalid QDate rather than an error.
QDate Query::date(const QString& name) const { return DbDate::fromText(text(name)); }
QDate Query::date(int i) const { return DbDate::fromText(text(i)); }

QByteArray Query::blob(const QString& name) const
{
    // The name lookup checks for a current row. A NULL or zero-length blob gives an empty array,
    // because SQLite returns no pointer for either.
    int i = requireColumn(name);
    const void* p = sqlite3_column_blob(stmt_, i);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)) : QByteArray();
}

// ---------------------------------------------------------------- Connection

Connection::~Connection() { close(); }

void Connection::open(const QString& path, Mode mode)
{
    // Any open database is closed first, which rolls back an unfinished transaction, so one
    // Connection holds at most one file.
    close();
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    // ReadOnly replaces the flags instead of adding to them, because SQLite takes exactly one of
    // READONLY and READWRITE.
    if (mode == Mode::ReadOnly)
        flags = SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    // The same bytes the file functions use for this name, so SQLite opens the
    // very file that was checked or copied.
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may return a handle even when opening fails. Its message is preferred to the
        // generic text, and the handle is closed so it does not leak.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        if (db)
            sqlite3_close(db);
        throw DbError(reason, rc);
    }
    db_ = db;
    path_ = path;
    depth_ = 0;
    lost_ = false;
    lostCode_ = 0;
    // A step waits up to two seconds for another program's lock before it fails as busy, which
    // UserErrorText reports as the books being in use.
    sqlite3_busy_timeout(db_, 2000);
    // DbError masks these extended codes down to their primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Each posted entry runs in a savepoint; keeping its statement journal in memory
    // spares a temporary file write for every booking of a long batch.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

void Connection::finalizeLevelStatements()
{
    // The cached BEGIN, COMMIT, ROLLBACK and savepoint statements belong to the handle, so they
    // are finalized before the handle closes.
    for (sqlite3_stmt** st : {&begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    for (auto& level : savepoints_)
        for (sqlite3_stmt*& st : level)
            sqlite3_finalize(st);
    savepoints_.clear();
}

void Connection::close()
{
    if (db_) {
        // An unfinished transaction is rolled back explicitly before the handle is closed.
        if (depth_ > 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        finalizeLevelStatements();
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
    depth_ = 0;
    lost_ = false;
    lostCode_ = 0;
}

void Connection::execScript(const QString& sql)
{
    // Runs SQL text that may hold several statements and no parameters. Execution stops at the
    // first failing statement, and the statements before it have already run.
    if (!db_)
        throw DbError(QStringLiteral("no database is open"));
    requireTransactionIntact();
    char* err = nullptr;
    QByteArray u = sql.toUtf8();
    int rc = sqlite3_exec(db_, u.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        noteFailure(rc);
        throw DbError(msg, rc, sql);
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
    // Only the first column of the first row is read, and no row gives the default SqlValue. A MAX
    // over an empty table returns one row holding NULL, which reads the same.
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
    // count(*) always yields one integer row, so reading it as an integer matches what it holds.
    // Names are compared without regard to case.
    return !v.isNull() && std::get<std::int64_t>(v.storage()) > 0;
}

sqlite3_stmt* Connection::levelStatement(Level kind, int level)
{
    // level is the depth before a begin, or the depth of the level being ended. Level 0 is the
    // transaction itself and level n the savepoint spn. Each statement is prepared once per kind
    // and level and cached until close, so a third nested Transaction begins with 'SAVEPOINT sp2'
    // and ends with 'RELEASE sp2' or 'ROLLBACK TO sp2'.
    if (!db_)
        throw DbError(QStringLiteral("no database is open"));
    auto prepare = [this](sqlite3_stmt*& st, const QByteArray& sql) {
        if (!st && sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            fail(db_, QString::fromUtf8(sql), sqlite3_errcode(db_));
        return st;
    };
    if (level == 0) {
        switch (kind) {
        case Level::Begin: return prepare(begin_, "BEGIN");
        case Level::Release: return prepare(commit_, "COMMIT");
        case Level::RollbackTo: return prepare(rollback_, "ROLLBACK");
        }
    }
    if (savepoints_.size() < size_t(level))
        savepoints_.resize(size_t(level), {nullptr, nullptr, nullptr});
    auto& cached = savepoints_[size_t(level) - 1];
    const QByteArray name = "sp" + QByteArray::number(level);
    switch (kind) {
    case Level::Begin: return prepare(cached[0], "SAVEPOINT " + name);
    case Level::Release: return prepare(cached[1], "RELEASE " + name);
    case Level::RollbackTo: return prepare(cached[2], "ROLLBACK TO " + name);
    }
    return nullptr;
}

int Connection::stepLevel(sqlite3_stmt* st)
{
    // The statement is reset at once, so the cached statement can be stepped at the next level
    // change; the step's code is still returned.
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc;
}

void Connection::noteFailure(int rc)
{
    // After a disk-full or I/O error SQLite may have rolled back the whole
    // transaction on its own; the levels above must not go on as if it were there.
    if (db_ && depth_ > 0 && sqlite3_get_autocommit(db_) && !lost_) {
        lost_ = true;
        lostCode_ = rc;
    }
}

void Connection::requireTransactionIntact() const
{
    // The error that ended the transaction goes on, so that every level above
    // reports the same cause (a full disk) rather than a rollback of unknown origin.
    if (lost_)
        throw DbError(QStringLiteral("the transaction was rolled back after an earlier error"),
                      lostCode_ != 0 ? lostCode_ : SQLITE_ABORT);
}

void Connection::beginLevel()
{
    requireTransactionIntact();
    sqlite3_stmt* st = levelStatement(Level::Begin, depth_);
    // depth_ grows only after the statement succeeds, so a failed begin leaves the levels as they
    // were.
    if (const int rc = stepLevel(st); rc != SQLITE_DONE) {
        noteFailure(rc);
        fail(db_, QString::fromUtf8(sqlite3_sql(st)), sqlite3_errcode(db_));
    }
    ++depth_;
}

void Connection::commitLevel()
{
    // With no open level, a commit does nothing. In a lost transaction the check throws before
    // anything is released, the Transaction stays active, and its destructor rolls the level back.
    if (depth_ <= 0)
        return;
    requireTransactionIntact();
    sqlite3_stmt* st = levelStatement(Level::Release, depth_ - 1);
    if (const int rc = stepLevel(st); rc != SQLITE_DONE) {
        noteFailure(rc);
        fail(db_, QString::fromUtf8(sqlite3_sql(st)), sqlite3_errcode(db_));
    }
    --depth_;
}

void Connection::rollbackLevel()
{
    if (depth_ <= 0 || !db_)
        return;
    // Ending the outermost level ends the transaction and clears the lost mark, so the connection
    // can be used again.
    if (depth_ == 1) {
        // Fails harmlessly when SQLite already rolled the transaction back.
        if (!sqlite3_get_autocommit(db_))
            stepLevel(levelStatement(Level::RollbackTo, 0));
        lost_ = false;
        lostCode_ = 0;
    } else if (!lost_) {
        // The savepoint is undone and then released, so the enclosing level goes on.
        const bool undone = stepLevel(levelStatement(Level::RollbackTo, depth_ - 1)) == SQLITE_DONE
                            && stepLevel(levelStatement(Level::Release, depth_ - 1)) == SQLITE_DONE;
        // If undoing the savepoint fails or leaves SQLite outside any transaction, the enclosing
        // levels are marked lost and report SQLITE_ABORT.
        if (!undone || sqlite3_get_autocommit(db_))
            lost_ = true;
    }
    --depth_;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& db) : db_(db) { db_.beginLevel(); }

Transaction::~Transaction()
{
    // A Transaction that was neither committed nor rolled back, for example because an exception
    // left its scope, rolls its level back.
    if (active_)
        db_.rollbackLevel();
}

void Transaction::commit()
{
    // Commit and rollback each act once; later calls, and the destructor after them, do nothing.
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
