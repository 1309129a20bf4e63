/*
 * Binds the supplier-side picker's table, model and grid to its public aliases.
 */
#include "partners/ui/GetKOPDlg.h"

TGetKOP::TGetKOP(AppContext& app, QWidget* parent)
    : OpenItemPickerDlg(app, PartnerSide::Supplier, parent), tableCreditor(table_), DSCreditor(model()), gKOPDBTableView(grid())
{
}
