#pragma once

#include "evaluations/PeriodQuery.h"
#include "evaluations/ui/PeriodDlg.h"
#include "ledger/OpenItems.h"
#include "mainwindow/MainFormLogic.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ReportPrinting.h"
#include "partners/Dunning.h"
#include "platform/ui/ReportPreview.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class DataGrid;
class MasterDetailModel;
class PostedBookingChange;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class Ribbon;
class SqlTableModel;
class TKontoPositionen;
struct AppContext;
struct BooksHooks;

// The main window: the ribbon, the pages of the books and the commands that
// reach every other window. It draws MainWindowState and runs the commands of
// MainFormLogic and of the books lifecycle; every command runs behind a guard
// that shows a database error instead of ending the program.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(AppContext& app, QWidget* parent = nullptr);
    ~TForm1() override;

    MainWindowState& state() { return state_; }
    MainFormLogic& logic() { return logic_; }
    AppContext& app() { return app_; }

    // What closing the window does after the books are shut: the program ends the
    // process at once; tests leave it unset.
    void setExitHook(std::function<void()> hook) { exitHook_ = std::move(hook); }

    // Runs a command; an error that no step of it caught is shown, not thrown on.
    void guarded(const std::function<void()>& command);

    // Connects the account sheets window: its close refreshes the active page,
    // its layout is stored with the others.
    void connectAccountSheets(TKontoPositionen& window);

    // The lifecycle's window parts: the new-books dialog, layout restore, font sizes.
    BooksHooks booksHooks();
    // The dunning escalation over every open item, run by Open once the chart cache is built.
    // Beyond escalationQuietItems due items a window says what Open is doing.
    void SetStatiOP();
    int escalationQuietItems = kQuietEscalationItems;
    // Restores the layouts of the chart template (the lifecycle's restore step).
    bool restoreGridLayouts(int KontenPlan_ID);
    // Applies the font sizes of Open to every grid and to the editors.
    void applyFontSizes(std::optional<int> gridFontSize, std::optional<int> editorFontSize);

    // Keys and the safe file copy, as every window asks the main window for them.
    int GetNextID(const QString& Table_Name);
    bool CopyFile(const QString& source, const QString& destination);

    // Methods other windows call.
    void EnableRibbon() { state_.EnableRibbon(); }
    void DisableRibbon() { state_.DisableRibbon(); }
    void SetColorSkin(const QString& Color);

    // The print command of the pages' reports ("PrintClick"), run after a period
    // dialog that completed. It reads SaldenlisteFlag and the last period
    // dialog's output choice.
    std::function<void()> PrintClick;
    PeriodDialogResult LastPeriodDialog;
    // The windows behind "Account Frame" and the two "Vacant Positions" commands;
    // unset until those windows exist (unset, "Account Frame" opens the chart editor).
    std::function<void()> chartEditor;
    std::function<void()> customerOpenItems;
    std::function<void()> supplierOpenItems;
    ReportPrinting& printing() { return printing_; }
    // Changing and deleting posted bookings; its composed-booking hook is set by
    // whoever builds the composed-booking dialog.
    PostedBookingChange& postedBookings() { return *postedBookings_; }
    // The transaction-type highlighting of the journal is on.
    bool BuchungstypenAktiv = false;

    // ---- controls
    Ribbon* dxRibbon1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QWidget* TopBuchungen = nullptr;
    QWidget* Bilanz = nullptr;
    QWidget* Logo = nullptr;
    QWidget* Erfolgsrechnung = nullptr;
    QWidget* MwStAbrechnung = nullptr;
    QWidget* MwStTableCH = nullptr;
    QWidget* KursBuchungen = nullptr;
    QWidget* Kurs_Table = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* tsBalance = nullptr;

    DataGrid* dgBuchungen = nullptr;          // views dgBuchungenDBTableView1 (journal) and ...2 (lines)
    DataGrid* cxGridBilanzA = nullptr;        // view cxGridBilanzADBTableView1
    DataGrid* cxGridERA = nullptr;            // view cxGridDBTableView1
    DataGrid* cxGridMCalculation = nullptr;   // view gvMCalculation
    DataGrid* cxGrid2 = nullptr;              // view cxGrid2DBTableView1
    QLabel* cxLabel5 = nullptr;
    QLabel* cxLabel7 = nullptr;
    QLabel* lFilterVAT = nullptr;
    // The pages' totals: assets = liabilities + result, revenue less expenses.
    QLabel* lBalanceTotals = nullptr;
    QLabel* lProfitTotals = nullptr;
    QPushButton* bBilanzQuery = nullptr;
    QPushButton* bERQuery = nullptr;
    QPushButton* bFilter = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;
    QLabel* StatusText = nullptr;

    QFrame* PanelBuchungstypen = nullptr;
    // The eight transaction types' check boxes, in the order their rules are tested.
    std::array<QCheckBox*, 8> typeBoxes{};
    QPushButton* b1Buchung = nullptr;
    QPushButton* bAdvanced = nullptr;
    QPushButton* bComposed = nullptr;
    QPushButton* bEditBooking = nullptr;
    QPushButton* bDeleteBooking = nullptr;
    QPushButton* cxButton6 = nullptr;
    QPushButton* cxButton2 = nullptr;
    QPushButton* bBuchungstypen = nullptr;
    QPushButton* bBuchungstypenAuswahl = nullptr;
    QPushButton* bReset = nullptr;
    QPushButton* cxButtonFlexReport = nullptr;
    QPushButton* bBuchungenExcelExport = nullptr;
    QPushButton* cxButton4 = nullptr;
    QPushButton* cxButton5 = nullptr;
    QPushButton* bFlexMCalc = nullptr;
    QPushButton* ToExcel = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton35 = nullptr;
    QPushButton* bNeuerUStSatz = nullptr;
    QPushButton* bUpdateUStSatz = nullptr;
    QPushButton* bDelUStSatz = nullptr;

    // The grid a view name belongs to (the detail view of the journal shares its grid).
    DataGrid* gridOfView(const QString& viewName) const;

public slots:
    // ---- ribbon
    void Neu1Click();
    void SpeedButton_Open_Click();
    void NeueBuchungsperiode1Click();
    void Button_NeueBuchung_Click();
    void bAdvancedClick();
    void sbBuchungClick();
    void sbKontenrahmenClick();
    void sbKontoClick();
    void sbBudgetClick();
    void sbBilanzClick();
    void sbGuVClick();
    void sbKontenAnalyseClick();
    void Saldenliste1Click();
    void sbMWSTClick();
    void mVATCalcClick();
    void tbReportClick();
    void KostenbuchungenClick();
    void KostenstellenClick();
    void mBABClick();
    void sbDebitorenClick();
    void Debitorenverwaltung1Click();
    void sbKreditorenClick();
    void Kreditorenverwaltung1Click();
    void ribbonPaymentTermClick();
    void CSV2Click();
    void mBackupClick();
    void mRestoreClick();
    void Buchhaltung2Click();
    void abelleneinstellungenspeichern1Click();
    void KessraplanHilfesystem1Click();
    void ribbonSiteClick();
    void About1Click();
    void ribbonBlueClick();
    void ribbonLightClick();
    void ribbonDarkClick();
    void Zahlungszieleverwaltung1Click();
    void CSV1Click();
    // ---- bookings page
    void bComposedClick();
    void bBUpdateClick();
    void bDeleteClick();
    void WiederkBuchungClick();
    void StammtexteClick();
    void bBuchungstypenClick();
    void bBuchungstypenAuswahlClick();
    void bResetClick();
    void cxButtonFlexReportClick();
    void bBuchungenExcelExportClick();
    // ---- balance-sheet, profit and VAT calculation pages
    void bBilanzQueryClick();
    void cxButton4Click();
    void bERQueryClick();
    void cxButton5Click();
    void bFilterClick();
    void bFlexMCalcClick();
    void ToExcelClick();
    // ---- VAT table page
    void cxButton1Click();
    void cxButton35Click();
    void bNeuerUStSatzClick();
    void bUpdateUStSatzClick();
    void bDelUStSatzClick();

public:
    // The handler of a ribbon item by name, for the ribbon and the tests.
    using Handler = void (TForm1::*)();
    static const QMap<QString, Handler>& handlers();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The customers' or suppliers' list window, modeless.
    void showPartnerList(PartnerSide side);
    void FormCreate();
    void FormShow();
    void FormClose();
    // Closes the entry windows that are open (closing the books, quitting).
    void closeEntryWindows();
    void buildRibbon();
    void buildPages();
    QWidget* buildBookingsPage();
    QWidget* buildBalancePage();
    QWidget* buildLogoPage();
    QWidget* buildProfitPage();
    QWidget* buildVatCalcPage();
    QWidget* buildVatCodesPage();
    QPushButton* pageButton(const QString& name, const QString& caption);
    // A row of page buttons, each running its handler behind the guard.
    QHBoxLayout* pageButtons(std::initializer_list<std::pair<QPushButton*, Handler>> buttons);
    void exportGrid(const QString& acxGrid);
    // The journal row of the current grid row, 0 when there is none.
    int currentBooking() const;
    // Makes the held journal row of the booking current, if it is held.
    void focusBooking(int Buchung_Nr);
    // The row style of the transaction types for one journal row.
    QVariant transactionTypeStyle(const MasterDetailModel& model, int masterRow, int role) const;
    void registerLayouts();
    // Draws the model: ribbon items, caption, page, colours and named controls.
    void syncFromState();
    void applyControlStates();
    // The controls of the whole-run windows that the start-up states switch.
    void applyWholeRunControls();
    void applyColumnStates(const QString& viewName, const QStringList& columns);
    // Shows only the wanted columns of a grid the first time the model brings a column.
    void hideUnlistedColumns(const QString& viewName, const QStringList& shown);
    // The main window's side of the period dialogs: labels and the period columns.
    PeriodQuery::Hooks periodHooks();
    void switchToPeriodPage(const PeriodPage& page);
    // The totals line of the balance-sheet or profit page, of the running balances
    // or of the last period query.
    void showTotals(PeriodKind kind, const std::optional<PeriodRange>& range);

    AppContext& app_;
    MainWindowState state_;
    MainFormLogic logic_;
    PreviewReportViewer reportViewer_;
    ReportPrinting printing_;
    std::function<void()> exitHook_;
    bool shown_ = false;

    MasterDetailModel* bookingsModel_ = nullptr;
    std::unique_ptr<PostedBookingChange> postedBookings_;
    SqlTableModel* balanceModel_ = nullptr;
    SqlTableModel* profitModel_ = nullptr;
    SqlTableModel* vatCalcModel_ = nullptr;
    SqlTableModel* vatCodesModel_ = nullptr;

    QMap<QString, DataGrid*> views_;  // view name -> grid
    QMap<QString, QSet<QString>> columnsSeen_;
    QString appliedScheme_;
    QString appliedSkin_;
    QMap<QString, bool> appliedVisible_;
    QMap<QString, bool> appliedEnabled_;
    QMap<QString, QString> appliedCaption_;
    // The modeless windows a command opened, by command: the command brings an
    // open one to the front instead of opening a second.
    QMap<QString, QPointer<QWidget>> openWindows_;
    // The open window of `command`, brought to the front; nullptr when none is open.
    QWidget* frontWindow(const QString& command);

public:
    // True from the balance-list command until its printing ends; the report
    // printing's own flag.
    bool& SaldenlisteFlag = printing_.SaldenlisteFlag;
};
