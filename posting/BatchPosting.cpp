#include "posting/BatchPosting.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "posting/BuchungsErfassung.h"
#include "posting/ComposedConsolidation.h"

#include <exception>
#include <map>
#include <vector>

namespace {
using TAccountCombo = TBuchungsErfassung::TAccountCombo;

// The reference the engine knows the row's account by: found by number, the
// stored text choosing between a general account and a partner of the same
// number; a renamed account still posts to the account the row was entered on.
// The picker is sorted by "<number> <name>", so the items of one number follow
// each other from where their prefix sorts.
QString currentReference(const TAccountCombo& cb, int nr, const QString& stored)
{
    if (nr == 0)
        return stored;
    const auto& items = cb.Items();
    const QString prefix = QString::number(nr) + QLatin1Char(' ');
    int first = -1;
    for (int i = cb.LowerBound(prefix); i < int(items.size()) && items[size_t(i)].Text.startsWith(prefix); ++i) {
        const auto& item = items[size_t(i)];
        if (!item.Data || item.Data->Konto_Nr != nr)
            continue;
        if (item.Text == stored)
            return stored;
        if (first < 0)
            first = i;
    }
    return first < 0 ? QString() : items[size_t(first)].Text;
}

// The document number consolidation works under.
QString documentNumber(const BatchPosting::Options& o, const QString& Beleg)
{
    return (o.variant == EntryVariant::Standard && o.BookingUpdated) ? QStringLiteral("-1") : Beleg;
}

}  // namespace

// Composed documents of the batch and how many of their lines the replay has yet to reach.
struct BatchPosting::Documents {
    std::map<QString, int> remaining;
    std::map<QString, bool> started;
    int open = 0;  // documents with lines replayed and lines still to come

    void lineReached(const QString& D)
    {
        auto it = remaining.find(D);
        if (it == remaining.end() || it->second == 0)
            return;
        bool& s = started[D];
        if (!s) {
            s = true;
            ++open;
        }
        if (--it->second == 0)
            --open;
    }
};

BatchPosting::BatchPosting(AppContext& app, TBuchungsErfassung& engine) : app_(app), engine_(engine) {}

QString BatchPosting::summaryText(EntryVariant variant)
{
    return variant == EntryVariant::Standard ? QStringLiteral("Composed Booking") : QStringLiteral("Split-Buchung");
}

int BatchPosting::batchSize(AppContext& app)
{
    return int(app.UniDBConnection1.scalar(QStringLiteral("SELECT count(*) FROM CBUCHUNG")).toVariant().toInt());
}

void BatchPosting::cleanRegister(const Options& o)
{
    Connection& db = app_.UniDBConnection1;
    // A composed document with fewer than two lines left in the batch is posted as ordinary lines.
    Query count(db, QStringLiteral("SELECT count(CBuchung_Nr) AS S_Count FROM CBUCHUNG WHERE Beleg_Nr = :B AND Split = 1"));
    Query del(db, QStringLiteral("DELETE FROM SBOOKINGINFO WHERE ID = :ID"));
    for (const ComposedDocument& doc : ComposedDocument::readAll(db)) {
        count.reset();
        count.bind(QStringLiteral("B"), documentNumber(o, doc.Beleg));
        count.next();
        if (count.integer(QStringLiteral("S_Count")) < 2) {
            del.reset();
            del.bind(QStringLiteral("ID"), doc.ID);
            del.exec();
        }
    }
}

void BatchPosting::unsetCostFlags()
{
    Connection& db = app_.UniDBConnection1;
    // The cost bookings of rows that stay in the batch stay batch cost bookings.
    db.exec(QStringLiteral("UPDATE KostenBuchung SET Stapel = 0 WHERE Stapel = 1 AND KBuchung_Nr NOT IN "
                           "(SELECT KostenBuchung_Nr FROM CBUCHUNG WHERE KostenBuchung_Nr IS NOT NULL)"));
    db.exec(QStringLiteral("UPDATE Kosten_ST_Positionen SET Stapel = 0 WHERE Stapel = 1 AND "
                           "(KBuchung_Nr IS NULL OR KBuchung_Nr NOT IN "
                           "(SELECT KostenBuchung_Nr FROM CBUCHUNG WHERE KostenBuchung_Nr IS NOT NULL))"));
}

namespace {
bool diskFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return IsDiskFailure(e);
    } catch (...) {
        return false;
    }
}
}  // namespace

BatchPosting::Result BatchPosting::bBookingOutClick(const Options& o)
{
    Connection& db = app_.UniDBConnection1;
    Result result;

    engine_.cxCheckBox1.Checked = false;
    engine_.Init();
    engine_.FormShow();
    engine_.SelChange = false;
    // However the run ends, the engine is closed and the import flag down again.
    struct Closing {
        AppContext& app;
        TBuchungsErfassung& engine;
        ~Closing()
        {
            app.ImportMode = false;
            engine.FormClose();
        }
    } closing{app_, engine_};

    std::exception_ptr failure;
    QString tailFailure;
    std::exception_ptr tailException;  // a full disk in the tail, kept with its cause
    {
        Transaction tx(db);
        const int firstNewBooking =
            int(db.scalar(QStringLiteral("SELECT coalesce(max(Buchung_Nr), 0) FROM BUCHUNG")).toVariant().toInt());
        const std::int64_t lastLedgerRow = LastLedgerRow(db);
        cleanRegister(o);

        std::vector<ComposedDocument> docs = ComposedDocument::readAll(db);
        Documents documents;
        {
            Query count(db, QStringLiteral("SELECT count(*) AS N FROM CBUCHUNG WHERE Beleg_Nr = :B AND Split = 1"));
            for (const ComposedDocument& doc : docs) {
                const QString D = documentNumber(o, doc.Beleg);
                count.reset();
                count.bind(QStringLiteral("B"), D);
                count.next();
                documents.remaining[D] = count.toInt(QStringLiteral("N"));
            }
        }

        app_.ImportMode = true;
        try {
            replay(o, result, documents);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        app_.ImportMode = false;

        try {
            Transaction tail(db);
            unsetCostFlags();
            ComposedConsolidation consolidation(app_, summaryText(o.variant), firstNewBooking);
            Query delDoc(db, QStringLiteral("DELETE FROM SBOOKINGINFO WHERE ID = :ID"));
            for (const ComposedDocument& doc : docs) {
                const QString D = documentNumber(o, doc.Beleg);
                // A document the run did not reach keeps its register row for the next posting.
                if (documents.remaining[D] > 0 && !documents.started[D])
                    continue;
                consolidation.consolidate(doc, D);
                delDoc.reset();
                delDoc.bind(QStringLiteral("ID"), doc.ID);
                delDoc.exec();
            }
            if (o.incrementalBalances)
                UpdateSaldosOfNewRows(db, app_.dm(), lastLedgerRow);
            else
                UpdateSaldos(db);
            tail.commit();
        } catch (const std::exception& e) {
            // Bookings without their balances or their summary would leave the
            // books out of step: the whole run goes back, every row with it.
            tailFailure = QStringLiteral("%1; nothing was posted, every row stays in the batch").arg(ErrorReason(e));
            if (IsDiskFailure(e))
                tailException = std::current_exception();
        }
        // On a full disk nothing of the run is kept, even where SQLite undid only
        // the one statement, so that "nothing was posted" holds.
        const bool diskFull = failure && diskFailure(failure);
        if (tailFailure.isEmpty() && !diskFull)
            tx.commit();
    }
    if (failure && diskFailure(failure)) {
        // The cause goes on as it was: the window names the full disk.
        result.posted = 0;
        result.refused.clear();
    } else if (!tailFailure.isEmpty()) {
        result.posted = 0;
        result.refused.clear();
        failure = tailException ? tailException : std::make_exception_ptr(DbError(tailFailure));
    }

    result.left = batchSize(app_);
    if (o.refreshMainWindow)
        o.refreshMainWindow();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void BatchPosting::replay(const Options& o, Result& result, Documents& docs)
{
    Connection& db = app_.UniDBConnection1;
    // The keys first: the rows are deleted while the run goes through them.
    std::vector<int> keys;
    {
        Query q(db, QStringLiteral("SELECT CBuchung_Nr FROM CBUCHUNG ORDER BY BelegDatum, CBuchung_Nr"));
        while (q.next())
            keys.push_back(q.toInt(QStringLiteral("CBuchung_Nr")));
    }
    result.total = int(keys.size());

    Query row(db, QStringLiteral("SELECT * FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
    Query del(db, QStringLiteral("DELETE FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
    bool stopAsked = false;

    for (int i = 0; i < int(keys.size()); ++i) {
        if (stopAsked && docs.open == 0) {
            result.cancelled = true;
            break;
        }
        row.reset();
        row.bind(QStringLiteral("N"), keys[i]);
        if (!row.next())
            continue;

        // Everything the engine gets comes from this row alone.
        TBuchungsErfassung::Entry e;
        e.BelegDatum = row.date(QStringLiteral("BelegDatum"));
        e.BuchungsDatum = row.date(QStringLiteral("BuchungsDatum"));
        e.Text = row.text(QStringLiteral("Text1"));
        e.Soll = currentReference(engine_.cbSoll, row.toInt(QStringLiteral("SollKonto_Nr")),
                                  row.text(QStringLiteral("Soll")));
        e.Haben = currentReference(engine_.cbHaben, row.toInt(QStringLiteral("HabenKonto_Nr")),
                                   row.text(QStringLiteral("Haben")));
        e.Beleg_Nr = row.text(QStringLiteral("Beleg_Nr"));
        const QString op = row.text(QStringLiteral("OPBeleg_Nr"));
        if (op != QLatin1String("0"))
            e.OPBeleg_Nr = op;
        e.BasisBetrag = row.money(QStringLiteral("BasisBetrag"));
        e.FWBetrag = row.money(QStringLiteral("Betrag"));
        e.MwSt_Code = row.text(QStringLiteral("MwSt_Code"));
        e.Split = row.integer(QStringLiteral("Split")) == 1;
        e.StateDiscount = !row.flag(QStringLiteral("NoDiscount"));
        const QString Beleg_Nr = e.Beleg_Nr;

        {
            Transaction sp(db);
            const TBuchungsErfassung::PostResult r = engine_.post(e);
            if (r.posted) {
                del.reset();
                del.bind(QStringLiteral("N"), keys[i]);
                del.exec();
                sp.commit();
                ++result.posted;
            } else {
                result.refused.push_back({keys[i], Beleg_Nr, r.message});
            }
        }
        if (e.Split)
            docs.lineReached(Beleg_Nr);
        if (o.progress && !o.progress(i + 1, result.total))
            stopAsked = true;
    }
}
