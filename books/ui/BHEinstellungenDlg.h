#pragma once

#include "books/BooksSettings.h"

#include <QDialog>
#include <functional>

class BooksWindow;
class DateEdit;
class MoneyEdit;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
struct AppContext;

// "Settings": the settings of the open books on five tabs over BooksSettings.
// OK writes them (or refuses and stays open), Cancel and every other way of
// closing write nothing; the reminder text is saved by its own button.
class TBH_Einstellungen : public QDialog {
    Q_OBJECT
public:
    // window: the main window's model (entry commands); applyFonts takes the new
    // grid and editor font sizes; dpi decides them.
    TBH_Einstellungen(AppContext& app, BooksWindow& window, std::function<void(const FontSizes&)> applyFonts, int dpi,
                      QWidget* parent = nullptr);

    BooksSettings& model() { return model_; }

    void FormShow();
    void rgTextePropertiesEditValueChanged(int level);
    void bSaveTextClick();
    void bSaveAllClick();
    void bAbbrechenClick();

    QTabWidget* cxPageControl1 = nullptr;
    // Ergonomics
    QCheckBox* cLetters = nullptr;
    QCheckBox* cDlgLetters = nullptr;
    QGroupBox* rgBookingCapture = nullptr;
    QRadioButton* rbStandard = nullptr;
    QRadioButton* rbAdvanced = nullptr;
    QGroupBox* rgBilanzebenen = nullptr;
    QRadioButton* rb3Groups = nullptr;
    QRadioButton* rb1Group = nullptr;
    // Client
    QLineEdit* eFirma = nullptr;
    QLineEdit* eBezeichnung = nullptr;
    QLineEdit* eStrasse = nullptr;
    QLineEdit* ePLZ = nullptr;
    QLineEdit* eOrt = nullptr;
    // Accounting
    QLineEdit* eBH_Typ = nullptr;
    QLineEdit* eVon = nullptr;
    DateEdit* dbdateClosing = nullptr;
    QLineEdit* eBasisWaehrung = nullptr;
    // Texts
    QGroupBox* rgTexte = nullptr;
    QRadioButton* rbReminder[4] = {nullptr, nullptr, nullptr, nullptr};  // levels 1 to 3
    QPlainTextEdit* reTexte = nullptr;
    QPushButton* bSaveText = nullptr;
    // Reminder costs
    MoneyEdit* eMahnkosten[4] = {nullptr, nullptr, nullptr, nullptr};  // levels 1 to 3
    QLineEdit* eMahnTage2 = nullptr;
    QPushButton* bSaveAll = nullptr;
    QPushButton* bAbbrechen = nullptr;

    static constexpr int MaxTextLength = 1000;

private:
    void fromControls();
    QWidget* tab(const QString& caption) const;

    AppContext& app_;
    BooksWindow& window_;
    std::function<void(const FontSizes&)> applyFonts_;
    int dpi_;
    BooksSettings model_;
    bool showingText_ = false;
};
