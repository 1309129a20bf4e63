/*
 * Holds the fixed description of each partner side and the small helpers the partner windows
 * share. These helpers build the personal account name, propose the next partner number and read
 * the collective accounts. They also read the payment terms and build a mail link. PartnerKindOf
 * hands out one static description per side. The other functions take that description or a
 * connection and read the database directly.
 */
#include "partners/Partners.h"

#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/Db.h"

#include <QUrl>

const PartnerKind& PartnerKindOf(PartnerSide side)
{
    // Positional initialisation: each value lands in the PartnerKind member at the same place in
    // the declaration, so a member added or moved there shifts every value after it.
    static const PartnerKind customers{
        PartnerSide::Customer,
        QStringLiteral("DEBITOREN"),
        QStringLiteral("Debitor_Nr"),
        QStringLiteral("KREDITOREN"),
        QStringLiteral("Kreditor_Nr"),
        100000,
        199999,
        QStringLiteral("Minimum value is 100000"),
        QStringLiteral("Maximum value is 199999"),
        QStringLiteral("select Count(Debitor_Nr) as DCount from Debitoren"),
        QStringLiteral("DCount"),
        QStringLiteral("select Max(Debitor_Nr) as Max_D_No from Debitoren"),
        QStringLiteral("Max_D_No"),
        QStringLiteral("Customer entry"),
        QStringLiteral("Customers  data"),
        QStringLiteral("Debtor Nr *"),
        QStringLiteral("Best begin with 100'000"),
        QStringLiteral("eDebitor_Nr"),
        QStringLiteral("Debtor account"),
        122,
        QStringLiteral("This debtor no already exists, please enter an other!"),
        QStringLiteral("You must enter a value greater than 0!"),
        QStringLiteral("Please select a customer!"),
        QStringLiteral("Please select a customer!"),
        QStringLiteral("Cannot be deleted because of customer transactions"),
        false,
        QStringLiteral("Customers"),
        QStringLiteral("DebitorenVerwaltung"),
        QStringLiteral("New Customer"),
        QStringLiteral("Edit Customer"),
        QStringLiteral("Delete Customer"),
        QStringLiteral("DEBTOR NR"),
        QStringLiteral("Customers"),
        true,
        QStringLiteral("Debtor Nr must be a whole number!"),
    };
    // Differs from the customer side in the tables swapped, the range 200000 to 299999, its
    // captions and messages, checksArticles true and hasShippingAddresses false.
    static const PartnerKind suppliers{
        PartnerSide::Supplier,
        QStringLiteral("KREDITOREN"),
        QStringLiteral("Kreditor_Nr"),
        QStringLiteral("DEBITOREN"),
        QStringLiteral("Debitor_Nr"),
        200000,
        299999,
        QStringLiteral("Minimum value is 200000"),
        QStringLiteral("Maximum value is 299999"),
        QStringLiteral("select Count(Kreditor_Nr) as CCount from Kreditoren"),
        QStringLiteral("CCount"),
        QStringLiteral("select Max(Kreditor_Nr) as Max_C_No from Kreditoren"),
        QStringLiteral("Max_C_No"),
        QStringLiteral("Supplier entry"),
        QStringLiteral("Supplier data"),
        QStringLiteral("Creditor Nr *"),
        QStringLiteral("Best begin with 200'000"),
        QStringLiteral("eKreditor_Nr"),
        QStringLiteral("Creditor account"),
        241,
        QStringLiteral("This vendor number already exists, please choose another one!"),
        QStringLiteral("Please enter a value greater than 0!"),
        QStringLiteral("Please select a supplier!"),
        QStringLiteral("Please select a record"),
        QStringLiteral("Cannot be deleted because of supplier transactions"),
        true,
        QStringLiteral("Suppliers"),
        QStringLiteral("KreditorenVerwaltung"),
        QStringLiteral("New supplier"),
        QStringLiteral("Edit supplier"),
        QStringLiteral("Delete supplier"),
        QStringLiteral("CREDITOR NR"),
        QStringLiteral("Suppliers"),
        false,
        QStringLiteral("Creditor Nr must be a whole number!"),
    };
    // Any side other than Customer gets the supplier description.
    return side == PartnerSide::Customer ? customers : suppliers;
}

// trimmed drops whitespace at both ends, so "   " counts as blank just like "".
bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Example: Firma "Acme", Name "Smith", Vorname "Anna" gives "Acme Smith Anna"; Firma "  " gives
// "Smith Anna". Name and Vorname are not trimmed, so an empty first name leaves a trailing blank.
QString PartnerAccountName(const QString& Firma, const QString& Name, const QString& Vorname)
{
    const QString person = Name + QLatin1Char(' ') + Vorname;
    return IsBlank(Firma) ? person : Firma + QLatin1Char(' ') + person;
}

// Example: Vorname "Anna", Name "Smith" gives "Anna Smith", the reverse order of the account name.
QString PartnerFullName(const QString& Vorname, const QString& Name) { return Vorname + QLatin1Char(' ') + Name; }

void RebuildPartnerCache(AppContext& app, const PartnerKind& kind)
{
    // Only the cache list of the given side is rebuilt; the other side's list is left as it is.
    if (kind.side == PartnerSide::Customer)
        LoadInDebitorenList(app);
    else
        LoadInKreditorenList(app);
}

// Example on the customer side: no row or a count of 0 gives 100000. If the highest Debitor_Nr is
// 100041, the proposal is 100042.
int ProposePartnerNumber(Connection& db, const PartnerKind& kind)
{
    Query count(db, kind.countSql);
    if (!count.next() || count.integer(kind.countColumn) == 0)
        return kind.minNr;
    Query max(db, kind.maxSql);
    // Reached only when the count is above zero, so the maximum query has a row to read.
    max.next();
    return int(max.integer(kind.maxColumn)) + 1;
}

std::vector<TKontoInfo> CollectiveAccounts(AppContext& app, const PartnerKind& kind)
{
    std::vector<TKontoInfo> out;
    // Each account row of the side's collective category becomes one entry pairing Konto_Nr with
    // Name, in the order the query returns them.
    Query q = app.dm().QryKategKontosDyn(kind.collectiveCategory);
    while (q.next())
        out.push_back(TKontoInfo{q.toInt(QStringLiteral("Konto_Nr")), q.text(QStringLiteral("Name"))});
    return out;
}

QStringList PaymentTermNames(Connection& db)
{
    QStringList names;
    // Ordered by rowid, the same order FindPaymentTerm scans, so the first match there is the
    // first matching entry of this list.
    Query q(db, QStringLiteral("SELECT Bezeichnung FROM ZAHLUNGSZIELE ORDER BY rowid"));
    while (q.next())
        names << q.text(QStringLiteral("Bezeichnung"));
    return names;
}

// Example: with terms "10 days" and "30 days" stored in that order, text "3" finds "30 days" and
// "1" finds "10 days". startsWith here compares case-sensitively.
std::optional<PaymentTerm> FindPaymentTerm(Connection& db, const QString& text)
{
    // Compared in code, so that "%" or "_" in a name is an ordinary character.
    Query q(db, QStringLiteral("SELECT Bezeichnung, N_Tage, S_Tage, S_Prozent FROM ZAHLUNGSZIELE ORDER BY rowid"));
    while (q.next()) {
        const QString name = q.text(QStringLiteral("Bezeichnung"));
        if (name.startsWith(text))
            return PaymentTerm{name, q.toInt(QStringLiteral("N_Tage")), q.toInt(QStringLiteral("S_Tage")),
                               q.real(QStringLiteral("S_Prozent"))};
    }
    return std::nullopt;
}

QString MailLink(const QString& address)
{
    // Blanks around the address are dropped before building the link. The path is set in decoded
    // mode, so characters such as "?" or "&" are percent-encoded in the result and cannot start a
    // query part.
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(a, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}
