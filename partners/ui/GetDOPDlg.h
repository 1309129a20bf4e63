#pragma once

#include "partners/ui/OpenItemPickerDlg.h"

// The picker of a customer's open items (table DEBITOREN_OP), whole rows selected.
class TGetDOP : public OpenItemPickerDlg {
public:
    explicit TGetDOP(AppContext& app, QWidget* parent = nullptr);

    // A customer number a caller may set; the picker does not read it.
    int actDebitor_Nr = 0;
    // The caller filters it ("Debitor_Nr = :…" with the number bound) and opens it.
    TableDataset& tableDebitor;
    OpenItemPickerModel* DSDebitor = nullptr;
    DataGrid* gDOPDBTableView = nullptr;

    void gDOPDBTableViewDblClick() { gridDblClick(); }
};
