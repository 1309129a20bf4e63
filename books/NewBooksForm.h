#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct AppContext;
class BooksWindow;

// The object attached to each chart template item of cbKontenPlan.
struct TKPObj {
    int KontenPlan_ID = 0;
};

// The new-books dialog TNewBH without widgets: its fields, its handlers and what
// they write. The window (books/ui/BHNewDlg) mirrors the fields into its controls
// and back; tests drive this model directly.
//
// Pickers hold an index into their items; -1 means nothing chosen.
class NewBooksForm {
public:
    NewBooksForm(AppContext& app, BooksWindow& form);

    // ---- the fields, named as the dialog's controls
    QString eFirma;
    QString eBezeichnung;
    struct KontenPlanItem {
        QString text;  // KONTENPLAN.Bezeichnung
        TKPObj obj;
    };
    std::vector<KontenPlanItem> cbKontenPlanItems;
    int cbKontenPlan = -1;
    QString eStrasse;
    QString ePLZ;
    QString eOrt;
    QString eUSt;
    int cbLand = -1;            // index into CountryItems()
    QDate cxDateEdit1;          // invalid = empty
    QDate cxDateEdit2;
    int cbBasisWaehrung = -1;   // index into CurrencyItems()
    int cbZweiteWaehrung = -1;
    int rgColors = 0;           // index into ColorItems()

    // "Blue", "Light", "DarkGray".
    static const QStringList& ColorItems();
    // The required controls, in the order they are checked.
    static const QStringList& RequiredFields();

    // Clears every field, marks the dialog as not saved (NewBooksCancelled := True)
    // and fills the chart templates from KONTENPLAN of the new books file. A
    // database error shows "DB Error!" and leaves the template list empty.
    void FormShow();

    // A template was chosen: its id and special accounts go into AktBuchhaltung
    // ("DB Error!" when its row cannot be read).
    void cbKontenPlanPropertiesClick();

    struct SaveResult {
        bool saved = false;
        // Every required control with whether it is missing (coloured) or filled (white).
        std::map<QString, bool> missing;
        bool anyMissing() const;
    };
    // Save: checks the required fields and the period, reads the reminder texts of
    // the template, stores the single BUCHHALTUNG row, applies the chosen colour
    // scheme and clears NewBooksCancelled. On any refusal the messages go through
    // app.ui, nothing is stored and the dialog stays open (saved false).
    SaveResult bSaveClick();

    // Cancel: nothing to do beyond closing; NewBooksCancelled stays True.
    void cxButton1Click() {}

    // Selection helpers for the pickers.
    bool selectKontenPlan(int KontenPlan_ID);
    bool selectLand(const QString& code);
    bool selectBasisWaehrung(const QString& code);
    bool selectZweiteWaehrung(const QString& code);

private:
    AppContext& app_;
    BooksWindow& form_;
};
