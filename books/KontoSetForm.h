#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

struct AppContext;

// What the account dialog hands the chart editor.
struct TResult {
    int Result_Nr = 0;
    QString Element_Name;
    QString Element_Waehrung;
    QString Element_Kennzahl;
    int Element_Kategorie = 0;
    QString Element_MwStNr;
    int Element_EKostenStelle = 0;
};

// The account as the chart editor's tree knows it (the account dialog's edit mode).
struct KontoSetNode {
    int Nr = 0;
    QString Name;
    int Kategorie = 0;
    QString MwSt_Code;
    QString MwSt_Konto;  // "V", "M" or "e"
    int EKostenStelle = 0;
    QString Waehrung;
    QString Kurs_Konto;
    QString Kennzahl;
};

// The account dialog of the chart editor ("Account"), without widgets: its
// fields, the state of its controls and the checks of OK. One instance serves
// the whole run; every show resets it.
class KontoSetForm {
public:
    enum class Mode { Add, Edit };
    using Node = KontoSetNode;

    explicit KontoSetForm(AppContext& app) : app_(app) {}

    void FormShow(Mode mode, int Spalte, const Node& node = {});
    // "Assign Vat to the account" (true) or "no assignment".
    void setAssignVat(bool on);
    // Checks in the dialog's order; the first failure shows its message and
    // leaves the dialog open. True when the result is filled.
    bool bOKClick();
    void bCancelClick() { KontoDlgClosed = true; }

    // The categories "Get Category" offers: the KATEGORIE rows of the column, code and name.
    std::vector<std::pair<int, QString>> categories() const;

    // ---- fields
    QString ceNumber;      // whole number as typed
    QString eDesignation;
    QString ceCategory;    // the category code, filled through "Get Category"
    bool cCostType = false;
    QString Waehrung;      // a foreign currency code, or empty
    QStringList cbVATItems;
    QString cbVAT;         // the chosen code
    bool assignVat = false;

    // ---- control states
    bool ceNumberReadOnly = false;
    bool eDesignationReadOnly = false;
    QString eDesignationHint;
    bool cCostTypeEnabled = false;
    bool rgVATEnabled = true;
    bool cbVATEnabled = false;
    bool cbVATRequired = false;  // coloured as a required field

    // ---- results
    bool KontoDlgClosed = true;
    TResult Result;
    QString Kurs_Konto;
    int BudgetKonto_Nr = -1;

    Mode mode() const { return mode_; }
    int Spalte() const { return spalte_; }

private:
    AppContext& app_;
    Mode mode_ = Mode::Add;
    int spalte_ = 0;
    Node node_;
};
