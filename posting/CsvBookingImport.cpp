#include "posting/CsvBookingImport.h"

#include "data/ContoCollection.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "platform/AppContext.h"
#include "platform/SilentUi.h"
#include "posting/BuchungsErfassung.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <vector>
#include <unordered_map>

using namespace CsvBookingLine;

const QString CsvBookingImport::OpeningBalanceName = QStringLiteral("Opening balance real accounts");
const QString CsvBookingImport::SuccessMessage = QStringLiteral("Transactions were imported successfully!");

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CsvBookingImport", text);
}

// While the import runs, the engine's messages go nowhere: they are gathered per
// line from its results and shown together at the end.
struct UiSwap {
    AppContext& app;
    Ui* saved;
    SilentUi quiet;
    explicit UiSwap(AppContext& a) : app(a), saved(a.ui) { app.ui = &quiet; }
    ~UiSwap() { app.ui = saved; }
};

// The chart cache's finders as hash lookups built once per run; the first match
// in the finders' own order wins, as there.
class AccountIndex {
public:
    explicit AccountIndex(const TContoCollection* cs)
    {
        if (!cs)
            return;
        for (const KontoList* l : {&cs->Aktiven_KList, &cs->Passiven_KList, &cs->Aufwand_KList, &cs->Ertrag_KList,
                                   &cs->Debitoren_KList, &cs->Kreditoren_KList, &cs->Eroeffnung_KList})
            for (const KontoPtr& k : *l)
                general_.emplace(k->Konto_Nr, k);
        for (const KontoPtr& k : cs->Debitoren_KList)
            customers_.emplace(k->Konto_Nr, k);
        for (const KontoPtr& k : cs->Kreditoren_KList)
            suppliers_.emplace(k->Konto_Nr, k);
    }
    KontoPtr FindKonto(int nr) const { return find(general_, nr); }
    KontoPtr FindDebitorKonto(int nr) const { return find(customers_, nr); }
    KontoPtr FindKreditorKonto(int nr) const { return find(suppliers_, nr); }

private:
    using Map = std::unordered_map<int, KontoPtr>;
    static KontoPtr find(const Map& m, int nr)
    {
        auto it = m.find(nr);
        return it == m.end() ? nullptr : it->second;
    }
    Map general_, customers_, suppliers_;
};

// The ledger sums of the accounts a run touches, so that a line whose rows
// would carry an account's sums beyond the range of amounts is refused as that
// line instead of failing the balances at the end. The positive and the negative
// rows are summed apart: the balances are summed in the order of an index, not of
// writing, so every partial sum must fit, and it does when both of these fit.
class BalanceGuard {
public:
    explicit BalanceGuard(Connection& db)
        : lastRow_(LastLedgerRow(db)),
          newRows_(db, QStringLiteral("SELECT rowid, Konto_Nr, SHBasis, SH FROM KONTOPOSITION WHERE rowid > :R")),
          earlier_(db, QStringLiteral(
                           "SELECT SUM(CASE WHEN SHBasis > 0 THEN SHBasis END), SUM(CASE WHEN SHBasis < 0 THEN SHBasis END),"
                           " SUM(CASE WHEN SH > 0 THEN SH END), SUM(CASE WHEN SH < 0 THEN SH END)"
                           " FROM KONTOPOSITION WHERE Konto_Nr = :K AND rowid <= :R"))
    {
    }

    // Takes in the rows written since the last call; false, and nothing taken in,
    // when a sum would leave the range of amounts (the caller then takes the rows back).
    bool admit()
    {
        // A line writes a handful of rows: the accounts it touches are few.
        next_.clear();
        std::int64_t last = lastRow_;
        try {
            newRows_.reset();
            newRows_.bind(QStringLiteral("R"), lastRow_);
            while (newRows_.next()) {
                last = std::max(last, integer(newRows_.value(0)));
                const std::int64_t konto = integer(newRows_.value(1));
                if (konto == 0)
                    continue;  // no account, or the group placeholders: no balance
                auto it = std::find_if(next_.begin(), next_.end(), [&](const auto& e) { return e.first == konto; });
                if (it == next_.end())
                    it = next_.insert(next_.end(), {konto, sumsOf(konto)});
                it->second.add(amount(newRows_.value(2)), amount(newRows_.value(3)));
            }
        } catch (const MoneyOverflow&) {
            return false;
        }
        for (const auto& [konto, s] : next_)
            sums_[konto] = s;
        lastRow_ = last;
        return true;
    }

private:
    struct Sums {
        Money basisUp, basisDown, up, down;
        void add(Money basis, Money sh)
        {
            (basis.raw() > 0 ? basisUp : basisDown) += basis;
            (sh.raw() > 0 ? up : down) += sh;
        }
    };
    static std::int64_t integer(const SqlValue& v)
    {
        if (const auto* i = std::get_if<std::int64_t>(&v.storage()))
            return *i;
        return v.toVariant().toLongLong();
    }
    static Money amount(const SqlValue& v)
    {
        if (const auto* i = std::get_if<std::int64_t>(&v.storage()))
            return Money::fromRaw(*i);  // throws MoneyOverflow below the range
        const SqlMoney m = MoneyFromSqlValue(v);
        if (m.status == SqlMoney::OutOfRange)
            throw MoneyOverflow();
        return m.value;
    }
    Sums sumsOf(std::int64_t konto)
    {
        if (auto it = sums_.find(konto); it != sums_.end())
            return it->second;
        earlier_.reset();
        earlier_.bind(QStringLiteral("K"), konto).bind(QStringLiteral("R"), lastRow_);
        Sums s;
        if (earlier_.next()) {
            s.basisUp = amount(earlier_.value(0));
            s.basisDown = amount(earlier_.value(1));
            s.up = amount(earlier_.value(2));
            s.down = amount(earlier_.value(3));
        }
        return s;
    }

    std::int64_t lastRow_ = 0;
    std::vector<std::pair<std::int64_t, Sums>> next_;
    Query newRows_;
    Query earlier_;
    std::unordered_map<std::int64_t, Sums> sums_;
};

enum class Partner { None, DebitCustomer, CreditCustomer, DebitSupplier, CreditSupplier };

// Posts the lines that read through the engine, each with its accounts named as
// the engine's own entries name them.
class LinePoster {
public:
    LinePoster(const AccountIndex& accounts, TBuchungsErfassung& engine, QDate today,
               std::vector<CsvBookingImport::LineMessage>& messages)
        : accounts_(accounts), engine_(engine), today_(today), messages_(messages)
    {
    }

    // Posts one line that read; returns the message of a line that is skipped
    // (empty when the engine's own messages, noted already, say why).
    std::optional<QString> post(const CsvRecord& record, Fields f, const Carry& carry)
    {
        Names names = partnerOf(f);
        // "0" repeats the last account given on that side.
        if (f.debit == 0)
            f.debit = carry.lastDebit;
        else if (f.credit == 0)
            f.credit = carry.lastCredit;
        nameTheOtherSide(names, f);

        // The engine's own entries are "<number> <name>"; one it does not list is not booked.
        const QString debitRef = QString::number(f.debit) + QLatin1Char(' ') + names.debit;
        const QString creditRef = QString::number(f.credit) + QLatin1Char(' ') + names.credit;
        if (names.debit.isEmpty() || engine_.cbSoll.IndexOf(debitRef) < 0)
            return QString::number(f.debit) + QStringLiteral(" not found in accounts!");
        if (names.credit.isEmpty() || engine_.cbHaben.IndexOf(creditRef) < 0)
            return QString::number(f.credit) + QStringLiteral(" not found in accounts!");
        return postEntry(record, entryOf(f, names.partner, debitRef, creditRef));
    }

private:
    struct Names {
        Partner partner = Partner::None;
        QString debit, credit;
    };

    // The opening-balance name, then the first partner found: customers before
    // suppliers, debit before credit; the partner's side takes its name.
    Names partnerOf(const Fields& f) const
    {
        Names n;
        if (f.debit == OpeningAccount)
            n.debit = CsvBookingImport::OpeningBalanceName;
        else if (f.credit == OpeningAccount)
            n.credit = CsvBookingImport::OpeningBalanceName;

        if (KontoPtr k = accounts_.FindDebitorKonto(f.debit)) {
            n.partner = Partner::DebitCustomer;
            n.debit = k->Konto_Name;
        } else if (KontoPtr k = accounts_.FindDebitorKonto(f.credit)) {
            n.partner = Partner::CreditCustomer;
            n.credit = k->Konto_Name;
        } else if (KontoPtr k = accounts_.FindKreditorKonto(f.debit)) {
            n.partner = Partner::DebitSupplier;
            n.debit = k->Konto_Name;
        } else if (KontoPtr k = accounts_.FindKreditorKonto(f.credit)) {
            n.partner = Partner::CreditSupplier;
            n.credit = k->Konto_Name;
        }
        return n;
    }

    // The names the partner and the opening balance left open come from the chart.
    void nameTheOtherSide(Names& n, const Fields& f) const
    {
        if (n.partner == Partner::DebitCustomer || n.partner == Partner::DebitSupplier) {
            n.credit = nameOf(f.credit);
        } else if (n.partner != Partner::None) {
            n.debit = nameOf(f.debit);
        } else if (f.debit == OpeningAccount) {
            n.credit = nameOf(f.credit);
        } else if (f.credit == OpeningAccount) {
            n.debit = nameOf(f.debit);
        } else {
            n.debit = nameOf(f.debit);
            n.credit = nameOf(f.credit);
        }
    }

    QString nameOf(int nr) const
    {
        KontoPtr k = accounts_.FindKonto(nr);
        return k ? k->Konto_Name : QString();
    }

    TBuchungsErfassung::Entry entryOf(const Fields& f, Partner partner, const QString& debitRef,
                                      const QString& creditRef) const
    {
        TBuchungsErfassung::Entry e;
        e.BelegDatum = f.date;
        e.BuchungsDatum = today_;
        e.Text = f.text;
        e.Soll = debitRef;
        e.Haben = creditRef;
        // A payment names the item it pays and carries the number as its own too.
        e.Beleg_Nr = f.Beleg_Nr;
        if (partner == Partner::DebitSupplier || partner == Partner::CreditCustomer)
            e.OPBeleg_Nr = f.Beleg_Nr;
        e.BasisBetrag = f.amount;
        e.FWBetrag = f.amount;
        // A payment takes its cash discount when it is due.
        e.StateDiscount = true;
        return e;
    }

    std::optional<QString> postEntry(const CsvRecord& record, const TBuchungsErfassung::Entry& e)
    {
        const TBuchungsErfassung::PostResult r = engine_.post(e);
        for (const QString& m : r.messages)
            messages_.push_back({record.line, m});
        if (!r.posted)
            return r.messages.contains(r.message) ? QString() : r.message;
        return std::nullopt;
    }

    const AccountIndex& accounts_;
    TBuchungsErfassung& engine_;
    const QDate today_;
    std::vector<CsvBookingImport::LineMessage>& messages_;
};

// Posts a line in a savepoint of its own, taken back when the books could not
// hold its amounts.
std::optional<QString> postWithinRange(Connection& db, BalanceGuard& balances, LinePoster& poster,
                                       const CsvRecord& record, const Fields& f, const Carry& carry)
{
    Transaction line(db);
    std::optional<QString> skipped;
    try {
        skipped = poster.post(record, f, carry);
    } catch (const MoneyOverflow&) {
        line.rollback();
        return MoneyTooLargeMessage();
    }
    if (!skipped && !balances.admit()) {
        line.rollback();
        return tr("The books cannot hold this amount: an account's balance would leave the range of amounts.");
    }
    line.commit();
    return skipped;
}

int dataLines(const CsvDocument& doc)
{
    int lines = 0;
    for (size_t i = 1; i < doc.records.size(); ++i)
        if (!doc.records[i].blank)
            ++lines;
    return lines;
}

// Reads and posts every data line within the import's transaction, counting
// each in `result`. A failure of the database, not of a line, ends the loop and
// keeps the lines posted before it; so does a cancel, which the caller undoes.
void importLines(Connection& db, const CsvDocument& doc, const std::vector<int>& columns, const Context& context,
                 LinePoster& poster, const CsvBookingImport::Options& options, CsvBookingImport::Result& result)
{
    BalanceGuard balances(db);
    auto note = [&](int line, const QString& text) { result.messages.push_back({line, text}); };
    Carry carry;
    int done = 0;
    for (size_t i = 1; i < doc.records.size(); ++i) {
        const CsvRecord& record = doc.records[i];
        if (record.blank)
            continue;
        ++done;
        try {
            QString error;
            std::optional<QString> skipped;
            if (auto f = readFields(record, columns, context, carry, &error))
                skipped = postWithinRange(db, balances, poster, record, *f, carry);
            else
                skipped = error;
            if (skipped) {
                ++result.skipped;
                if (!skipped->isEmpty())
                    note(record.line, *skipped);
            } else {
                ++result.posted;
            }
        } catch (const std::exception& ex) {
            result.failure = UserErrorText(ex);
            note(record.line, result.failure);
            ++result.skipped;
            break;
        }
        if (options.progress && !options.progress(done, result.lines)) {
            result.cancelled = true;
            break;
        }
    }
}

}  // namespace

CsvBookingImport::CsvBookingImport(AppContext& app, TBuchungsErfassung& engine) : app_(app), engine_(engine) {}

CsvBookingImport::Result CsvBookingImport::run(const CsvDocument& doc, const QStringList& chosenNames,
                                               const Options& options)
{
    Result result;
    auto columns = assignRoles(doc, chosenNames, &result.refusal);
    if (!columns)
        return result;
    result.lines = dataLines(doc);

    const AccountIndex accounts(app_.cache());
    const Context context{options.locale, app_.today(), app_.AktBuchhaltung.Von, app_.AktBuchhaltung.Bis};
    UiSwap swap(app_);
    engine_.cxCheckBox1.Checked = false;
    engine_.Init();
    engine_.FormShow();
    LinePoster poster(accounts, engine_, context.today, result.messages);

    Connection& db = app_.UniDBConnection1;
    try {
        Transaction tx(db);
        importLines(db, doc, *columns, context, poster, options, result);
        if (result.cancelled) {
            tx.rollback();
            result.posted = 0;
        } else {
            UpdateSaldos(db);
            tx.commit();
            result.committed = true;
        }
    } catch (const std::exception& ex) {
        // The commit itself failed: the whole import rolled back.
        result.failure = UserErrorText(ex);
        result.posted = 0;
        result.committed = false;
    }
    engine_.FormClose();
    return result;
}

QString CsvBookingImport::summary(const Result& r)
{
    if (r.refused())
        return r.refusal + QLatin1Char('\n') + tr("Nothing was imported.");
    if (r.cancelled)
        return tr("The import was cancelled: nothing was imported.");
    if (!r.committed)
        return tr("The import failed: %1\nNothing was imported.").arg(r.failure);
    QString text = r.posted == r.lines
                       ? SuccessMessage
                       : tr("%1 of %2 lines were imported, %3 skipped.").arg(r.posted).arg(r.lines).arg(r.skipped);
    if (!r.failure.isEmpty())
        text += QLatin1Char('\n') + tr("The import stopped: %1").arg(r.failure);
    for (const LineMessage& m : r.messages)
        text += QLatin1Char('\n') + tr("Line %1: %2").arg(m.line).arg(m.text);
    return text;
}
