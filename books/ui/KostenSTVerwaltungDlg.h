#pragma once

#include "data/Dataset.h"

#include <QWidget>
#include <optional>

class DataGrid;
class MasterDetailModel;
class QLabel;
class QPushButton;
struct AppContext;

// "Cost instances": the cost centres and cost units with their posted
// positions below each, read on demand; New, Delete, expand and collapse all,
// Flex-Report. Modeless; every way of closing rebuilds the cost lists of the
// chart cache, then the window goes.
class TKostenSTVerwaltung : public QWidget {
    Q_OBJECT
public:
    TKostenSTVerwaltung(AppContext& app, QWidget* parent = nullptr);

    void FormShow();
    void bNewClick();
    void bDeleteClick();
    void bExpandClick();
    void bCollapseClick();
    void bFlexReportClick();
    // Reads both levels again.
    void reload();
    // The number of the focused cost instance (a position counts as its instance).
    std::optional<int> focusedNumber() const;

    DataGrid* cxGrid1 = nullptr;
    QLabel* lTotal = nullptr;  // the sum of the positions shown
    QPushButton* bNew = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bExpand = nullptr;
    QPushButton* bCollapse = nullptr;
    QPushButton* bFlexReport = nullptr;

    MasterDetailModel* model() const { return model_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
    MasterDetailModel* model_ = nullptr;
    TableDataset master_{QStringLiteral("KOSTEN_ST")};
    TableDataset positions_{QStringLiteral("KOSTEN_ST_POSITIONEN"), QStringLiteral("BelegDatum DESC")};
    bool closed_ = false;
};

// Creates "Cost instances", shows it modeless and returns it; it goes when closed.
TKostenSTVerwaltung* ShowCostInstances(AppContext& app, QWidget* parent);
