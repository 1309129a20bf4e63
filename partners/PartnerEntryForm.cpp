/*
 * Edits one customer or supplier record held as plain field texts, with the table, key, number
 * range and messages taken from kind_. FormShow prepares a new record and the choice lists,
 * LoadPartner fills the texts from a stored row, and the change handlers keep the term fields
 * usable while typing. bSaveClick checks the number, the required fields, the term and the
 * discount in that order, then calls write, which inserts or updates the partner row and its KONTO
 * row in one transaction, and finally rebuilds the partner cache. Database errors are caught and
 * shown as warnings instead of leaving the form.
 */
#include "partners/PartnerEntryForm.h"

#include "data/DbMessage.h"
#include "platform/AppContext.h"
#include "data/Dataset.h"
#include "data/Db.h"
#include "data/Money.h"
#include "platform/IconStore.h"
#include "platform/Ui.h"

#include <cmath>
#include <limits>

namespace {
void show(AppContext& app, const QString& text)
{
    // Every warning of the form goes through this one call.
    app.ui->ShowWarning(text);
}

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    // toInt fails on empty text, on any non-digit such as "12a" and on values beyond int, so all
    // of those give nullopt.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// The payment term is a 16-bit whole number.
std::optional<int> shortNumber(const QString& text)
{
    bool ok = false;
    // toShort fails beyond 32767, so "40000" counts as not a number rather than as too large.
    const short v = text.trimmed().toShort(&ok);
    return ok ? std::optional(int(v)) : std::nullopt;
}

// A percentage is read as typed, like an amount: "2.5" or "2,5", nothing guessed.
std::optional<double> decimalNumber(const QString& text)
{
    const ParsedMoney p = Money::read(text);
    // Mapping TooLarge to the largest double makes bSaveClick report the range message, not the
    // not-a-number message, for "1e30"-sized input.
    if (p.status == ParsedMoney::TooLarge)
        return std::numeric_limits<double>::max();  // a number, far beyond any percentage
    return p.ok() ? std::optional(p.value.toDouble()) : std::nullopt;
}

// The term a new form starts with, and what an invalid term is set back to.
const QString kDefaultTerm = QStringLiteral("30");
}  // namespace

PartnerEntryForm::PartnerEntryForm(AppContext& app, PartnerSide side) : app_(app), kind_(PartnerKindOf(side)) {}

const QStringList& PartnerEntryForm::RequiredFields()
{
    // bSaveClick walks this list in order and expects each name as a key of its field map; a name
    // missing there makes fields.at throw std::out_of_range.
    static const QStringList r{"eName", "eStrasse", "ePLZ", "eOrt", "cbLand", "eMahnenNach", "eEMail"};
    return r;
}

void PartnerEntryForm::clearTexts()
{
    // Only the address and contact texts; the number and the term and discount fields are set by
    // each caller.
    for (QString* f : {&eAnrede, &eFirma, &eVorname, &eName, &eStrasse, &ePLZ, &eOrt, &cbLand, &eEMail, &eTel, &eMobil, &eInternet})
        f->clear();
}

void PartnerEntryForm::FormShow()
{
    try {
        Connection& db = app_.UniDBConnection1;
        // Only a new record gets a proposed number and defaults; an existing one keeps what
        // LoadPartner read.
        if (isNew) {
            eNr = QString::number(ProposePartnerNumber(db, kind_));
            clearTexts();
            eMahnenNach = kDefaultTerm;
            eSkontoTage = QStringLiteral("0");
            eSkontoSatz = QStringLiteral("0");
        }
        // The choice lists are loaded for new and existing records alike.
        cbSammelKontoItems = CollectiveAccounts(app_, kind_);
        cbZahlungszieleItems = PaymentTermNames(db);
    } catch (const DbError& e) {
        show(app_, DbErrorText(e));
    }
}

bool PartnerEntryForm::LoadPartner(int nr)
{
    Query q(app_.UniDBConnection1, QStringLiteral("SELECT FIRMA, Vorname, Name, Anrede, Strasse, PLZ, Ort, Land, EMail, Tel, MOBIL,"
                                                  " INTERNET, SKONTOTAGE, SKONTOSATZ, MahnenNach FROM %1 WHERE %2 = :Nr")
                                       .arg(kind_.table, kind_.key));
    q.bind(QStringLiteral("Nr"), nr);
    // With no such row the texts stay as they were.
    if (!q.next())
        return false;
    auto numberText = [&](const char* column) {
        const QString c = QString::fromLatin1(column);
        // A NULL number becomes an empty text, not "0"; bSaveClick then reads blank discount
        // fields as zero.
        return q.isNull(c) ? QString() : q.value(c).toVariant().toString();
    };
    eNr = QString::number(nr);
    eFirma = q.text(QStringLiteral("FIRMA"));
    eVorname = q.text(QStringLiteral("Vorname"));
    eName = q.text(QStringLiteral("Name"));
    eAnrede = q.text(QStringLiteral("Anrede"));
    eStrasse = q.text(QStringLiteral("Strasse"));
    ePLZ = q.text(QStringLiteral("PLZ"));
    eOrt = q.text(QStringLiteral("Ort"));
    cbLand = q.text(QStringLiteral("Land"));
    eEMail = q.text(QStringLiteral("EMail"));
    eTel = q.text(QStringLiteral("Tel"));
    eMobil = q.text(QStringLiteral("MOBIL"));
    eInternet = q.text(QStringLiteral("INTERNET"));
    eSkontoTage = numberText("SKONTOTAGE");
    eSkontoSatz = numberText("SKONTOSATZ");
    eMahnenNach = numberText("MahnenNach");
    return true;
}

void PartnerEntryForm::cbZahlungszieleChange(const QString& text)
{
    try {
        // Text that names no payment term leaves all three fields unchanged.
        if (const auto term = FindPaymentTerm(app_.UniDBConnection1, text)) {
            eMahnenNach = QString::number(term->N_Tage);
            eSkontoTage = QString::number(term->S_Tage);
            eSkontoSatz = QString::number(term->S_Prozent);
        }
    } catch (const DbError& e) {
        show(app_, DbErrorText(e));
    }
}

bool PartnerEntryForm::eMahnenNachChange()
{
    // Typing passes through an empty field and a lone sign; Save finds those.
    const QString t = eMahnenNach.trimmed();
    // These in-between states return true untouched, so the user can keep typing.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return true;
    const auto days = shortNumber(eMahnenNach);
    if (days && *days >= 1)
        return true;
    // A parsed value below 1, such as "0" or "-3", gets the below-one message; "abc" or "70000"
    // gets the not-a-number message.
    show(app_, days ? kind_.termBelowOneMessage : kTermNotANumberMessage);
    // The field is reset to the default term and false tells the window the input was rejected.
    eMahnenNach = kDefaultTerm;
    return false;
}

std::optional<int> PartnerEntryForm::number() const { return wholeNumber(eNr); }

bool PartnerEntryForm::numberTaken(int nr)
{
    Connection& db = app_.UniDBConnection1;
    auto exists = [&](const QString& sql) { return !db.scalar(sql, {{QStringLiteral("Nr"), nr}}).isNull(); };
    return exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :Nr").arg(kind_.otherTable, kind_.otherKey)) ||
           exists(QStringLiteral("SELECT 1 FROM KONTO WHERE Konto_Nr = :Nr"));
}

PartnerEntryForm::SaveResult PartnerEntryForm::bSaveClick()
{
    // r starts unsaved, so every early return below reports failure.
    SaveResult r;
    const std::optional<int> nr = number();
    if (!nr) {
        show(app_, kind_.notANumberMessage);
        return r;
    }
    if (*nr < kind_.minNr) {
        show(app_, kind_.minMessage);
        return r;
    }
    if (*nr > kind_.maxNr) {
        show(app_, kind_.maxMessage);
        return r;
    }

    // Pointers into the members, so the check reads the current texts without copying them.
    const std::map<QString, const QString*> fields{{"eName", &eName},   {"eStrasse", &eStrasse},       {"ePLZ", &ePLZ},
                                                    {"eOrt", &eOrt},     {"cbLand", &cbLand},           {"eMahnenNach", &eMahnenNach},
                                                    {"eEMail", &eEMail}};
    bool anyMissing = false;
    // Every required field is checked and recorded, not just the first blank one, so the window
    // can mark all missing fields at once.
    for (const QString& name : RequiredFields()) {
        const bool missing = IsBlank(*fields.at(name));
        r.missing[name] = missing;
        anyMissing = anyMissing || missing;
    }
    if (anyMissing)
        return r;

    // eMahnenNach is known to be non-blank here, so failure means it does not parse.
    const auto term = shortNumber(eMahnenNach);
    if (!term) {
        show(app_, kTermNotANumberMessage);
        return r;
    }
    if (*term < 1) {
        show(app_, kind_.termBelowOneMessage);
        eMahnenNach = kDefaultTerm;
        return r;
    }
    // Empty discount fields mean no discount.
    const auto discountDays = IsBlank(eSkontoTage) ? std::optional(0) : wholeNumber(eSkontoTage);
    // Blank days became 0 above, so this only fires on text that does not parse.
    if (!discountDays) {
        show(app_, kDiscountDaysNotANumberMessage);
        return r;
    }
    const auto discountPercent = IsBlank(eSkontoSatz) ? std::optional(0.0) : decimalNumber(eSkontoSatz);
    if (!discountPercent) {
        show(app_, kDiscountPercentNotANumberMessage);
        return r;
    }
    // A discount beyond the whole amount would turn every payment of the partner's items into nonsense.
    if (*discountPercent < 0 || *discountPercent > 100) {
        show(app_, kDiscountPercentRangeMessage);
        return r;
    }

    try {
        // The uniqueness checks run only for a new record; an update keeps its number.
        if (isNew) {
            Connection& db = app_.UniDBConnection1;
            // scalar yields null when no row matches, so a non-null value means the number is
            // already used on this side.
            if (!db.scalar(QStringLiteral("select %1 from %2 where %1 = :D_Nr").arg(kind_.key, kind_.table),
                           {{QStringLiteral("D_Nr"), *nr}})
                     .isNull()) {
                show(app_, kind_.duplicateMessage);
                return r;
            }
            // The number must also be free in the other side's table and in KONTO, because write
            // creates an account row with Konto_Nr equal to the partner number.
            if (numberTaken(*nr)) {
                show(app_, kNumberUsedByAccountMessage);
                return r;
            }
        }
        write(*nr, *term, *discountDays, *discountPercent);
    } catch (const DbError& e) {
        show(app_, DbErrorText(e));
        return r;
    }

    // A failing cache rebuild is shown but the save still counts, since write has already
    // committed.
    try {
        RebuildPartnerCache(app_, kind_);
    } catch (const DbError& e) {
        show(app_, DbErrorText(e));
    }

    r.saved = true;
    r.number = *nr;
    // An edited record closes its dialog; a new one stays open for the next entry.
    r.closeDialog = !isNew;
    if (isNew) {
        // Proposes the next number, e.g. after saving 10005 the field shows "10006".
        eNr = QString::number(*nr + 1);
        clearTexts();
        eMahnenNach = kDefaultTerm;
    }
    return r;
}

void PartnerEntryForm::write(int nr, int termDays, int discountDays, double discountPercent)
{
    Connection& db = app_.UniDBConnection1;
    const TAktBuchhaltung& bh = app_.AktBuchhaltung;
    const bool customer = kind_.side == PartnerSide::Customer;
    // Built once from company, last name and first name and used for the KONTO row in both
    // branches.
    const QString accountName = PartnerAccountName(eFirma, eName, eVorname);
    // The statements below share this transaction; a DbError from any of them leaves commit
    // unreached and propagates to bSaveClick.
    Transaction t(db);
    if (isNew) {
        // A new partner starts with the same Nothing icon for both its booking and its dunning
        // status.
        const QByteArray nothing = StatusIconBytes(app_.StartDir, StatusIcon::Nothing);
        // The collective account comes from the current bookkeeping for the side, and both
        // currency columns start as the base currency.
        InsertRow(db, kind_.table,
                  {{kind_.key, nr},
                   {QStringLiteral("SAMMELKONTO_NR"), customer ? bh.DebitorKonto_Nr : bh.KreditorKonto_Nr},
                   {QStringLiteral("SAMMELKONTO"), customer ? bh.DebitorKonto : bh.KreditorKonto},
                   {QStringLiteral("FIRMA"), eFirma},
                   {QStringLiteral("Anrede"), eAnrede},
                   {QStringLiteral("Vorname"), eVorname},
                   {QStringLiteral("Name"), eName},
                   {QStringLiteral("VName"), PartnerFullName(eVorname, eName)},
                   {QStringLiteral("Strasse"), eStrasse},
                   {QStringLiteral("PLZ"), ePLZ},
                   {QStringLiteral("Ort"), eOrt},
                   {QStringLiteral("Land"), cbLand},
                   {QStringLiteral("EMail"), eEMail},
                   {QStringLiteral("Tel"), eTel},
                   {QStringLiteral("MOBIL"), eMobil},
                   {QStringLiteral("INTERNET"), eInternet},
                   {QStringLiteral("Waehrung"), bh.BasisWaehrung},
                   {QStringLiteral("FremdWaehrung"), bh.BasisWaehrung},
                   {QStringLiteral("MahnenNach"), termDays},
                   {QStringLiteral("SKONTOTAGE"), discountDays},
                   {QStringLiteral("SKONTOSATZ"), discountPercent},
                   {QStringLiteral("StatusVerbuchen"), nothing},
                   {QStringLiteral("StatusMahnen"), nothing}});
        // The partner's own account, under the partner's number, so that bookings can address it
        // like any other account.
        InsertRow(db, QStringLiteral("KONTO"),
                  {{QStringLiteral("Konto_Nr"), nr}, {QStringLiteral("Name"), accountName}, {QStringLiteral("Spalten_Nr"), 6}});
    } else {
        // The number, the collective account, the currency and the status icons stay as stored.
        Query q(db, QStringLiteral("UPDATE %1 SET FIRMA = :Firma, Anrede = :Anrede, Vorname = :Vorname, Name = :Name, VName = :VName,"
                                   " Strasse = :Strasse, PLZ = :PLZ, Ort = :Ort, Land = :Land, EMail = :EMail, Tel = :Tel,"
                                   " MOBIL = :Mobil, INTERNET = :Internet, MahnenNach = :Term, SKONTOTAGE = :Days,"
                                   " SKONTOSATZ = :Percent WHERE %2 = :Nr")
                        .arg(kind_.table, kind_.key));
        q.bind(QStringLiteral("Firma"), eFirma)
            .bind(QStringLiteral("Anrede"), eAnrede)
            .bind(QStringLiteral("Vorname"), eVorname)
            .bind(QStringLiteral("Name"), eName)
            .bind(QStringLiteral("VName"), PartnerFullName(eVorname, eName))
            .bind(QStringLiteral("Strasse"), eStrasse)
            .bind(QStringLiteral("PLZ"), ePLZ)
            .bind(QStringLiteral("Ort"), eOrt)
            .bind(QStringLiteral("Land"), cbLand)
            .bind(QStringLiteral("EMail"), eEMail)
            .bind(QStringLiteral("Tel"), eTel)
            .bind(QStringLiteral("Mobil"), eMobil)
            .bind(QStringLiteral("Internet"), eInternet)
            .bind(QStringLiteral("Term"), termDays)
            .bind(QStringLiteral("Days"), discountDays)
            .bind(QStringLiteral("Percent"), discountPercent)
            .bind(QStringLiteral("Nr"), nr)
            .exec();
        // Keeps the account's name in step with the edited company or person names.
        db.exec(QStringLiteral("UPDATE KONTO SET Name = :Name WHERE Konto_Nr = :Nr"),
                {{QStringLiteral("Name"), accountName}, {QStringLiteral("Nr"), nr}});
    }
    t.commit();
}
