#pragma once

#include <QString>
#include <functional>

class MainWindowState;
class Query;
struct AppContext;

// What the main window's own commands do, without widgets: the start-up states,
// the page commands' database work, the fixed targets of Help, Internet Site and
// the report designer, saving and restoring the grid layouts, and closing. The
// window calls these and draws MainWindowState; the tests call them directly.
class MainFormLogic {
public:
    MainFormLogic(AppContext& app, MainWindowState& form);

    // The product title: application title and base window caption.
    static QString productTitle();
    static QString siteAddress();
    QString helpFile() const;          // <data root>/Merovant.pdf
    QString designerTemplate() const;  // <data root>/BalanceSheet1LevelReport.fr3

    // Caption, cleared flags, no chart cache, the bookings page layout, the data
    // module and StartDir.
    void FormCreate();
    // The initial command states (including the controls of the whole-run windows
    // that the main window switches) and the no-books ribbon.
    void FormShow();
    // Frees the data module and the chart cache and closes both connections. Ending
    // the process is the window's business.
    void FormClose();

    using Loader = std::function<void(Query&)>;
    using MasterDetailLoader = std::function<void(Query& master, Query& detail)>;

    // Bookings page: the journal and the lines of composed bookings. Not guarded.
    void sbBuchungClick(const MasterDetailLoader& load);
    // Balance-sheet and profit pages: SaldoPM made current, then the accounts of
    // columns 1/2 (3/4) with a balance. "DB Error!" on a failure; then the page
    // stays as it was and the result is false.
    bool sbBilanzClick(const Loader& load);
    bool sbGuVClick(const Loader& load);
    // VAT-code page. Not guarded.
    void sbMWSTClick(const Loader& load);
    // VAT-calculation page: the grid is unbound, the period dialog runs and the page shows.
    void mVATCalcClick(const std::function<void()>& unbind, const std::function<void()>& bFilterClick);

    // "Account Frame": the shared Konto loses its filter and the chart cache is
    // rebuilt (with the opening-balance list) before the chart editor opens.
    void sbKontenrahmenClick(const std::function<void()>& chartEditor);
    // Customer and supplier open items: nothing at all while the posting engine's
    // window shows, else the window is refreshed and shown.
    void sbDebitorenClick(const std::function<void()>& showOpenItems);
    void sbKreditorenClick(const std::function<void()>& showOpenItems);

    void tbReportClick();
    void KessraplanHilfesystem1Click();
    void ribbonSiteClick();
    // "Save Table Settings": every registered view of the fourteen, then the message.
    void abelleneinstellungenspeichern1Click();
    // Called while books are opened; false when no layouts of this chart template exist.
    bool RestoreGridLayouts();

    // The caption with books open: "<AppTitle> - <path>".
    QString booksCaption() const;

    // Public fields of the window that other windows read and write.
    bool StapelBooking = false;
    int bEditBookingTag = 0;
    // Sets the posting engine's SelChange to False once the engine exists.
    std::function<void()> clearSelChange;
    // Whether the posting engine's window is showing (false while there is no engine).
    std::function<bool()> engineShowing;

    AppContext& app() { return app_; }
    MainWindowState& form() { return form_; }

private:
    AppContext& app_;
    MainWindowState& form_;
};
