/*
 * Binds the customer-side picker's table, model and grid to its public aliases.
 */
#include "partners/ui/GetDOPDlg.h"

TGetDOP::TGetDOP(AppContext& app, QWidget* parent)
    : OpenItemPickerDlg(app, PartnerSide::Customer, parent), tableDebitor(table_), DSDebitor(model()), gDOPDBTableView(grid())
{
}
