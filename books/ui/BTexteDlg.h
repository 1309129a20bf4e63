#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
struct AppContext;

// "Bookings texts": the standard texts the entry windows offer, one per row,
// sorted ascending. The grid writes each change as it is made; its navigator
// inserts, deletes, edits, cancels a new row not yet written and reads the
// table again. OK and Cancel only close.
class TBTexte : public QDialog {
    Q_OBJECT
public:
    TBTexte(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    // The navigator.
    void bInsertClick();
    void bDeleteClick();
    void bEditClick();
    void bCancelEditClick();
    void bRefreshClick();

    QLabel* lManipulate = nullptr;
    QTableWidget* cxGrid1 = nullptr;  // column "TEXT"
    QPushButton* bInsert = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bEdit = nullptr;
    QPushButton* bCancelEdit = nullptr;
    QPushButton* bRefresh = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

private:
    void itemChanged(QTableWidgetItem* item);
    void guarded(const std::function<void()>& step);

    AppContext& app_;
    bool loading_ = false;
};

// Opens "Bookings texts" modally over parent; the window goes when closed.
void ShowBookingTexts(AppContext& app, QWidget* parent);
