#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// A customer's shipping address (table LieferAdresse) as the address dialog
// shows it: the salutation on its own, the composed columns written on Save.
struct ShippingAddress {
    int Debitor_ID = 0;
    QString Anrede;  // the salutation as chosen ("Mrs"), not the stored "Mrs Keller,"
    QString Firma;
    QString Vorname;
    QString Name;
    QString Strasse;
    QString PLZ;
    QString Ort;
    QString Land;
    QString EMail;
    QString Tel;
    QString Mobil;
};

// The salutation's stored form: the salutation, one blank, the last name and a
// comma ("Mrs Keller,"); and first name, one blank, last name ("Anna Keller").
QString ComposeAnrede(const QString& salutation, const QString& lastName);
QString ComposeVName(const QString& firstName, const QString& lastName);

// The required fields left blank (empty or only blanks), by control name in the
// dialog's order: "eDebitor_ID" (a number above 0), "eName", "eStrasse", "ePLZ",
// "eOrt", "cbLand", "eEMail".
QStringList MissingAddressFields(const ShippingAddress& a);

// Appends the address under the key GetNextID gives for "LieferAdresse" and
// returns that key. Throws DbError.
int InsertShippingAddress(Connection& db, const ShippingAddress& a);
// Writes the edited fields of the address with this ID (the customer stays).
void UpdateShippingAddress(Connection& db, int id, const ShippingAddress& a);
// The stored address, its salutation without the ending " <last name>,".
std::optional<ShippingAddress> LoadShippingAddress(Connection& db, int id);

// The salutations the dialog offers.
const QStringList& SalutationItems();
