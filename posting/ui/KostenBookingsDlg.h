#pragma once

#include <QDialog>

class DataGrid;
class MasterDetailModel;
class QPushButton;
struct AppContext;

// "Cost bookings": the posted cost bookings with their lines. Opened from the
// ribbon, not modal; it frees itself when closed.
class TKostenBookings : public QDialog {
    Q_OBJECT
public:
    explicit TKostenBookings(AppContext& app, QWidget* parent = nullptr);

    // Reads the posted cost bookings again.
    void FormShow();
    // "Delete": the selected cost booking with its lines and postings.
    void bDeleteClick();
    void bCollapseClick();  // "+"
    void bExpandClick();    // "--"
    void bFlexReportClick();

    // The selected cost booking's number, 0 when no row is selected.
    int selectedKBuchung_Nr() const;

    DataGrid* cxGrid1 = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bCollapse = nullptr;
    QPushButton* bExpand = nullptr;
    QPushButton* bFlexReport = nullptr;
    QPushButton* bClose = nullptr;

    MasterDetailModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& app_;
    MasterDetailModel* model_ = nullptr;
};
