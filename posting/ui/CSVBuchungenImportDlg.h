#pragma once

#include "posting/CsvBookingImport.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QToolButton;
struct AppContext;
class TBuchungsErfassung;

// "Import Transactions via csv": the user chooses a ";"-separated file, assigns
// its columns to the six roles and imports; every line is posted at once. Shown
// modally by the CSV import chooser; ImportMode is set while it is open.
class TCSVBuchungenImport : public QDialog {
    Q_OBJECT
public:
    TCSVBuchungenImport(AppContext& app, TBuchungsErfassung& engine, QWidget* parent = nullptr);

    // The file field and its ellipsis button.
    QLineEdit* cxButtonEdit1 = nullptr;
    QToolButton* cxButtonEdit1Button = nullptr;
    QGroupBox* gbAssignment = nullptr;
    QComboBox* cxComboBox1 = nullptr;  // Date
    QComboBox* cxComboBox3 = nullptr;  // Document Nr
    QComboBox* cxComboBox4 = nullptr;  // Text
    QComboBox* cxComboBox5 = nullptr;  // Debit account
    QComboBox* cxComboBox6 = nullptr;  // Credit account
    QComboBox* cxComboBox7 = nullptr;  // Amount
    QPushButton* cxButton1 = nullptr;  // "Import"

    void FormShow();
    // Chooses the file ("Öffnen Buchungen" in the data folder) and reads its header.
    void cxButtonEdit1PropertiesButtonClick();
    void cxButton1Click();
    // The number of lines of a text file (0 when it cannot be read).
    static int LinesCount(const QString& fileName);

    // The data lines of the chosen file (its lines without the header).
    int dataLines() const { return lines_; }
    // Called with the lines done while the import runs (tests press Cancel here).
    std::function<void(QProgressDialog&, int done)> progressObserver;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void FormClose();
    QStringList chosenNames() const;

    AppContext& app_;
    TBuchungsErfassung& engine_;
    QList<QComboBox*> combos_;
    int lines_ = 0;
    bool closed_ = false;
};
