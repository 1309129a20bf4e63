#pragma once

#include "data/Dataset.h"
#include "ledger/OpenItems.h"
#include "platform/ui/MasterDetailModel.h"

#include <QDialog>
#include <QHash>
#include <QIcon>

class DataGrid;
struct AppContext;

// The open items of one partner as the pickers list them: the rows of the
// item table that the table's filter leaves, read a page at a time, with the
// status picture shown as its icon.
class OpenItemPickerModel : public MasterDetailModel {
public:
    explicit OpenItemPickerModel(GridErrorReporter reportError, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QIcon iconOf(const QByteArray& bytes) const;
    mutable QHash<QByteArray, QIcon> icons_;
};

// "Vacant Positions (Please double click on the row you want book out)": a
// modal, read-only list of one customer's or one supplier's open items. A
// double-click hands the item's document number back in actVP_No and closes
// the list; "empty" means that nothing was chosen. The caller filters the
// table (with the partner's number as a bound value), opens it and shows the
// picker modally; every use creates a new picker.
class OpenItemPickerDlg : public QDialog {
public:
    static inline const QString Caption = QStringLiteral("Vacant Positions (Please double click on the row you want book out)");
    // The result of a picker closed without a choice.
    static inline const QString Empty = QStringLiteral("empty");

    OpenItemPickerDlg(AppContext& app, PartnerSide side, QWidget* parent);

    // The result: the chosen item's Beleg, or "empty".
    QString actVP_No = Empty;

    // Reads the table with its filter as the caller set it, from the first page on.
    void openTable();
    void FormShow();
    // The double-click in the grid: the current row's document number (an empty
    // text when the list has no row), and the picker closes.
    void gridDblClick();

    DataGrid* grid() const { return grid_; }
    OpenItemPickerModel* model() const { return model_; }
    PartnerSide side() const { return side_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TableDataset table_;

private:
    void arrangeColumns();

    AppContext& app_;
    PartnerSide side_;
    OpenItemPickerModel* model_ = nullptr;
    DataGrid* grid_ = nullptr;
};
