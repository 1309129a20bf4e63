#pragma once

#include "partners/ui/OpenItemPickerDlg.h"

// The picker of a supplier's open items (table Kreditoren_OP), single cells selected.
class TGetKOP : public OpenItemPickerDlg {
public:
    explicit TGetKOP(AppContext& app, QWidget* parent = nullptr);

    // The caller filters it ("Kreditor_Nr = :…" with the number bound) and opens it.
    TableDataset& tableCreditor;
    OpenItemPickerModel* DSCreditor = nullptr;
    DataGrid* gKOPDBTableView = nullptr;

    void gKOPDBTableViewDblClick() { gridDblClick(); }
};
