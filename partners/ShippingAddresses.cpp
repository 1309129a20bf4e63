/*
 * Keeps customer shipping addresses in LieferAdresse. The salutation and full name are composed
 * into their stored columns on every write, and the salutation is split back out on load. Insert
 * and update share one binder, so both write the same composed values. Insert binds the new ID and
 * the customer; update binds only the ID, so Debitor_ID keeps its stored value.
 * MissingAddressFields reports gaps by the dialog's control names, so the dialog can mark its own
 * widgets.
 */
#include "partners/ShippingAddresses.h"

#include "data/Db.h"
#include "data/Keys.h"

namespace {
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// Binds every column except ID and Debitor_ID, which each caller binds itself; ANREDE and VName
// are recomputed here from the separate fields.
void bindFields(Query& q, const ShippingAddress& a)
{
    q.bind(QStringLiteral("anrede"), ComposeAnrede(a.Anrede, a.Name))
        .bind(QStringLiteral("firma"), a.Firma)
        .bind(QStringLiteral("name"), a.Name)
        .bind(QStringLiteral("vorname"), a.Vorname)
        .bind(QStringLiteral("vname"), ComposeVName(a.Vorname, a.Name))
        .bind(QStringLiteral("strasse"), a.Strasse)
        .bind(QStringLiteral("plz"), a.PLZ)
        .bind(QStringLiteral("ort"), a.Ort)
        .bind(QStringLiteral("land"), a.Land)
        .bind(QStringLiteral("tel"), a.Tel)
        .bind(QStringLiteral("mobil"), a.Mobil)
        .bind(QStringLiteral("email"), a.EMail);
}
}  // namespace

QString ComposeAnrede(const QString& salutation, const QString& lastName)
{
    return salutation + QLatin1Char(' ') + lastName + QLatin1Char(',');
}

QString ComposeVName(const QString& firstName, const QString& lastName) { return firstName + QLatin1Char(' ') + lastName; }

const QStringList& SalutationItems()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QStringList items{QStringLiteral("Madam"), QStringLiteral("Sir"),    QStringLiteral("Miss"),
                                   QStringLiteral("Mr"),    QStringLiteral("Mrs"),    QStringLiteral("Doctor"),
                                   QStringLiteral("Professor")};
    return items;
}

QStringList MissingAddressFields(const ShippingAddress& a)
{
    QStringList missing;
    // Checked first so the list keeps the dialog's order; 0 counts as missing.
    if (a.Debitor_ID <= 0)
        missing << QStringLiteral("eDebitor_ID");
    const std::pair<const char*, const QString*> required[] = {{"eName", &a.Name}, {"eStrasse", &a.Strasse},
                                                               {"ePLZ", &a.PLZ},   {"eOrt", &a.Ort},
                                                               {"cbLand", &a.Land}, {"eEMail", &a.EMail}};
    // Each blank field adds its control name; these names must equal the dialog widgets' object
    // names for the marking to find them.
    for (const auto& [name, value] : required)
        if (blank(*value))
            missing << QString::fromLatin1(name);
    return missing;
}

int InsertShippingAddress(Connection& db, const ShippingAddress& a)
{
    const int id = GetNextID(db, QStringLiteral("LieferAdresse"));
    Query q(db, QStringLiteral("INSERT INTO LieferAdresse (ID, Debitor_ID, ANREDE, FIRMA, NAME, VORNAME, VName, STRASSE, "
                               "PLZ, ORT, LAND, TEL, MOBIL, EMAIL) VALUES (:id, :deb, :anrede, :firma, :name, :vorname, "
                               ":vname, :strasse, :plz, :ort, :land, :tel, :mobil, :email)"));
    q.bind(QStringLiteral("id"), id).bind(QStringLiteral("deb"), a.Debitor_ID);
    bindFields(q, a);
    q.exec();
    return id;
}

void UpdateShippingAddress(Connection& db, int id, const ShippingAddress& a)
{
    Query q(db, QStringLiteral("UPDATE LieferAdresse SET ANREDE = :anrede, FIRMA = :firma, NAME = :name, "
                               "VORNAME = :vorname, VName = :vname, STRASSE = :strasse, PLZ = :plz, ORT = :ort, "
                               "LAND = :land, TEL = :tel, MOBIL = :mobil, EMAIL = :email WHERE ID = :id"));
    q.bind(QStringLiteral("id"), id);
    bindFields(q, a);
    q.exec();
}

std::optional<ShippingAddress> LoadShippingAddress(Connection& db, int id)
{
    Query q(db, QStringLiteral("SELECT * FROM LieferAdresse WHERE ID = :id"));
    q.bind(QStringLiteral("id"), id);
    // An unknown ID yields no address rather than an error.
    if (!q.next())
        return std::nullopt;
    ShippingAddress a;
    a.Debitor_ID = q.toInt(QStringLiteral("Debitor_ID"));
    a.Firma = q.text(QStringLiteral("FIRMA"));
    a.Vorname = q.text(QStringLiteral("VORNAME"));
    a.Name = q.text(QStringLiteral("NAME"));
    a.Strasse = q.text(QStringLiteral("STRASSE"));
    a.PLZ = q.text(QStringLiteral("PLZ"));
    a.Ort = q.text(QStringLiteral("ORT"));
    a.Land = q.text(QStringLiteral("LAND"));
    a.EMail = q.text(QStringLiteral("EMAIL"));
    a.Tel = q.text(QStringLiteral("TEL"));
    a.Mobil = q.text(QStringLiteral("MOBIL"));
    // The stored salutation ends in " <last name>,"; the field shows the salutation alone.
    QString anrede = q.text(QStringLiteral("ANREDE"));
    const QString ending = QLatin1Char(' ') + a.Name + QLatin1Char(',');
    // ANREDE "Mrs Keller," with NAME "Keller" loses " Keller," and shows "Mrs". An empty
    // salutation was stored as " Keller," and comes back empty. If NAME no longer matches the
    // stored ending, the whole stored text is shown.
    if (anrede.endsWith(ending))
        anrede.chop(ending.size());
    a.Anrede = anrede;
    return a;
}
