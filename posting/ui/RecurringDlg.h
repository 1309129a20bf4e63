#pragma once

#include <QDialog>

class BatchEntryWindow;
class DataGrid;
class QPushButton;
class SqlTableModel;
struct AppContext;

// "Recurring bookings": every template, read-only, with a filter row. A
// double-click fills the entry window the main window last opened (the
// advanced one when AdvancedEntryOpen) and closes the picker.
class TRecurring : public QDialog {
    Q_OBJECT
public:
    // opener: the entry window the picker was opened from, the target when the
    // window named by AdvancedEntryOpen does not exist.
    TRecurring(AppContext& app, BatchEntryWindow* opener, QWidget* parent = nullptr);

    void FormShow();
    void gvRecurringDblClick();

    DataGrid* gvRecurring = nullptr;
    QPushButton* bClose = nullptr;

private:
    AppContext& app_;
    BatchEntryWindow* opener_;
    SqlTableModel* model_ = nullptr;
};

// "Repetitive Bookings": the templates with their name, text, accounts and VAT
// code; they are viewed and deleted here, never edited.
class TReturnBuchung : public QDialog {
    Q_OBJECT
public:
    explicit TReturnBuchung(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    // The navigator.
    void bDeleteClick();
    void bRefreshClick();

    DataGrid* cxGrid1 = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bRefresh = nullptr;
    QPushButton* bClose = nullptr;

private:
    AppContext& app_;
    SqlTableModel* model_ = nullptr;
};

// Opens "Repetitive Bookings" modally over parent.
void ShowRecurringList(AppContext& app, QWidget* parent);
