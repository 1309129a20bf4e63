#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QRadioButton;
struct AppContext;

// "CSV-Imports (First import Accounts)": chooses the import of accounts or of
// bookings and shows its dialog modally. It stays open until the user closes it.
class TCSVImport : public QDialog {
    Q_OBJECT
public:
    explicit TCSVImport(AppContext& app, QWidget* parent = nullptr);

    QRadioButton* rbAccounts = nullptr;
    QRadioButton* rbTransactions = nullptr;
    QPushButton* bOK = nullptr;

    // Shows the accounts import dialog; set by the program's wiring.
    std::function<void(QWidget* parent)> showAccountsImport;

    void bOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& app_;
};
