#include "posting/BatchPosting.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "ledger/Balances.h"
#include "posting/BuchungsErfassung.h"
#include "posting/ComposedConsolidation.h"

#include <exception>
#include <map>
#include <set>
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
    const QString prefix = QString::number(nr) + QLatin1Char(' ');
    int first = -1;
    for (int i = cb.LowerBound(prefix), n = cb.Count(); i < n; ++i) {
        const QString text = cb.TextAt(i);
        if (!text.startsWith(prefix))
            break;
        const KontoPtr k = cb.DataAt(i);
        if (!k || k->Konto_Nr != nr)
            continue;
        if (text == stored)
            return stored;
        if (first < 0)
            first = i;
    }
    return first < 0 ? QString() : cb.TextAt(first);
}

// The document number consolidation works under.
QString documentNumber(const BatchPosting::Options& o, const QString& Beleg)
{
    return (o.variant == EntryVariant::Standard && o.BookingUpdated) ? QStringLiteral("-1") : Beleg;
}

}  // namespace

// Composed documents of the batch: the register row and the batch rows of each,
// in replay order. A document is posted whole or not at all.
struct BatchPosting::Documents {
    struct Doc {
        QString D;  // the number its lines carry
        ComposedDocument info;
        std::vector<int> keys;
        bool posted = false;  // every line posted in this run
    };
    std::map<QString, Doc> byNumber;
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

        Documents documents;
        for (ComposedDocument& doc : ComposedDocument::readAll(db)) {
            const QString D = documentNumber(o, doc.Beleg);
            Documents::Doc& d = documents.byNumber[D];
            d.D = D;
            d.info = std::move(doc);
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
            for (const auto& [D, doc] : documents.byNumber) {
                // A document refused or not reached keeps its register row for the next posting.
                if (!doc.posted)
                    continue;
                consolidation.consolidate(doc.info, D);
                delDoc.reset();
                delDoc.bind(QStringLiteral("ID"), doc.info.ID);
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
    std::map<int, Documents::Doc*> docOfKey;
    {
        Query q(db, QStringLiteral("SELECT CBuchung_Nr, Beleg_Nr, Split FROM CBUCHUNG ORDER BY BelegDatum, CBuchung_Nr"));
        while (q.next()) {
            const int key = q.toInt(QStringLiteral("CBuchung_Nr"));
            keys.push_back(key);
            if (q.integer(QStringLiteral("Split")) == 1) {
                auto it = docs.byNumber.find(q.text(QStringLiteral("Beleg_Nr")));
                if (it != docs.byNumber.end()) {
                    it->second.keys.push_back(key);
                    docOfKey[key] = &it->second;
                }
            }
        }
    }
    result.total = int(keys.size());

    Query row(db, QStringLiteral("SELECT * FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
    Query del(db, QStringLiteral("DELETE FROM CBUCHUNG WHERE CBuchung_Nr = :N"));
    std::set<int> handled;  // rows of composed documents already posted or refused with their document
    bool stopAsked = false;
    int done = 0;

    // Posts one batch row through the engine and deletes it from the batch.
    auto postRow = [&](int key, QString& Beleg_Nr) -> TBuchungsErfassung::PostResult {
        row.reset();
        row.bind(QStringLiteral("N"), key);
        if (!row.next())
            return {};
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
        Beleg_Nr = e.Beleg_Nr;
        TBuchungsErfassung::PostResult r = engine_.post(e);
        if (r.posted) {
            del.reset();
            del.bind(QStringLiteral("N"), key);
            del.exec();
        }
        return r;
    };
    auto reportProgress = [&] {
        ++done;
        if (o.progress && !o.progress(done, result.total))
            stopAsked = true;
    };

    for (const int key : keys) {
        if (handled.count(key))
            continue;
        // Every document is posted whole, so a stop always falls between documents.
        if (stopAsked) {
            result.cancelled = true;
            break;
        }

        const auto found = docOfKey.find(key);
        Documents::Doc* doc = found != docOfKey.end() && found->second->keys.size() > 1 ? found->second : nullptr;

        if (!doc) {
            Transaction sp(db);
            QString Beleg_Nr;
            const TBuchungsErfassung::PostResult r = postRow(key, Beleg_Nr);
            if (r.posted) {
                sp.commit();
                ++result.posted;
            } else {
                result.refused.push_back({key, Beleg_Nr, r.message});
            }
            reportProgress();
            continue;
        }

        // The lines of a composed document go in together: when one line is
        // refused, no line is posted and the document stays whole in the batch.
        Transaction sp(db);
        QString refusal;
        QString Beleg_Nr = doc->D;
        for (const int line : doc->keys) {
            handled.insert(line);
            if (!refusal.isEmpty())
                continue;
            const TBuchungsErfassung::PostResult r = postRow(line, Beleg_Nr);
            if (!r.posted)
                refusal = r.message.isEmpty() ? QStringLiteral("Booking not possible!") : r.message;
            reportProgress();
        }
        if (refusal.isEmpty()) {
            sp.commit();
            doc->posted = true;
            result.posted += int(doc->keys.size());
        } else {
            for (const int line : doc->keys)
                result.refused.push_back({line, doc->D, refusal});
        }
    }
}
