#include "data/BooksIndexes.h"

#include "data/Db.h"

void CreateMissingIndexes(Connection& db)
{
    // The account sheets read an account's rows by signed foreign amount, then
    // newest first, and sum every amount column in their footer: this index gives
    // both without touching the table. The same text stands in the template.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS KONTOPOSITION_Konto_SH ON KONTOPOSITION "
                           "(Konto_Nr, SH, BelegDatum DESC, SHBasis, SollBasis, HabenBasis, Soll, Haben)"));
}
