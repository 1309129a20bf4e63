/*
 * Lists the fourteen saved grid views, each an ini file name paired with a view name and a flag,
 * and hands that one list to the layout registry for saving and restoring. Saving uses the chart
 * template of the open books; restoring takes the template as an argument.
 */
#include "mainwindow/GridLayouts.h"

#include "platform/AppContext.h"

const std::vector<GridLayoutEntry>& GridLayoutTable()
{
    // The function-local static is built on the first call and shared by every later call, so save
    // and restore walk the same entries in the same order.
    static const std::vector<GridLayoutEntry> table = {
        {QStringLiteral("BalanceSheet.ini"), QStringLiteral("cxGridBilanzADBTableView1"), true},
        {QStringLiteral("ProfitStatement.ini"), QStringLiteral("cxGridDBTableView1"), true},
        {QStringLiteral("Bookings.ini"), QStringLiteral("dgBuchungenDBTableView1"), false},
        {QStringLiteral("VAT.ini"), QStringLiteral("cxGrid2DBTableView1"), false},
        {QStringLiteral("VATCalc.ini"), QStringLiteral("gvMCalculation"), false},
        {QStringLiteral("BookEasy.ini"), QStringLiteral("BookingStapelEasy.cxGrid1DBTableView1"), false},
        {QStringLiteral("Booka.ini"), QStringLiteral("BookingStapel.cxGrid1DBTableView1"), false},
        {QStringLiteral("Bookb.ini"), QStringLiteral("BookingStapel.cxGridDBTableView1"), false},
        {QStringLiteral("Account.ini"), QStringLiteral("KontoPositionen.cxGrid4DBTableView3"), false},
        {QStringLiteral("AccountPositions.ini"), QStringLiteral("KontoPositionen.cxGrid4DBTableView4"), false},
        {QStringLiteral("D_OP_La.ini"), QStringLiteral("DebitorenOP.cxGrid2DBTableView1"), false},
        {QStringLiteral("D_OP_Lb.ini"), QStringLiteral("DebitorenOP.cxGrid2DBTableView2"), false},
        {QStringLiteral("C_OP_La.ini"), QStringLiteral("KreditorenOP.cxGrid2DBTableView1"), false},
        {QStringLiteral("C_OP_Lb.ini"), QStringLiteral("KreditorenOP.cxGrid2DBTableView2"), false},
    };
    return table;
}

QStringList SaveGridLayouts(AppContext& app)
{
    return app.layouts.saveAll(GridLayoutTable(), app.paths, app.AktBuchhaltung.KontenPlan_ID);
}

bool RestoreGridLayouts(AppContext& app, int KontenPlan_ID)
{
    // Bookings.ini is passed as the file whose presence decides whether anything is restored.
    return app.layouts.restoreAll(GridLayoutTable(), QStringLiteral("Bookings.ini"), app.paths, KontenPlan_ID);
}
