/*
 * Holds the main window's state without widgets: the ribbon items, looked up by name, the
 * visibility of each tab, and the enabled, visible and caption values of each control, kept in
 * maps keyed by control name. The item setters emit changed() only when a value differs, while the
 * tab and control setters emit it on every call. DisableRibbon and EnableRibbon switch a fixed set
 * of books-only items together with the tab flag. ApplyEntryMode and EntryWindowClosed switch the
 * controls of the standard or the advanced entry mode. Lookups by an unknown name return false or
 * the caller's fallback.
 */
#include "mainwindow/MainWindowState.h"

#include <QStringList>

namespace {
using Item = MainWindowState::Item;

std::vector<Item> ribbonItems()
{
    const QString acc = QStringLiteral("tabAccounting");
    const QString cost = QStringLiteral("tabCostCenter");
    const QString deb = QStringLiteral("tabDebtorsCreditors");
    const QString sys = QStringLiteral("tabSystem");
    // The tab name given to the one item filed under no real tab.
    const QString none = QStringLiteral("-");
    // An empty hint falls back to the caption, so "Open" gets the hint "Open" while "New" keeps
    // "New Accounting". String literals reach the QString parameters through implicit conversion.
    auto I = [](QString name, QString caption, QString hint, QString shortcut, QString tab, QString group, QString handler) {
        Item i;
        i.name = name;
        i.caption = caption;
        i.hint = hint.isEmpty() ? caption : hint;
        i.shortcut = shortcut;
        i.tab = tab;
        i.group = group;
        i.handler = handler;
        return i;
    };
    // Captions repeat across tabs ("Bookings", "Administration", "Vacant Positions"), but names do
    // not, and every lookup goes by name. New, Open and New Period have an empty tab and group.
    return {
        I("ribbonNew", "New", "New Accounting", "Ctrl+N", "", "", "Neu1Click"),
        I("ribbonOpen", "Open", "", "Ctrl+O", "", "", "SpeedButton_Open_Click"),
        I("ribbonNewPeriod", "New Period", "New Accounting Period", "Ctrl+Shift+N", "", "", "NeueBuchungsperiode1Click"),
        I("ribbonBookingEntry", "Booking Entry", "", "Ctrl+E", acc, "TRANSACTIONS", "Button_NeueBuchung_Click"),
        I("ribbonAdvancedEntry", "Advanced Entry", "", "Ctrl+A", acc, "TRANSACTIONS", "bAdvancedClick"),
        I("ribbonTransactions", "Bookings", "", "Ctrl+T", acc, "TRANSACTIONS", "sbBuchungClick"),
        I("ribbonAccountFrame", "Account Frame", "", "", acc, "ACCOUNTS", "sbKontenrahmenClick"),
        I("ribbonAccountSheets", "Account Sheets", "", "Ctrl+S", acc, "ACCOUNTS", "sbKontoClick"),
        I("ribbonAccountBudgets", "Account Budgets", "", "Ctrl+B", acc, "ACCOUNTS", "sbBudgetClick"),
        I("ribbonBalanceSheet", "Balance Sheet", "", "", acc, "EVALUATIONS", "sbBilanzClick"),
        I("ribbonProfit", "Profit", "", "", acc, "EVALUATIONS", "sbGuVClick"),
        I("ribbonMonthComparison", "Monthly Comparison", "", "", acc, "EVALUATIONS", "sbKontenAnalyseClick"),
        I("ribbonBalanceList", "Balance List", "", "", acc, "EVALUATIONS", "Saldenliste1Click"),
        I("ribbonVATTable", "VAT Table", "", "", acc, "VAT", "sbMWSTClick"),
        I("ribbonVATCalculation", "VAT Calculation", "", "", acc, "VAT", "mVATCalcClick"),
        I("ribbonReportDesigner", "Report Designer", "", "Ctrl+D", acc, "", "tbReportClick"),
        I("ribbonCostBookings", "Bookings", "Cost Bookings", "", cost, "COST CENTER TABLES", "KostenbuchungenClick"),
        I("ribbonCostAdministration", "Administration", "", "", cost, "COST CENTER TABLES", "KostenstellenClick"),
        I("ribbonCostAccounting", "Cost Center Accounting", "", "", cost, "EVALUATION", "mBABClick"),
        I("ribbonDebtor", "Vacant Positions", "", "Ctrl+C", deb, "CUSTOMER", "sbDebitorenClick"),
        I("ribbonDebtorAdministration", "Administration", "", "", deb, "CUSTOMER", "Debitorenverwaltung1Click"),
        I("ribbonCreditor", "Vacant Positions", "", "Ctrl+U", deb, "SUPPLIER", "sbKreditorenClick"),
        I("ribbonCreditorAdministration", "Administration", "", "", deb, "SUPPLIER", "Kreditorenverwaltung1Click"),
        I("ribbonPaymentTerm", "Payment Term", "", "", deb, "", "ribbonPaymentTermClick"),
        I("ribbonExport", "Export", "Export csv", "", sys, "SYSTEMS", "CSV2Click"),
        I("ribbonImport", "Import", "Import csv", "", sys, "SYSTEMS", "CSV1Click"),
        I("ribbonBackup", "Backup", "", "", sys, "DATA SECURITY", "mBackupClick"),
        I("ribbonRestore", "Restore", "", "", sys, "DATA SECURITY", "mRestoreClick"),
        I("ribbonAccountingSettings", "Accounting", "", "", sys, "SETTINGS", "Buchhaltung2Click"),
        I("ribbonSaveSettings", "Save Table Settings", "", "", sys, "SETTINGS", "abelleneinstellungenspeichern1Click"),
        I("ribbonHelp", "Help", "", "F1", sys, "", "KessraplanHilfesystem1Click"),
        I("ribbonSite", "Internet Site", "", "", sys, "", "ribbonSiteClick"),
        I("ribbonAbout", "About", "", "", sys, "", "About1Click"),
        I("ribbonBlue", "Default", "", "", sys, "STYLE", "ribbonBlueClick"),
        I("ribbonLight", "Light", "", "", sys, "STYLE", "ribbonLightClick"),
        I("ribbonDark", "Dark Gray", "", "", sys, "STYLE", "ribbonDarkClick"),
        I("ribbonPaymentTargets", "Payment Targets", "", "", none, "", "Zahlungszieleverwaltung1Click"),
    };
}
}  // namespace

MainWindowState::MainWindowState(QObject* parent) : QObject(parent), items_(ribbonItems())
{
    // All four tabs start visible; any other tab name reads as hidden in tabVisible.
    for (const char* t : {"tabAccounting", "tabCostCenter", "tabDebtorsCreditors", "tabSystem"})
        tabVisible_[QString::fromLatin1(t)] = true;
}

const QStringList& MainWindowState::booksOnlyItems()
{
    // Nine items that need open books; DisableRibbon and EnableRibbon switch them together with
    // ribbonNewPeriod.
    static const QStringList names = {
        QStringLiteral("ribbonBookingEntry"), QStringLiteral("ribbonTransactions"), QStringLiteral("ribbonAccountSheets"),
        QStringLiteral("ribbonAccountBudgets"), QStringLiteral("ribbonHelp"), QStringLiteral("ribbonAdvancedEntry"),
        QStringLiteral("ribbonReportDesigner"), QStringLiteral("ribbonDebtor"), QStringLiteral("ribbonCreditor")};
    return names;
}

QString MainWindowState::statusText()
{
    return QStringLiteral("Open=Ctrl-O Transactions=Ctrl-T Booking entry=Ctrl-E Advanced Entry=Ctrl-A Account sheets=Ctrl-S "
                          "Budgets=Ctrl-B Customers=Ctrl-C Suppliers=Ctrl-U Report Designer=Ctrl-D");
}

MainWindowState::Item* MainWindowState::find(const QString& name)
{
    // A linear search that returns the first match. No code here adds or removes items, so a
    // returned pointer stays valid.
    for (auto& i : items_)
        if (i.name == name)
            return &i;
    return nullptr;
}

const MainWindowState::Item* MainWindowState::item(const QString& name) const
{
    // The const lookup reuses find through const_cast, and the result is returned as const so
    // nothing is written through it.
    return const_cast<MainWindowState*>(this)->find(name);
}

bool MainWindowState::isEnabled(const QString& name) const
{
    const Item* i = item(name);
    return i && i->enabled;
}

bool MainWindowState::isVisible(const QString& name) const
{
    const Item* i = item(name);
    return i && i->visible;
}

void MainWindowState::setEnabled(const QString& name, bool on)
{
    // The comparison with the current value keeps repeated calls from emitting changed(); an
    // unknown name is ignored.
    if (Item* i = find(name); i && i->enabled != on) {
        i->enabled = on;
        emit changed();
    }
}

void MainWindowState::setVisible(const QString& name, bool on)
{
    if (Item* i = find(name); i && i->visible != on) {
        i->visible = on;
        emit changed();
    }
}

void MainWindowState::setTabVisible(const QString& tab, bool on)
{
    // Unlike the item setters, this stores the value and emits changed() even when nothing
    // changes, and it accepts any tab name by adding it to the map.
    tabVisible_[tab] = on;
    emit changed();
}

bool MainWindowState::tabVisible(const QString& tab) const
{
    auto it = tabVisible_.find(tab);
    return it != tabVisible_.end() && it->second;
}

void MainWindowState::DisableRibbon()
{
    // Items are written directly rather than through setEnabled, so only the one changed() at the
    // end is emitted.
    if (Item* i = find(QStringLiteral("ribbonNewPeriod")))
        i->enabled = false;
    // tabsVisible_ is a single flag for all tabs, separate from the per-tab map that setTabVisible
    // fills.
    tabsVisible_ = false;
    for (const QString& n : booksOnlyItems())
        if (Item* i = find(n))
            i->enabled = false;
    emit changed();
}

void MainWindowState::EnableRibbon()
{
    if (Item* i = find(QStringLiteral("ribbonNewPeriod")))
        i->enabled = true;
    tabsVisible_ = true;
    for (const QString& n : booksOnlyItems())
        if (Item* i = find(n))
            i->enabled = true;
    emit changed();
}

void MainWindowState::ApplyEntryMode(int B)
{
    // Only 0 (standard) and 1 are modes; any other value leaves every control and item unchanged
    // and emits nothing.
    if (B != 0 && B != 1)
        return;
    const bool standard = (B == 0);
    // Example: B = 1 disables b1Buchung, enables bAdvanced and bComposed, hides ribbonBookingEntry
    // and shows ribbonAdvancedEntry.
    controlEnabled_[QStringLiteral("b1Buchung")] = standard;
    controlEnabled_[QStringLiteral("bAdvanced")] = !standard;
    controlEnabled_[QStringLiteral("bComposed")] = !standard;
    if (Item* i = find(QStringLiteral("ribbonBookingEntry")))
        i->visible = standard;
    if (Item* i = find(QStringLiteral("ribbonAdvancedEntry")))
        i->visible = !standard;
    emit changed();
}

void MainWindowState::setCaption(const QString& c)
{
    caption_ = c;
    emit changed();
}

void MainWindowState::showPage(const QString& page)
{
    page_ = page;
    emit changed();
}

void MainWindowState::setPageColourName(const QString& skin)
{
    skin_ = skin;
    emit changed();
}

void MainWindowState::setRibbonScheme(const QString& scheme)
{
    ribbonScheme_ = scheme;
    emit changed();
}

bool MainWindowState::controlEnabled(const QString& name, bool fallback) const
{
    auto it = controlEnabled_.find(name);
    // A control never set here reads as the caller's fallback rather than as false.
    return it == controlEnabled_.end() ? fallback : it->second;
}

bool MainWindowState::controlVisible(const QString& name, bool fallback) const
{
    auto it = controlVisible_.find(name);
    return it == controlVisible_.end() ? fallback : it->second;
}

QString MainWindowState::controlCaption(const QString& name, const QString& fallback) const
{
    auto it = controlCaption_.find(name);
    return it == controlCaption_.end() ? fallback : it->second;
}

void MainWindowState::setControlEnabled(const QString& name, bool on)
{
    controlEnabled_[name] = on;
    emit changed();
}

void MainWindowState::setControlVisible(const QString& name, bool on)
{
    controlVisible_[name] = on;
    emit changed();
}

void MainWindowState::setControlCaption(const QString& name, const QString& caption)
{
    controlCaption_[name] = caption;
    emit changed();
}

QStringList MainWindowState::controlNames() const
{
    QStringList names;
    // Names come from the three maps in turn, each in its own iteration order. removeDuplicates
    // keeps the first occurrence, so a name set in several maps appears once.
    for (const auto& [n, v] : controlEnabled_)
        names << n;
    for (const auto& [n, v] : controlVisible_)
        names << n;
    for (const auto& [n, v] : controlCaption_)
        names << n;
    names.removeDuplicates();
    return names;
}

void MainWindowState::EntryWindowClosed(bool advanced, int B)
{
    // Trace: a standard window closed in mode 0 re-enables b1Buchung and its ribbon item. An
    // advanced window, or any window in mode 1, re-enables bAdvanced, bComposed and
    // ribbonAdvancedEntry. A standard window in any other mode changes nothing.
    if (!advanced && B == 0) {
        // Each setter emits its own signal, so this branch emits changed() once or twice, and the
        // other branch two or three times.
        setControlEnabled(QStringLiteral("b1Buchung"), true);
        setEnabled(QStringLiteral("ribbonBookingEntry"), true);
    } else if (advanced || B == 1) {
        setControlEnabled(QStringLiteral("bAdvanced"), true);
        setControlEnabled(QStringLiteral("bComposed"), true);
        setEnabled(QStringLiteral("ribbonAdvancedEntry"), true);
    }
}
