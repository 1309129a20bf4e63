#pragma once

#include "posting/BatchEntry.h"
#include "posting/BatchPosting.h"

#include <QColor>
#include <QDialog>
#include <QSize>
#include <functional>
#include <memory>

class AccountCombo;
class DataGrid;
class DateEdit;
class MainWindowState;
class MoneyEdit;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
class SqlTableModel;
class SplitColumnStyle;
class TBuchungsErfassung;
struct AppContext;

// What both booking entry windows have in common: the entry fields over one
// BatchEntry model, the batch grid on CBUCHUNG, Save and Reset, the keys and
// the status bar. The standard and the advanced window add their own controls.
class BatchEntryWindow : public QDialog {
    Q_OBJECT
public:
    BatchEntryWindow(AppContext& app, EntryVariant variant, QWidget* parent);
    ~BatchEntryWindow() override;

    AppContext& app() const { return entry_.app(); }
    BatchEntry& entry() { return entry_; }
    const BatchEntry& entry() const { return entry_; }

    // The main window whose entry commands the window gives back when it closes.
    void setMainWindowState(MainWindowState* state);

    // The posting engine the batch is replayed through; until one is set the
    // window makes its own.
    void setPostingEngine(TBuchungsErfassung* engine) { engine_ = engine; }
    // Shows the main window's pages afresh after a posting.
    void setMainWindowRefresh(std::function<void()> refresh) { refreshMainWindow_ = std::move(refresh); }
    // Posts the whole batch: after every Save in direct mode, and "Book batch".
    // `direct`: started by a Save in direct mode rather than by "Book batch".
    BatchPosting::Result bBookingOutClick(bool direct = false);

    // Resets the entry and reloads the lists; called before every show.
    void Init();
    // Save: stores the entry as a batch row (and, in direct mode, posts it).
    SaveResult OKBtnClick();

    // The batch grid (layout storage, print, export).
    DataGrid* batchGrid() const { return cxGrid1DBTableView1; }
    // Reloads the batch grid and selects the row Save stored last.
    void reloadBatch();

    // The picker of one customer's (true) or supplier's open items, shown over
    // `parent`; `presetPartner` hands it the partner's number as well. Returns the
    // chosen item's document number, "empty" when nothing was chosen. The
    // partners' windows provide it through the program's wiring; unset, nothing
    // is chosen.
    std::function<QString(QWidget* parent, bool customer, int partnerNr, bool presetPartner)> PickOpenItem;
    // Ctrl+R: the recurring booking templates; unset, the window opens its picker.
    std::function<void(BatchEntryWindow&)> RecurringBookings;
    // "Save" in "Recurring bookings": keeps the entry as a named template.
    void cxButton1Click();
    // "Open" there and Ctrl+R: the template picker.
    void bOpenRecurringClick();

    // ---- controls, under the names the program knows them by
    DateEdit* cxDateEdit1 = nullptr;
    AccountCombo* cbSoll = nullptr;
    AccountCombo* cbHaben = nullptr;
    MoneyEdit* ceSaldoSollKonto = nullptr;
    MoneyEdit* ceSaldoHabenKonto = nullptr;
    QLineEdit* eBeleg_Nr = nullptr;
    QLineEdit* eOPBeleg_Nr = nullptr;
    AccountCombo* cbStammText = nullptr;
    MoneyEdit* eBasisBetrag = nullptr;
    AccountCombo* cbMwSt = nullptr;
    MoneyEdit* ceMwStBetrag = nullptr;
    MoneyEdit* eFWBetrag = nullptr;
    QLineEdit* eWaehrung = nullptr;
    QCheckBox* cDiscount = nullptr;
    QCheckBox* dxToggleSwitch = nullptr;
    QLabel* lBookingMethod = nullptr;
    QLabel* lBasisBetrag = nullptr;
    QLabel* labelVP = nullptr;
    QLabel* lBeleg_Nr = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QGroupBox* gbRecurring = nullptr;
    QPushButton* cxButton1 = nullptr;       // "Save" as a template
    QPushButton* bOpenRecurring = nullptr;  // "Open" a template
    QPushButton* OKBtn = nullptr;
    QPushButton* bReset = nullptr;
    QPushButton* bClose = nullptr;
    QStatusBar* StatusBar = nullptr;

    // Escape, the title bar, "Close" and closing by code all end here; the close
    // protocol runs once for each showing.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // What a variant does besides the common close protocol.
    virtual void FormClose() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the window does once a posting is done; clears the entry.
    virtual void afterPosting();

    // Model to widgets; safe to call at any time.
    virtual void refresh();
    // A key the window sees before its controls; true when handled.
    virtual bool handleKey(QKeyEvent* key, QObject* target);
    // The F5 behaviour: leave the filter row, focus the date, grid out of the tab order.
    void backToEntry();
    // The grid and the buttons below it in or out of the tab order.
    void setBatchInTabOrder(bool on);
    void applyBatchTabOrder();
    // Catches keys and focus changes of every child created so far.
    void watchChildren();
    // Lets the main window store and restore the grid's layout under this name.
    void registerLayout(const QString& storageName, DataGrid* grid);
    // Shows a database error the model let through.
    void runGuarded(const std::function<void()>& step);

    // Row of the entry form (label, editor, ...) the variants fill.
    QGridLayout* form_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;       // Save, Reset, ...
    QHBoxLayout* gridButtons_ = nullptr;   // below the grid
    QVBoxLayout* side_ = nullptr;          // panels right of the entry form
    QVBoxLayout* main_ = nullptr;
    QList<QWidget*> batchTabWidgets_;      // grid and the buttons below it

private:
    // The open-item picker of the partner; its actVP_No ("empty" when nothing was chosen).
    QString chooseOpenItem(bool customer, int partnerNr);
    void buildCommon();
    // The steps of buildCommon, in their order.
    QVBoxLayout* buildFrame();  // returns the outer layout that takes the status bar
    void createEntryFields();
    void layoutEntryForm();
    void buildButtons();
    void buildBatchGrid(QVBoxLayout* outer);
    void buildBatchModel();
    void bindModel();
    void focusRequested();

    BatchEntry entry_;
    MainWindowState* mainWindow_ = nullptr;
    TBuchungsErfassung* engine_ = nullptr;
    std::unique_ptr<TBuchungsErfassung> ownEngine_;
    std::function<void()> refreshMainWindow_;
    SqlTableModel* batchModel_ = nullptr;
    SplitColumnStyle* splitStyle_ = nullptr;
    int sollRevision_ = -1;
    int habenRevision_ = -1;
    int vatRevision_ = -1;
    int textRevision_ = -1;
    bool syncing_ = false;
    bool layoutArranged_ = false;
    bool closeDue_ = false;
    bool batchInTabOrder_ = false;
    bool fitted_ = false;  // sized to its screen at the first showing
    QSize wantedSize_;  // shown, and its close protocol not yet run  // column order and widths are set once; a restored layout wins
};
