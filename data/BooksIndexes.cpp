#include "data/BooksIndexes.h"

#include "data/Db.h"

#include <QSet>
#include <vector>

namespace {

struct IndexDefinition {
    const char* name;
    const char* sql;
    // An index of an earlier version that this one makes useless; dropped once
    // this one stands.
    const char* replaces = nullptr;
};

// The indexes that later versions of the program added to the template, with the
// text that stands there.
constexpr IndexDefinition kLaterIndexes[] = {
    // The account sheets read an account's rows by signed foreign amount, then
    // newest first, and sum every amount column in their footer.
    {"KONTOPOSITION_Konto_SH",
     "CREATE INDEX IF NOT EXISTS KONTOPOSITION_Konto_SH ON KONTOPOSITION "
     "(Konto_Nr, SH, BelegDatum DESC, SHBasis, SollBasis, HabenBasis, Soll, Haben)"},
    // The escalation on Open reads only the items whose reminder date has come,
    // and decides on them from the index alone; it replaces the reminder-date
    // index of the version before.
    {"DEBITOREN_OP_Reminder",
     "CREATE INDEX IF NOT EXISTS DEBITOREN_OP_Reminder ON DEBITOREN_OP "
     "(MahnDatum, Status_Sign, OffenerBetrag, Debitor_Nr, Mahnstufe)",
     "DEBITOREN_OP_MahnDatum"},
    {"KREDITOREN_OP_Reminder",
     "CREATE INDEX IF NOT EXISTS KREDITOREN_OP_Reminder ON KREDITOREN_OP "
     "(MahnDatum, Status_Sign, OffenerBetrag, Kreditor_Nr, Mahnstufe)",
     "KREDITOREN_OP_MahnDatum"},
    // The open-item windows count and sum their items without reading the item rows.
    {"DEBITOREN_OP_Partner_Sums",
     "CREATE INDEX IF NOT EXISTS DEBITOREN_OP_Partner_Sums ON DEBITOREN_OP "
     "(Debitor_Nr, OffenerBasisBetrag, SkontoBetrag, ZahlBetrag, RestBetrag)"},
    {"KREDITOREN_OP_Partner_Sums",
     "CREATE INDEX IF NOT EXISTS KREDITOREN_OP_Partner_Sums ON KREDITOREN_OP "
     "(Kreditor_Nr, OffenerBetrag, SkontoBetrag, ZahlBetrag, RestBetrag)"},
    // The customers' addresses level reads only the focused customer's rows.
    {"LieferAdresse_Debitor_ID", "CREATE INDEX IF NOT EXISTS LieferAdresse_Debitor_ID ON LieferAdresse (Debitor_ID, ID)"},
};

}  // namespace

int CreateMissingIndexes(Connection& db, const IndexProgress& progress)
{
    // Asked first, so that books that have every index are only read.
    QSet<QString> present;
    {
        Query q(db, QStringLiteral("SELECT lower(name) AS n FROM sqlite_master WHERE type = 'index'"));
        while (q.next())
            present.insert(q.text(QStringLiteral("n")));
    }
    std::vector<const IndexDefinition*> toBuild;
    for (const IndexDefinition& index : kLaterIndexes)
        if (!present.contains(QString::fromLatin1(index.name).toLower()))
            toBuild.push_back(&index);
    const int count = int(toBuild.size());
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        if (progress)
            progress(i, count);
        // An index only makes reading faster: books that cannot be written to
        // (read-only, or busy in another program) open and work without it.
        try {
            Transaction tx(db);
            db.exec(QString::fromLatin1(toBuild[size_t(i)]->sql));
            if (const char* old = toBuild[size_t(i)]->replaces)
                db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(old)));
            tx.commit();
        } catch (const DbError&) {
            ++missing;
        }
    }
    if (progress && count > 0)
        progress(count, count);
    return missing;
}
