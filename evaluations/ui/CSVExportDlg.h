#pragma once

#include <QDialog>

struct AppContext;
class QCheckBox;
class QPushButton;

// "Export to CSV files": "Transactions" writes "Bookings.csv", "Accounts" writes
// "Accounts.csv", both in the data folder; Export (also the Enter key). Stays open.
class TCSVExport : public QDialog {
    Q_OBJECT
public:
    explicit TCSVExport(AppContext& app, QWidget* parent = nullptr);

    QCheckBox* cbTransactions = nullptr;
    QCheckBox* cbAccounts = nullptr;
    QPushButton* bExport = nullptr;

    void bExportClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
};
