#pragma once

#include "partners/Partners.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct AppContext;

// The entry dialog of a customer or supplier without widgets: its fields,
// named as the dialog's controls, its handlers and what they write. The windows
// mirror the fields into their controls; tests may drive the model directly.
class PartnerEntryForm {
public:
    PartnerEntryForm(AppContext& app, PartnerSide side);

    const PartnerKind& kind() const { return kind_; }

    // Set by the opener before the dialog is shown: true for a new partner,
    // false to edit the one copied in by LoadPartner.
    bool isNew = true;

    // ---- the fields
    QString eNr;  // the partner number as typed
    QString eAnrede;
    QString eFirma;
    QString eVorname;
    QString eName;
    QString eStrasse;
    QString ePLZ;
    QString eOrt;
    QString cbLand;  // the country text as chosen or typed ("CH Switzerland ")
    QString eEMail;
    QString eTel;
    QString eMobil;
    QString eInternet;
    QString eMahnenNach;  // "Payment term", days to the first reminder
    QString eSkontoTage;
    QString eSkontoSatz;
    QStringList cbZahlungszieleItems;          // "Selection": the payment terms' names
    std::vector<TKontoInfo> cbSammelKontoItems;  // the collective accounts
    int cbSammelKonto = -1;

    // The required fields, by control name, in the order Save checks them.
    static const QStringList& RequiredFields();

    // On show: a new partner gets the proposed number and cleared fields with
    // payment term "30" and no discount; both lists are filled. A database error
    // shows "DB Error!".
    void FormShow();

    // Copies the stored partner into the fields (edit); false when it is not found.
    bool LoadPartner(int number);

    // "Selection" chose a term: its days and discount go into the fields. A text
    // that begins no term's name changes nothing.
    void cbZahlungszieleChange(const QString& text);

    // The payment term was edited: a whole number below 1, or a text that is no
    // whole number, is refused with a message and "30" put back. An empty field
    // or a lone sign (on the way to a number) is left for Save to find. False when refused.
    bool eMahnenNachChange();

    struct SaveResult {
        bool saved = false;
        int number = 0;  // the partner saved
        bool closeDialog = false;  // an edit closes after saving; a new entry stays open
        // Every required field with whether it is missing (coloured) or filled (white);
        // empty when Save stopped before the required check.
        std::map<QString, bool> missing;
    };
    // Checks the number, the required fields, the numbers of the payment and
    // discount fields and (new partner) that the number is free; then writes the
    // partner row and its personal account in one transaction and rebuilds the
    // side's list of the chart cache. A refusal shows its message (the required
    // fields only colour) and writes nothing; a database error rolls both rows
    // back and shows "DB Error!". A new entry then prepares the next one.
    SaveResult bSaveClick();

private:
    // The number when it is a whole number; nullopt otherwise.
    std::optional<int> number() const;
    bool numberTaken(int nr);
    void write(int nr, int termDays, int discountDays, double discountPercent);
    void clearTexts();

    AppContext& app_;
    const PartnerKind& kind_;
};
