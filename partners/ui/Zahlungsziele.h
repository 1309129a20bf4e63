#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>
#include <vector>

struct AppContext;
class QPushButton;
class QTableView;

// The rows of ZAHLUNGSZIELE for the list's grid: edited in place through the
// entry dialog's checks, never inserted there.
class PaymentTermsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PaymentTermsModel(AppContext& app, QObject* parent = nullptr);

    // Reads the table again; a failure keeps the rows shown and shows "DB Error!".
    void reload();
    int zNr(int row) const { return rows_.at(size_t(row)).Z_Nr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct Row {
        int Z_Nr = 0;
        QString Bezeichnung;
        int N_Tage = 0;
        int S_Tage = 0;
        double S_Prozent = 0;
    };
    AppContext& app_;
    std::vector<Row> rows_;
};

// "Payment terms": the stored terms, edited and deleted in the grid, and "New
// payment term" for the entry dialog. Shown modeless it frees itself when closed.
class TZahlungszieleList : public QDialog {
    Q_OBJECT
public:
    explicit TZahlungszieleList(AppContext& app, QWidget* parent = nullptr);

    QTableView* cxGrid1 = nullptr;
    QPushButton* bNew = nullptr;     // "New payment term"
    QPushButton* bCancel = nullptr;  // "Cancel"
    PaymentTermsModel* DSZz = nullptr;

    void bNewClick();
    // Deletes the focused term after the question.
    void deleteFocused();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
};

// The ribbon's "Payment Term" (modeless) and "Payment Targets" (modal, through
// app.ui as "TZahlungszieleList").
TZahlungszieleList* ShowPaymentTerms(AppContext& app, QWidget* parent, bool modal);
