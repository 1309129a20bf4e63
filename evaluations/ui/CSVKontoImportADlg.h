#pragma once

#include <QDialog>

struct AppContext;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Import accounts (After update categories in the Chart of accounts)": the file,
// the three columns it maps and Import (also the Enter key).
class TCSVKontoImportA : public QDialog {
    Q_OBJECT
public:
    explicit TCSVKontoImportA(AppContext& app, QWidget* parent = nullptr);

    QLineEdit* cxButtonEdit1 = nullptr;  // "csv File"
    QToolButton* bChooseFile = nullptr;  // the edit's dotted button
    QGroupBox* gbMapping = nullptr;
    QComboBox* cbKontoNr = nullptr;      // "Account no"
    QComboBox* cbKontoName = nullptr;    // "Account name"
    QComboBox* cbTyp = nullptr;          // "Type"
    QPushButton* bImport = nullptr;

    void cxButtonEdit1PropertiesButtonClick();
    // Reads the header of `path` into the three lists (also used after the file dialog).
    void loadHeader(const QString& path);
    void bImportClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
};
