#pragma once

#include "books/KontoSetForm.h"

#include <QDialog>

struct AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;

// "Account": number, name, category, cost type and VAT code of one account of
// the chart editor. Created once at program start and reused.
class TKontoSet : public QDialog {
    Q_OBJECT
public:
    explicit TKontoSet(AppContext& app, QWidget* parent = nullptr);

    // Prepares the dialog for adding an account to a column, or for editing one.
    void FormShow(KontoSetForm::Mode mode, int Spalte, const KontoSetForm::Node& node = {});
    // FormShow, then the modal show through the ui; true when OK completed.
    bool Execute(KontoSetForm::Mode mode, int Spalte, const KontoSetForm::Node& node = {});
    void bOKClick();
    void bGetCategoryClick();

    KontoSetForm& form() { return form_; }

    QLineEdit* ceNumber = nullptr;
    QLineEdit* eDesignation = nullptr;
    QLineEdit* ceCategory = nullptr;
    QPushButton* bGetCategory = nullptr;
    QCheckBox* cCostType = nullptr;
    QComboBox* cbCurrency = nullptr;
    QGroupBox* rgVAT = nullptr;
    QRadioButton* rgVATAssign = nullptr;
    QRadioButton* rgVATNone = nullptr;
    QComboBox* cbVAT = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void draw();
    void take();

    AppContext& app_;
    KontoSetForm form_;
};

// "Category (double click)": the categories of a column; a double click chooses.
class TCategory : public QDialog {
    Q_OBJECT
public:
    TCategory(const std::vector<std::pair<int, QString>>& categories, QWidget* parent = nullptr);
    QListWidget* lbCategories = nullptr;
    // The chosen KAT_CODE, 0 when none.
    int chosen = 0;
};
