/*
 * Runs the account dialog without widgets. FormShow resets the one shared form, fills the VAT code
 * list and sets field values and control states from the mode, the column and the edited account.
 * bOKClick checks the fields in order and stops at the first failure with a warning. Only a
 * passing OK fills Result, Kurs_Konto and BudgetKonto_Nr and clears KontoDlgClosed, so callers
 * read them only after it returns true.
 */
#include "books/KontoSetForm.h"

#include "platform/AppContext.h"
#include "data/Db.h"
#include "data/NoValue.h"
#include "platform/Ui.h"

namespace {
void say(AppContext& app, const char* text)
{
    app.ui->ShowWarning(QString::fromUtf8(text));
}
}  // namespace

void KontoSetForm::FormShow(Mode mode, int Spalte, const Node& node)
{
    mode_ = mode;
    spalte_ = Spalte;
    // Add mode resets the stored node, so bOKClick's edit-only fallbacks for Kennzahl and
    // Kurs_Konto never take values from an earlier edit.
    node_ = mode == Mode::Edit ? node : Node{};
    KontoDlgClosed = true;
    Result = {};
    Kurs_Konto.clear();
    BudgetKonto_Nr = -1;

    Connection& db = app_.UniDBConnection1;
    // VAT codes are offered only when VersteuerTyp is 0. Otherwise the list stays empty and
    // rgVATEnabled is false, which makes setAssignVat keep assignment off.
    const bool offerVat = app_.AktBuchhaltung.VersteuerTyp == 0;
    cbVATItems.clear();
    if (offerVat) {
        Query q(db, QStringLiteral("SELECT Code FROM Mehrwertsteuer_EFirma ORDER BY Code"));
        while (q.next())
            cbVATItems << q.text(QStringLiteral("Code"));
    }
    rgVATEnabled = offerVat;
    cCostTypeEnabled = Spalte == 3 || Spalte == 4;

    ceNumber = mode == Mode::Edit ? QString::number(node.Nr) : QString();
    eDesignation = mode == Mode::Edit ? node.Name : QString();
    ceCategory = mode == Mode::Edit && node.Kategorie != 0 ? QString::number(node.Kategorie) : QString();
    cCostType = mode == Mode::Edit && cCostTypeEnabled && node.EKostenStelle != 0;
    Waehrung = mode == Mode::Edit && !IsNoValue(node.Waehrung) ? node.Waehrung : QString();
    cbVAT.clear();
    ceNumberReadOnly = mode == Mode::Edit;
    eDesignationReadOnly = false;
    eDesignationHint.clear();
    if (mode == Mode::Edit) {
        // An account with at least one KONTOPOSITION row keeps its name: the field turns read-only
        // and shows a hint.
        const bool hasRows = db.scalar(QStringLiteral("SELECT count(*) FROM KONTOPOSITION WHERE Konto_Nr = :k"),
                                       {{QStringLiteral("k"), node.Nr}})
                                 .toVariant()
                                 .toInt() > 0;
        if (hasRows) {
            eDesignationReadOnly = true;
            eDesignationHint = QStringLiteral("This account name must not be changed, because it contains bookings");
        }
    }

    // By default VAT is assigned in columns 3 and 4. When editing, a tax account ("V" or "M")
    // never gets a code, and an account that already has a code keeps it preselected in any
    // column.
    bool assign = offerVat && (Spalte == 3 || Spalte == 4);
    if (mode == Mode::Edit && offerVat) {
        const bool taxAccount = node.MwSt_Konto == QLatin1String("V") || node.MwSt_Konto == QLatin1String("M");
        if (taxAccount)
            assign = false;
        else if (!IsNoValue(node.MwSt_Code)) {
            assign = true;
            cbVAT = node.MwSt_Code;
        }
    }
    setAssignVat(assign);
}

void KontoSetForm::setAssignVat(bool on)
{
    // For example, with VersteuerTyp 1 the radio group is disabled, so setAssignVat(true) still
    // leaves assignVat and the combo's enabled and required flags all false.
    assignVat = on && rgVATEnabled;
    cbVATEnabled = assignVat;
    cbVATRequired = assignVat;
}

std::vector<std::pair<int, QString>> KontoSetForm::categories() const
{
    std::vector<std::pair<int, QString>> out;
    Query q(app_.UniDBConnection1, QStringLiteral("SELECT KAT_CODE, KATEGORIE FROM KATEGORIE WHERE SPALTEN_NR = :c ORDER BY KAT_CODE"));
    q.bind(QStringLiteral("c"), spalte_);
    while (q.next())
        out.emplace_back(q.toInt(QStringLiteral("KAT_CODE")), q.text(QStringLiteral("KATEGORIE")));
    return out;
}

bool KontoSetForm::bOKClick()
{
    bool numberOk = false;
    const QString numberText = ceNumber.trimmed();
    // Empty text counts as 0. For example, "abc" fails to parse, "-5" fails the positive check and
    // "100000" fails the 99999 limit.
    const qint64 number = numberText.isEmpty() ? 0 : numberText.toLongLong(&numberOk);
    if (!numberText.isEmpty() && !numberOk) {
        say(app_, "Value must be greater than 0");
        return false;
    }
    if (number <= 0) {
        say(app_, "Value must be greater than 0");
        return false;
    }
    if (number > 99999) {
        say(app_, "Maximum value is 99999");
        return false;
    }
    if (ceCategory.trimmed().isEmpty()) {
        say(app_, "Category cannot be empty");
        return false;
    }
    const QString currency = Waehrung.trimmed();
    // The base currency is refused because only a foreign currency may be set here. The comparison
    // ignores case, so with base EUR the input "eur" is refused.
    if (!currency.isEmpty() && currency.compare(app_.AktBuchhaltung.BasisWaehrung, Qt::CaseInsensitive) == 0) {
        say(app_, "Please select only if you would like to assign a foreign currency");
        return false;
    }
    if (eDesignation.trimmed().isEmpty()) {
        say(app_, "Please enter the datas!");
        return false;
    }
    if (mode_ == Mode::Add) {
        // Every numbered row counts, opening-balance accounts included.
        const bool exists = app_.UniDBConnection1
                                .scalar(QStringLiteral("SELECT count(*) FROM KONTO WHERE Konto_Nr = :k AND Konto_Nr <> 0"),
                                        {{QStringLiteral("k"), number}})
                                .toVariant()
                                .toInt() > 0;
        if (exists) {
            say(app_, "This account no already exists, please select an other!");
            // Setting the number to "0" makes the next OK fail the positive check until a new
            // number is typed.
            ceNumber = QStringLiteral("0");
            return false;
        }
    }

    Result.Result_Nr = int(number);
    Result.Element_Name = eDesignation;
    Result.Element_Kategorie = ceCategory.trimmed().toInt();
    Result.Element_MwStNr = assignVat ? cbVAT : QString();
    Result.Element_EKostenStelle = cCostTypeEnabled && cCostType ? 1 : 0;
    Result.Element_Waehrung = currency.isEmpty() ? QStringLiteral("e") : currency;
    // Values the dialog has no field for stay as the account had them.
    Result.Element_Kennzahl = mode_ == Mode::Edit ? node_.Kennzahl : QStringLiteral("0");
    Kurs_Konto = mode_ == Mode::Edit && !node_.Kurs_Konto.isEmpty() ? node_.Kurs_Konto : QStringLiteral("e");
    // Only column 3 accounts get a budget number, and it equals the account number; -1 means none.
    BudgetKonto_Nr = spalte_ == 3 ? int(number) : -1;
    KontoDlgClosed = false;
    return true;
}
