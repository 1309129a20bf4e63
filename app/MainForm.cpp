/*
 * Builds and runs the program's main window: a ribbon whose actions come from the MainWindowState
 * items and the handler map, and a stack of pages (journal, balance sheet, profit statement, VAT
 * calculation, VAT codes, start logo), each grid over its own model. Commands and MainFormLogic
 * change state_; its changed signal calls syncFromState, which copies actions, tabs, page, colours
 * and each control's visibility, enablement and caption onto the widgets, drawing only changes.
 * Grid columns are named in the state as view name plus column name. Every command runs through
 * guarded, so an exception ends that command with a message.
 */
#include "app/MainForm.h"

#include "app/AboutDlg.h"
#include "posting/ui/EntryCommands.h"
#include "books/ui/ArchiveCommands.h"
#include "books/BooksLifecycle.h"
#include "books/ColourSchemes.h"
#include "mainwindow/GridLayouts.h"
#include "books/MasterData.h"
#include "books/ui/BHEinstellungenDlg.h"
#include "books/ui/BHNewDlg.h"
#include "books/ui/KontoPlanDlg.h"
#include "books/ui/KostenSTVerwaltungDlg.h"
#include "books/ui/MwStDAErfassungDlg.h"
#include "books/ui/NewPeriodDlg.h"
#include "books/ui/NewPhaseDlg.h"
#include "books/YearEndClose.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"
#include "data/FileCopy.h"
#include "data/Keys.h"
#include "evaluations/ui/CSVExportDlg.h"
#include "posting/ui/CSVImportDlg.h"
#include "evaluations/ui/CSVKontoImportADlg.h"
#include "evaluations/ui/BABPivot.h"
#include "evaluations/ui/BudgetDlg.h"
#include "evaluations/ui/KontoPositionenDlg.h"
#include "evaluations/ui/Pivot.h"
#include "platform/Ui.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Formats.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/MasterDetailModel.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skin.h"
#include "platform/ui/SqlTableModel.h"
#include "platform/ui/WindowFit.h"
#include "posting/BuchungsErfassung.h"
#include "posting/PostedBookingChange.h"
#include "mainwindow/TransactionTypes.h"
#include "books/ui/BTexteDlg.h"
#include "posting/ui/RecurringDlg.h"
#include "posting/ui/BuchungStapelDlg.h"
#include "posting/ui/BuchungStapelEasyDlg.h"
#include "posting/ui/KostenBookingsDlg.h"
#include "partners/ui/Zahlungsziele.h"
#include "partners/Dunning.h"
#include "partners/ui/PartnerListWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <memory>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Each view name is the prefix of the state's names for that grid's columns. For example,
// cxGridDBTableView1SaldoPM names column SaldoPM of the profit grid. applyControlStates splits
// names this way, and views_ maps each prefix to its grid.
const QString kBookingsView = QStringLiteral("dgBuchungenDBTableView1");
// Not a key of views_. It is the bookings model's object name, and gridOfView maps it back to the
// journal grid.
const QString kBookingLinesView = QStringLiteral("dgBuchungenDBTableView2");
const QString kBalanceView = QStringLiteral("cxGridBilanzADBTableView1");
const QString kProfitView = QStringLiteral("cxGridDBTableView1");
const QString kVatCalcView = QStringLiteral("gvMCalculation");
const QString kVatCodesView = QStringLiteral("cxGrid2DBTableView1");

// Columns the balance-sheet and profit commands switch themselves.
const QStringList kBalanceCommandColumns = {"ZWEITWAEHRUNG_SALDO", "SALDOPM_ZWEITWAEHRUNG", "SUMMEBASISMONAT",
                                            "SUMMEBASISMONATPM", "SUMMEFWMONAT", "SALDO", "SALDOPM", "VORJAHRES_SALDO"};
// Spelled in the case of the profit grid's columns. hideUnlistedColumns compares
// case-insensitively, but applyColumnStates builds state names and calls setColumnVisible with
// exactly these spellings.
const QStringList kProfitCommandColumns = {"Saldo", "SaldoPM", "SummeBasisMonat", "SummeBasisMonatPM", "SummeBasisSoll",
                                           "SummeBasisHaben"};

// Money columns of KONTO that the account pages may show.
const QStringList kAccountMoneyColumns = {"Saldo", "FW_Saldo", "SaldoPM", "Vorjahres_Saldo", "SummeBasisMonat",
                                          "SummeBasisMonatPM", "SummeFWMonat", "ZweitWaehrung_Saldo",
                                          "SaldoPM_ZweitWaehrung"};

// The levels of the charts that carry names: the balance sheet's columns, super
// groups and groups; the profit statement's columns and groups (its super-group
// level holds only the no-value marker in every chart).
const QStringList kBalanceGroups = {"Spalten_Name", "StructA_Name", "StructAB_Name"};
const QStringList kProfitGroups = {"Spalten_Name", "StructAB_Name"};

// Sets up a balance or profit model the same way, so both pages share column kinds and captions.
// Only the grouping levels passed in differ: three for the balance sheet, two for the profit
// statement.
void setupAccountModel(SqlTableModel* m, const QStringList& groups)
{
    m->setGroupColumns(groups);
    m->setGroupCaption(QStringLiteral("Group"));
    for (const QString& c : kAccountMoneyColumns)
        m->setColumnKind(c, ColumnKind::Money);
    m->setColumnKind(QStringLiteral("FremdWaehrung"), ColumnKind::Code);
    m->setCaption(QStringLiteral("Konto_Nr"), QStringLiteral("Account"));
    m->setCaption(QStringLiteral("Name"), QStringLiteral("Name"));
    m->setCaption(QStringLiteral("FremdWaehrung"), QStringLiteral("Currency"));
    m->setCaption(QStringLiteral("FW_Saldo"), QStringLiteral("BALANCE CURRENCY"));
    m->setCaption(QStringLiteral("SummeBasisMonat"), QStringLiteral("PERIOD"));
    m->setCaption(QStringLiteral("SummeBasisMonatPM"), QStringLiteral("PERIOD RESULT"));
    m->setCaption(QStringLiteral("SummeFWMonat"), QStringLiteral("PERIOD CURRENCY"));
    // The period's debit and credit sums are money columns too. The profit page lists them among
    // its command columns; the balance page does not.
    m->setColumnKind(QStringLiteral("SummeBasisSoll"), ColumnKind::Money);
    m->setColumnKind(QStringLiteral("SummeBasisHaben"), ColumnKind::Money);
    m->setCaption(QStringLiteral("SummeBasisSoll"), QStringLiteral("PERIOD DEBIT"));
    m->setCaption(QStringLiteral("SummeBasisHaben"), QStringLiteral("PERIOD CREDIT"));
    m->setCaption(QStringLiteral("ZweitWaehrung_Saldo"), QStringLiteral("BALANCE SECOND CURRENCY"));
    m->setCaption(QStringLiteral("SaldoPM_ZweitWaehrung"), QStringLiteral("RESULT SECOND CURRENCY"));
    m->setCaption(QStringLiteral("Saldo"), QStringLiteral("BALANCE"));
    m->setCaption(QStringLiteral("SaldoPM"), QStringLiteral("RESULT"));
    m->setCaption(QStringLiteral("Vorjahres_Saldo"), QStringLiteral("BALANCE LAST YEAR"));
}

// Names the grid, its inner view and its spoken name in one place. The view's object name is the
// prefix that the state's column names and views_ rely on.
DataGrid* makeGrid(QWidget* parent, const QString& gridName, const QString& viewName, const QString& spokenName)
{
    auto* g = new DataGrid(parent);
    g->setObjectName(gridName);
    g->view()->setObjectName(viewName);
    NameGrid(g, spokenName);
    return g;
}

// The start page's picture: the program icon when it ships, else a drawn one.
QPixmap logoPicture(const QString& startDir)
{
    // Tries the icon in the start directory first. A missing file gives a null pixmap, and the
    // method falls through to a drawn 192-pixel rounded square with a white letter on a
    // transparent background.
    QPixmap pm(startDir + QStringLiteral("/merovant.png"));
    if (!pm.isNull())
        return pm.scaled(192, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap drawn(192, 192);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(46, 117, 182));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 8, 176, 176), 28, 28);
    QFont f;
    f.setBold(true);
    f.setPixelSize(110);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(drawn.rect(), Qt::AlignCenter, QStringLiteral("M"));
    return drawn;
}

std::optional<bool> visibleState(const MainWindowState& s, const QString& n)
{
    // Asks the state twice, with opposite defaults. If the answers agree, the state holds an
    // explicit value for n; otherwise it has none. Example: an unset name gives true, then false,
    // so the result is nullopt and the caller leaves that control as it is.
    const bool a = s.controlVisible(n, true), b = s.controlVisible(n, false);
    return a == b ? std::optional<bool>(a) : std::nullopt;
}

std::optional<bool> enabledState(const MainWindowState& s, const QString& n)
{
    // Same two-default test as visibleState, for enablement.
    const bool a = s.controlEnabled(n, true), b = s.controlEnabled(n, false);
    return a == b ? std::optional<bool>(a) : std::nullopt;
}

std::optional<QString> captionState(const MainWindowState& s, const QString& n)
{
    // The marker is passed as the default. Getting it back means the state holds no caption for n;
    // any stored caption is returned as it is.
    static const QString unset = QStringLiteral("\x01");
    const QString c = s.controlCaption(n, unset);
    return c == unset ? std::nullopt : std::optional<QString>(c);
}
}  // namespace

// ---------------------------------------------------------------- construction

TForm1::TForm1(AppContext& app, QWidget* parent)
    : QMainWindow(parent), app_(app), state_(this), logic_(app, state_), reportViewer_(app.ui, this), printing_(app, reportViewer_),
      postedBookings_(std::make_unique<PostedBookingChange>(app))
{
    setObjectName(QStringLiteral("Form1"));
    setMinimumSize(800, 300);
    // Ribbon and pages come first: FormCreate, registerLayouts and syncFromState below all need
    // the actions, widgets and grids these calls create.
    buildRibbon();
    buildPages();

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    StatusText = new QLabel(MainWindowState::statusText(), statusBar());
    StatusText->setObjectName(QStringLiteral("StatusText"));
    // Permanent, so the commands' status tips never cover the shortcut list.
    statusBar()->addPermanentWidget(StatusText, 1);

    // The logic layer reaches the booking-entry window only through these two callbacks. Both
    // check the pointer, so they work before that window exists.
    logic_.clearSelChange = [this] {
        if (TBuchungsErfassung* engine = app_.windows.BuchungsErfassung.get())
            engine->SelChange = false;
    };
    logic_.engineShowing = [this] {
        const TBuchungsErfassung* engine = app_.windows.BuchungsErfassung.get();
        return engine && engine->Showing;
    };
    printing_.sbBilanzClick = [this] { sbBilanzClick(); };
    printing_.sbGuVClick = [this] { sbGuVClick(); };
    // Prints with the standard report and design file chosen in the last period dialog.
    // bBilanzQueryClick, bERQueryClick and Saldenliste1Click store that result before they call
    // it.
    PrintClick = [this] { printing_.PrintClick({LastPeriodDialog.StandardReport, LastPeriodDialog.DesignDatei}); };
    // Runs after the callbacks above are set, so logic that runs at creation can already use them.
    FormCreate();
    registerLayouts();
    // Connected only after FormCreate. The single syncFromState call that follows draws everything
    // the state gained during creation.
    connect(&state_, &MainWindowState::changed, this, &TForm1::syncFromState);
    syncFromState();
}

// Clearing these shared pointers keeps code that still holds app_ from reaching windows deleted
// along with this one.
TForm1::~TForm1()
{
    // The whole-run windows are this window's children and go with it.
    app_.windows.BookingStapelEasy = nullptr;
    app_.windows.BookingStapel = nullptr;
    app_.windows.SplitBuchung = nullptr;
    app_.windows.KontoPositionen = nullptr;
    app_.windows.KontoSet = nullptr;
}

// Maps the handler names of the state's items to member functions; buildRibbon looks up each
// item's handler here. A name missing from the map fails the debug assertion and leaves that
// action unconnected. The map is built once, on first use.
const QMap<QString, TForm1::Handler>& TForm1::handlers()
{
    static const QMap<QString, Handler> map = {
        {"Neu1Click", &TForm1::Neu1Click},
        {"SpeedButton_Open_Click", &TForm1::SpeedButton_Open_Click},
        {"NeueBuchungsperiode1Click", &TForm1::NeueBuchungsperiode1Click},
        {"Button_NeueBuchung_Click", &TForm1::Button_NeueBuchung_Click},
        {"bAdvancedClick", &TForm1::bAdvancedClick},
        {"sbBuchungClick", &TForm1::sbBuchungClick},
        {"sbKontenrahmenClick", &TForm1::sbKontenrahmenClick},
        {"sbKontoClick", &TForm1::sbKontoClick},
        {"sbBudgetClick", &TForm1::sbBudgetClick},
        {"sbBilanzClick", &TForm1::sbBilanzClick},
        {"sbGuVClick", &TForm1::sbGuVClick},
        {"sbKontenAnalyseClick", &TForm1::sbKontenAnalyseClick},
        {"Saldenliste1Click", &TForm1::Saldenliste1Click},
        {"sbMWSTClick", &TForm1::sbMWSTClick},
        {"mVATCalcClick", &TForm1::mVATCalcClick},
        {"tbReportClick", &TForm1::tbReportClick},
        {"KostenbuchungenClick", &TForm1::KostenbuchungenClick},
        {"KostenstellenClick", &TForm1::KostenstellenClick},
        {"mBABClick", &TForm1::mBABClick},
        {"sbDebitorenClick", &TForm1::sbDebitorenClick},
        {"Debitorenverwaltung1Click", &TForm1::Debitorenverwaltung1Click},
        {"sbKreditorenClick", &TForm1::sbKreditorenClick},
        {"Kreditorenverwaltung1Click", &TForm1::Kreditorenverwaltung1Click},
        {"ribbonPaymentTermClick", &TForm1::ribbonPaymentTermClick},
        {"CSV2Click", &TForm1::CSV2Click},
        {"mBackupClick", &TForm1::mBackupClick},
        {"mRestoreClick", &TForm1::mRestoreClick},
        {"Buchhaltung2Click", &TForm1::Buchhaltung2Click},
        {"abelleneinstellungenspeichern1Click", &TForm1::abelleneinstellungenspeichern1Click},
        {"KessraplanHilfesystem1Click", &TForm1::KessraplanHilfesystem1Click},
        {"ribbonSiteClick", &TForm1::ribbonSiteClick},
        {"About1Click", &TForm1::About1Click},
        {"ribbonBlueClick", &TForm1::ribbonBlueClick},
        {"ribbonLightClick", &TForm1::ribbonLightClick},
        {"ribbonDarkClick", &TForm1::ribbonDarkClick},
        {"Zahlungszieleverwaltung1Click", &TForm1::Zahlungszieleverwaltung1Click},
        {"CSV1Click", &TForm1::CSV1Click},
    };
    return map;
}

void TForm1::buildRibbon()
{
    dxRibbon1 = new Ribbon(this);
    setMenuWidget(dxRibbon1);
    dxRibbon1->addTab(QStringLiteral("tabAccounting"), QStringLiteral("Accounting"));
    dxRibbon1->addTab(QStringLiteral("tabCostCenter"), QStringLiteral("Cost Center"));
    dxRibbon1->addTab(QStringLiteral("tabDebtorsCreditors"), QStringLiteral("Accounts Receivable and Payable"));
    dxRibbon1->addTab(QStringLiteral("tabSystem"), QStringLiteral("System"));

    // One action per state item. An item with an empty tab goes to the quick-access bar. A tab of
    // "-" makes a hidden action that only its shortcut reaches. Any other tab gets a button in
    // that tab's group.
    for (const MainWindowState::Item& i : state_.items()) {
        const QKeySequence keys(i.shortcut);
        QAction* a = nullptr;
        if (i.tab.isEmpty())
            a = dxRibbon1->addQuickAccess(i.name, i.caption, i.hint, keys);
        else if (i.tab == QLatin1String("-"))
            a = dxRibbon1->addHiddenAction(i.name, i.caption, i.hint, keys);
        else
            a = dxRibbon1->addButton(dxRibbon1->tabIndex(i.tab), i.group, i.name, i.caption, i.hint, keys);
        const Handler h = handlers().value(i.handler, nullptr);
        Q_ASSERT(h);
        if (h)
            connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    }
}

QPushButton* TForm1::pageButton(const QString& name, const QString& caption)
{
    // The button has no parent until a layout places it on a page.
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // The spoken name is the trimmed caption, so "Composed " with its trailing space is read as
    // "Composed".
    b->setAccessibleName(caption.trimmed());
    return b;
}

// Builds a row that starts with a stretch, so the buttons sit on the right. Callers insert labels
// or more buttons at indices before the stretch. Each click runs its handler through guarded.
QHBoxLayout* TForm1::pageButtons(std::initializer_list<std::pair<QPushButton*, Handler>> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& [b, h] : buttons) {
        connect(b, &QPushButton::clicked, this, [this, h = h] { guarded([this, h] { (this->*h)(); }); });
        row->addWidget(b);
    }
    return row;
}

QWidget* TForm1::buildBookingsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TopBuchungen"));

    // The transaction types; their highlighting is switched by the page's own commands.
    PanelBuchungstypen = new QFrame(page);
    PanelBuchungstypen->setObjectName(QStringLiteral("PanelBuchungstypen"));
    auto* types = new QHBoxLayout(PanelBuchungstypen);
    types->setContentsMargins(2, 2, 2, 2);
    // Each box's object name, caption and panel colour.
    struct Type {
        const char* box;
        const char* caption;
        QColor colour;
    } const typeList[] = {
        {"cxCheckBox1", "Revenue", QColor(208, 253, 200)},
        {"cxCheckBox5", "Investment - Divestment", QColor(251, 253, 200)},
        {"cxCheckBox6", "Financing - Defunding", QColor(247, 226, 206)},
        {"cxCheckBox2", "Interest Charges", QColor(227, 228, 220)},
        {"cxCheckBox3", "Staff", QColor(201, 213, 252)},
        {"cxCheckBox7", "Material", QColor(206, 208, 196)},
        {"cxCheckBox4", "Tax", QColor(170, 170, 255)},
        {"cxCheckBox8", "Depreciation", QColor(210, 242, 233)},
    };
    // A box's position in typeList is its index in typeBoxes. transactionTypeStyle hands the ticks
    // to HighlightedType in this order, so reordering the list changes which box stands for which
    // type.
    int typeIndex = 0;
    for (const Type& t : typeList) {
        auto* panel = new QFrame(PanelBuchungstypen);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setAutoFillBackground(true);
        // Each type's panel is filled with its own pale colour, with black text on it.
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, t.colour);
        pal.setColor(QPalette::WindowText, Qt::black);
        panel->setPalette(pal);
        auto* pl = new QVBoxLayout(panel);
        auto* label = new QLabel(QString::fromLatin1(t.caption), panel);
        auto* box = new QCheckBox(panel);
        box->setObjectName(QString::fromLatin1(t.box));
        box->setAccessibleName(QString::fromLatin1(t.caption));
        label->setBuddy(box);
        typeBoxes[size_t(typeIndex++)] = box;
        pl->addWidget(label, 0, Qt::AlignHCenter);
        pl->addWidget(box, 0, Qt::AlignHCenter);
        types->addWidget(panel);
    }

    b1Buchung = pageButton(QStringLiteral("b1Buchung"), QStringLiteral("Enter booking"));
    bAdvanced = pageButton(QStringLiteral("bAdvanced"), QStringLiteral("Advanced"));
    bComposed = pageButton(QStringLiteral("bComposed"), QStringLiteral("Composed "));
    bEditBooking = pageButton(QStringLiteral("bEditBooking"), QStringLiteral("Edit booking"));
    bDeleteBooking = pageButton(QStringLiteral("bDeleteBooking"), QStringLiteral("Delete booking"));
    cxButton6 = pageButton(QStringLiteral("cxButton6"), QStringLiteral("Recurring booking"));
    cxButton2 = pageButton(QStringLiteral("cxButton2"), QStringLiteral("Base data"));
    bBuchungstypen = pageButton(QStringLiteral("bBuchungstypen"), QStringLiteral("Transaction types"));
    bBuchungstypenAuswahl = pageButton(QStringLiteral("bBuchungstypenAuswahl"), QStringLiteral("Show Selection"));
    bReset = pageButton(QStringLiteral("bReset"), QStringLiteral("Reset"));
    cxButtonFlexReport = pageButton(QStringLiteral("cxButtonFlexReport"), QStringLiteral("Flex-Report"));
    bBuchungenExcelExport = pageButton(QStringLiteral("bBuchungenExcelExport"), QStringLiteral("Excel-Export"));
    // The page's own buttons are connected directly, not looked up in handlers(). Each still runs
    // through guarded.
    const std::pair<QPushButton*, Handler> buttonHandlers[] = {
        {b1Buchung, &TForm1::Button_NeueBuchung_Click},
        {bAdvanced, &TForm1::bAdvancedClick},
        {bComposed, &TForm1::bComposedClick},
        {bEditBooking, &TForm1::bBUpdateClick},
        {bDeleteBooking, &TForm1::bDeleteClick},
        {cxButton6, &TForm1::WiederkBuchungClick},
        {cxButton2, &TForm1::StammtexteClick},
        {bBuchungstypen, &TForm1::bBuchungstypenClick},
        {bBuchungstypenAuswahl, &TForm1::bBuchungstypenAuswahlClick},
        {bReset, &TForm1::bResetClick},
        {cxButtonFlexReport, &TForm1::cxButtonFlexReportClick},
        {bBuchungenExcelExport, &TForm1::bBuchungenExcelExportClick},
    };
    for (const auto& [b, h] : buttonHandlers)
        connect(b, &QPushButton::clicked, this, [this, h = h] { guarded([this, h] { (this->*h)(); }); });

    auto* buttons = new QHBoxLayout;
    // Entry commands go left of the stretch; selection, report and export commands go to its
    // right.
    for (QPushButton* b : {b1Buchung, bAdvanced, bComposed, bEditBooking, bDeleteBooking, cxButton6, cxButton2})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {bBuchungstypen, bBuchungstypenAuswahl, bReset, cxButtonFlexReport, bBuchungenExcelExport})
        buttons->addWidget(b);

    dgBuchungen = makeGrid(page, QStringLiteral("dgBuchungen"), kBookingsView, QStringLiteral("Bookings"));
    // The model holds journal rows as its master level and the lines of composed bookings as its
    // detail level. Its object name is kBookingLinesView, which gridOfView resolves to
    // dgBuchungen.
    bookingsModel_ = new MasterDetailModel(GridReportToUi(app_), this);
    bookingsModel_->setObjectName(kBookingLinesView);
    // The two levels are linked by booking number: master column Buchung_Nr against detail column
    // Booking_Nr.
    bookingsModel_->setLink(QStringLiteral("Buchung_Nr"), QStringLiteral("Booking_Nr"));
    for (const char* c : {"BasisBetrag", "Betrag", "Netto", "MwSt"})
        bookingsModel_->setColumnKind(QString::fromLatin1(c), ColumnKind::Money);
    for (const char* c : {"BelegDatum", "BuchungsDatum"})
        bookingsModel_->setColumnKind(QString::fromLatin1(c), ColumnKind::Date);
    for (const char* c : {"FremdWaehrung", "MwSt_Code"})
        bookingsModel_->setColumnKind(QString::fromLatin1(c), ColumnKind::Code);
    const std::pair<const char*, const char*> captions[] = {
        {"Buchung_Nr", "No."},         {"BelegDatum", "Date"},         {"Beleg_Nr", "Document"},
        {"Text1", "Text"},             {"SollKonto_Nr", "Debit"},      {"Soll", "Debit account"},
        {"HabenKonto_Nr", "Credit"},   {"Haben", "Credit account"},    {"BasisBetrag", "Amount"},
        {"MwSt_Code", "VAT code"},     {"MwSt", "VAT"},                {"FremdWaehrung", "Currency"},
        {"Betrag", "Amount currency"}, {"OPBeleg_Nr", "Open item"},
    };
    for (const auto& [n, c] : captions)
        bookingsModel_->setCaption(QString::fromLatin1(n), QString::fromLatin1(c));
    // Detail columns are spelled differently from the master's (NETTO, MWST, FW, MWST_CODE), so
    // their kinds and captions are set separately.
    for (const char* c : {"BasisBetrag", "Betrag", "NETTO", "MWST"})
        bookingsModel_->setDetailColumnKind(QString::fromLatin1(c), ColumnKind::Money);
    for (const char* c : {"FW", "MWST_CODE"})
        bookingsModel_->setDetailColumnKind(QString::fromLatin1(c), ColumnKind::Code);
    // The lines of a composed booking sit under the journal columns that show,
    // so hiding the journal's own key and date columns does not hide them.
    bookingsModel_->setDetailPlacement({{"GegenKonto_Nr", "SollKonto_Nr"}, {"GegenKonto", "Soll"}, {"Text", "Text1"},
                                        {"NETTO", "Haben"}, {"BasisBetrag", "BasisBetrag"}, {"Betrag", "Betrag"},
                                        {"FW", "FremdWaehrung"}, {"MWST_CODE", "MwSt_Code"}, {"MWST", "MwSt"}});
    const std::pair<const char*, const char*> detailCaptions[] = {
        {"GegenKonto_Nr", "Account"}, {"GegenKonto", "Account name"}, {"Text", "Text"}, {"BasisBetrag", "Amount"},
        {"MWST_CODE", "VAT code"},    {"NETTO", "Net"},               {"MWST", "VAT"},
        {"Betrag", "Amount currency"}, {"FW", "Currency"},
    };
    for (const auto& [n, c] : detailCaptions)
        bookingsModel_->setDetailCaption(QString::fromLatin1(n), QString::fromLatin1(c));
    // The boxes are read whenever a row is painted.
    bookingsModel_->setMasterRowStyle(
        [this](const MasterDetailModel& m, int row, int role) { return transactionTypeStyle(m, row, role); });
    // No row is styled until bBuchungstypenAuswahlClick turns BuchungstypenAktiv on; until then
    // the style callback returns nothing.
    dgBuchungen->setSourceModel(bookingsModel_);
    dgBuchungen->setFilterRowVisible(true);

    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 2, 4, 4);
    lay->addWidget(PanelBuchungstypen);
    lay->addLayout(buttons);
    lay->addWidget(dgBuchungen, 1);
    return page;
}

QWidget* TForm1::buildBalancePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Bilanz"));
    // A tab widget with a single tab. tsBalance, not the page, is what syncFromState skins.
    cxPageControl1 = new QTabWidget(page);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setAccessibleName(QStringLiteral("Balance sheet pages"));
    tsBalance = new QWidget;
    tsBalance->setObjectName(QStringLiteral("tsBalance"));
    cxLabel5 = new QLabel(tsBalance);
    cxLabel5->setObjectName(QStringLiteral("cxLabel5"));
    cxLabel5->setAccessibleName(QStringLiteral("Time span"));
    bBilanzQuery = pageButton(QStringLiteral("bBilanzQuery"), QStringLiteral("Report"));
    connect(bBilanzQuery, &QPushButton::clicked, this, [this] { guarded([this] { bBilanzQueryClick(); }); });
    lBalanceTotals = new QLabel(tsBalance);
    lBalanceTotals->setObjectName(QStringLiteral("lBalanceTotals"));
    lBalanceTotals->setAccessibleName(QStringLiteral("Balance sheet totals"));
    cxGridBilanzA = makeGrid(tsBalance, QStringLiteral("cxGridBilanzA"), kBalanceView, QStringLiteral("Balance sheet"));
    // The models are parented to the window, not to the grids, so they live as long as the window.
    balanceModel_ = new SqlTableModel(this);
    setupAccountModel(balanceModel_, kBalanceGroups);
    cxGridBilanzA->setSourceModel(balanceModel_);
    cxButton4 = pageButton(QStringLiteral("cxButton4"), QStringLiteral("Export to Excel"));
    auto* inner = new QVBoxLayout(tsBalance);
    // After the two inserts, the row reads: time-span label (stretching), Report, the stretch from
    // pageButtons, then Export to Excel.
    auto* head = pageButtons({{cxButton4, &TForm1::cxButton4Click}});
    head->insertWidget(0, cxLabel5, 1);
    head->insertWidget(1, bBilanzQuery);
    inner->addLayout(head);
    inner->addWidget(cxGridBilanzA, 1);
    inner->addWidget(lBalanceTotals);
    cxPageControl1->addTab(tsBalance, QStringLiteral("Balance sheet"));
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(cxPageControl1);
    return page;
}

QWidget* TForm1::buildLogoPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Logo"));
    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("LogoPicture"));
    // The start page uses the same icon file as the About box, at 192 pixels, or the drawn
    // fallback.
    picture->setPixmap(logoPicture(app_.paths.startDir));
    picture->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(MainFormLogic::productTitle(), page);
    title->setObjectName(QStringLiteral("LogoTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 2.2);
    f.setBold(true);
    title->setFont(f);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, QColor(30, 57, 91));
    title->setPalette(pal);
    // Shown on the start page under the title. An indeterminate range makes it animate without a
    // position.
    cxProgressBar1 = new QProgressBar(page);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setRange(0, 0);  // runs without a known end
    cxProgressBar1->setTextVisible(false);
    cxProgressBar1->setMaximumWidth(400);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(2);
    lay->addWidget(picture);
    lay->addWidget(title);
    lay->addSpacing(16);
    lay->addWidget(cxProgressBar1, 0, Qt::AlignHCenter);
    lay->addStretch(3);
    return page;
}

QWidget* TForm1::buildProfitPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Erfolgsrechnung"));
    cxLabel7 = new QLabel(page);
    cxLabel7->setObjectName(QStringLiteral("cxLabel7"));
    cxLabel7->setAccessibleName(QStringLiteral("Time span"));
    bERQuery = pageButton(QStringLiteral("bERQuery"), QStringLiteral("Report"));
    connect(bERQuery, &QPushButton::clicked, this, [this] { guarded([this] { bERQueryClick(); }); });
    lProfitTotals = new QLabel(page);
    lProfitTotals->setObjectName(QStringLiteral("lProfitTotals"));
    lProfitTotals->setAccessibleName(QStringLiteral("Profit statement totals"));
    cxGridERA = makeGrid(page, QStringLiteral("cxGridERA"), kProfitView, QStringLiteral("Profit statement"));
    profitModel_ = new SqlTableModel(this);
    setupAccountModel(profitModel_, kProfitGroups);
    cxGridERA->setSourceModel(profitModel_);
    cxButton5 = pageButton(QStringLiteral("cxButton5"), QStringLiteral("Export to Excel"));
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    // Same row as on the balance page (time-span label, Report, stretch, export), but without an
    // inner tab widget.
    auto* head = pageButtons({{cxButton5, &TForm1::cxButton5Click}});
    head->insertWidget(0, cxLabel7, 1);
    head->insertWidget(1, bERQuery);
    lay->addLayout(head);
    lay->addWidget(cxGridERA, 1);
    lay->addWidget(lProfitTotals);
    return page;
}

QWidget* TForm1::buildVatCalcPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("MwStAbrechnung"));
    // The grid's object name is gMCalculation. That is the name ToExcelClick passes to the export,
    // not the member name.
    cxGridMCalculation = makeGrid(page, QStringLiteral("gMCalculation"), kVatCalcView, QStringLiteral("VAT calculation"));
    vatCalcModel_ = new SqlTableModel(this);
    vatCalcModel_->setColumnKind(QStringLiteral("SALDO"), ColumnKind::Money);
    vatCalcModel_->setColumnKind(QStringLiteral("BELEGDATUM"), ColumnKind::Date);
    vatCalcModel_->setCaption(QStringLiteral("KONTONR"), QStringLiteral("Account"));
    vatCalcModel_->setCaption(QStringLiteral("NAME"), QStringLiteral("Name"));
    vatCalcModel_->setCaption(QStringLiteral("BELEGDATUM"), QStringLiteral("Date"));
    vatCalcModel_->setCaption(QStringLiteral("BELEG"), QStringLiteral("Document"));
    vatCalcModel_->setCaption(QStringLiteral("SALDO"), QStringLiteral("Amount"));
    cxGridMCalculation->setSourceModel(vatCalcModel_);
    lFilterVAT = new QLabel(page);
    lFilterVAT->setObjectName(QStringLiteral("lFilterVAT"));
    lFilterVAT->setAccessibleName(QStringLiteral("Time span"));
    // Filter reruns the VAT period dialog and reloads the table; see bFilterClick.
    bFilter = pageButton(QStringLiteral("bFilter"), QStringLiteral("Filter"));
    bFlexMCalc = pageButton(QStringLiteral("bFlexMCalc"), QStringLiteral("Flex-Report"));
    ToExcel = pageButton(QStringLiteral("ToExcel"), QStringLiteral("Export to Excel"));
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* head = pageButtons(
        {{bFilter, &TForm1::bFilterClick}, {bFlexMCalc, &TForm1::bFlexMCalcClick}, {ToExcel, &TForm1::ToExcelClick}});
    head->insertWidget(0, lFilterVAT, 1);
    lay->addLayout(head);
    lay->addWidget(cxGridMCalculation, 1);
    return page;
}

QWidget* TForm1::buildVatCodesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("MwStTableCH"));
    cxGrid2 = makeGrid(page, QStringLiteral("cxGrid2"), kVatCodesView, QStringLiteral("VAT codes"));
    vatCodesModel_ = new SqlTableModel(this);
    // Netto and Skonto are shown as flags rather than as values.
    for (const char* c : {"Netto", "Skonto"})
        vatCodesModel_->setColumnKind(QString::fromLatin1(c), ColumnKind::Flag);
    const std::pair<const char*, const char*> captions[] = {
        {"Code", "Code"},
        {"Beschreibung", "Description"},
        {"MwSt_Prozent", "Percent"},
        {"Vorsteuer_Konto_Nr", "Input tax account"},
        {"Vorsteuer_Konto_Name", "Input tax account name"},
        {"USt_Konto_Nr", "VAT account"},
        {"USt_Konto_Name", "VAT account name"},
        {"Netto", "Net"},
        {"Skonto", "Discount"},
    };
    for (const auto& [n, c] : captions)
        vatCodesModel_->setCaption(QString::fromLatin1(n), QString::fromLatin1(c));
    cxGrid2->setSourceModel(vatCodesModel_);
    cxButton1 = pageButton(QStringLiteral("cxButton1"), QStringLiteral("Flex-Report"));
    cxButton35 = pageButton(QStringLiteral("cxButton35"), QStringLiteral("Export to Excel"));
    bNeuerUStSatz = pageButton(QStringLiteral("bNeuerUStSatz"), QStringLiteral("New"));
    bUpdateUStSatz = pageButton(QStringLiteral("bUpdateUStSatz"), QStringLiteral("Update"));
    bDelUStSatz = pageButton(QStringLiteral("bDelUStSatz"), QStringLiteral("Delete"));
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* head = pageButtons({{cxButton1, &TForm1::cxButton1Click}, {cxButton35, &TForm1::cxButton35Click}});
    // The three edit buttons are inserted at 0, 1 and 2, ahead of the stretch. The row then reads
    // New, Update, Delete, stretch, Flex-Report, Export to Excel.
    int at = 0;
    for (const auto& [b, h] : {std::pair{bNeuerUStSatz, &TForm1::bNeuerUStSatzClick},
                               {bUpdateUStSatz, &TForm1::bUpdateUStSatzClick}, {bDelUStSatz, &TForm1::bDelUStSatzClick}}) {
        connect(b, &QPushButton::clicked, this, [this, h = h] { guarded([this, h] { (this->*h)(); }); });
        head->insertWidget(at++, b);
    }
    lay->addLayout(head);
    lay->addWidget(cxGrid2, 1);
    return page;
}

void TForm1::buildPages()
{
    // Each build function sets the members it creates. views_ at the end reads the grids they
    // made, so it must come after all of them.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TopBuchungen = buildBookingsPage();
    Bilanz = buildBalancePage();
    Logo = buildLogoPage();
    Erfolgsrechnung = buildProfitPage();
    MwStAbrechnung = buildVatCalcPage();
    MwStTableCH = buildVatCodesPage();
    // Pages of the exchange-rate bookings: present, never shown.
    KursBuchungen = new QWidget;
    KursBuchungen->setObjectName(QStringLiteral("KursBuchungen"));
    Kurs_Table = new QWidget;
    Kurs_Table->setObjectName(QStringLiteral("Kurs_Table"));
    // The pages become the stacked widget's direct children, which is where syncFromState looks up
    // a page by object name.
    for (QWidget* p : {TopBuchungen, Bilanz, Logo, Erfolgsrechnung, MwStAbrechnung, MwStTableCH, KursBuchungen, Kurs_Table})
        PageControl1->addWidget(p);
    // The logo page stays in front until the state names another page.
    PageControl1->setCurrentWidget(Logo);
    setCentralWidget(PageControl1);

    // Maps each view name to its grid. kBookingLinesView is left out; gridOfView handles it
    // separately.
    views_ = {{kBookingsView, dgBuchungen}, {kBalanceView, cxGridBilanzA}, {kProfitView, cxGridERA},
              {kVatCalcView, cxGridMCalculation}, {kVatCodesView, cxGrid2}};
}

void TForm1::registerLayouts()
{
    // Each grid's layout is saved and restored under its own file name through app_.layouts. The
    // account window's grids are registered in connectAccountSheets instead.
    app_.layouts.registerGrid(QStringLiteral("BalanceSheet.ini"), cxGridBilanzA);
    app_.layouts.registerGrid(QStringLiteral("ProfitStatement.ini"), cxGridERA);
    app_.layouts.registerGrid(QStringLiteral("Bookings.ini"), dgBuchungen);
    app_.layouts.registerGrid(QStringLiteral("VAT.ini"), cxGrid2);
    app_.layouts.registerGrid(QStringLiteral("VATCalc.ini"), cxGridMCalculation);
}

// Returns null for a view name that is neither the detail view nor in views_.
DataGrid* TForm1::gridOfView(const QString& viewName) const
{
    // The lines of composed bookings are the journal grid's detail level.
    if (viewName == kBookingLinesView)
        return dgBuchungen;
    return views_.value(viewName, nullptr);
}

// ---------------------------------------------------------------- drawing the model

void TForm1::syncFromState()
{
    // Runs once at construction and again on each changed signal. Actions and tabs are set every
    // time; the title, colour scheme, skin and control states are redrawn only when they differ
    // from what was last applied.
    for (const MainWindowState::Item& i : state_.items()) {
        if (QAction* a = dxRibbon1->action(i.name)) {
            a->setEnabled(i.enabled);
            a->setVisible(i.visible);
        }
    }
    dxRibbon1->setTabsVisible(state_.tabsVisible());
    for (const char* t : {"tabAccounting", "tabCostCenter", "tabDebtorsCreditors", "tabSystem"})
        dxRibbon1->setTabVisible(QString::fromLatin1(t), state_.tabVisible(QString::fromLatin1(t)));
    if (windowTitle() != state_.caption())
        setWindowTitle(state_.caption());
    // The page is looked up by object name among PageControl1's direct children. A name with no
    // matching page leaves the current one in front.
    if (QWidget* page = PageControl1->findChild<QWidget*>(state_.page(), Qt::FindDirectChildrenOnly))
        PageControl1->setCurrentWidget(page);
    if (state_.ribbonScheme() != appliedScheme_) {
        appliedScheme_ = state_.ribbonScheme();
        dxRibbon1->setColourScheme(appliedScheme_);
    }
    if (state_.pageColourName() != appliedSkin_) {
        appliedSkin_ = state_.pageColourName();
        // Skins the journal, both VAT pages, the profit page and the balance tab. The logo and
        // exchange-rate pages are not skinned.
        for (QWidget* p : {TopBuchungen, MwStTableCH, MwStAbrechnung, Erfolgsrechnung, tsBalance})
            ApplySkin(p, appliedSkin_);
    }
    applyControlStates();
}

// Draws the state's per-control entries onto widgets and grid columns. A name that begins with a
// view name, and is longer than it, is a grid column, and the longest matching view wins. Example:
// cxGridBilanzADBTableView1SALDO gives view cxGridBilanzADBTableView1 and column SALDO. Any other
// name is looked up as a child widget, or as this window if it equals the window's own object
// name.
void TForm1::applyControlStates()
{
    for (const QString& name : state_.controlNames()) {
        // Controls of the whole-run windows are theirs to draw.
        if (name.contains(QLatin1Char('.')))
            continue;
        const std::optional<bool> visible = visibleState(state_, name);
        const std::optional<bool> enabled = enabledState(state_, name);
        const std::optional<QString> caption = captionState(state_, name);

        QString view;
        for (auto it = views_.constBegin(); it != views_.constEnd(); ++it)
            if (name.startsWith(it.key()) && name.size() > it.key().size() && it.key().size() > view.size())
                view = it.key();
        if (!view.isEmpty()) {
            DataGrid* grid = views_.value(view);
            // Grid columns take visibility and caption only; an enablement entry is ignored for
            // them.
            const QString column = name.mid(view.size());
            // Only changes are drawn, so a restored layout keeps its columns until a command switches them.
            if (visible && appliedVisible_.value(name, !*visible) != *visible) {
                // A name not yet drawn looks up the opposite of its wanted value, so its first
                // entry always counts as a change.
                grid->setColumnVisible(column, *visible);
                appliedVisible_[name] = *visible;
            }
            if (caption && appliedCaption_.value(name) != *caption) {
                grid->setColumnCaption(column, *caption);
                appliedCaption_[name] = *caption;
            }
            continue;
        }
        // A name that matches no child widget is skipped.
        QWidget* w = name == objectName() ? this : findChild<QWidget*>(name);
        if (!w)
            continue;
        if (visible && appliedVisible_.value(name, !*visible) != *visible) {
            w->setVisible(*visible);
            appliedVisible_[name] = *visible;
        }
        if (enabled && appliedEnabled_.value(name, !*enabled) != *enabled) {
            w->setEnabled(*enabled);
            appliedEnabled_[name] = *enabled;
        }
        // The default is the caption with one extra character, so it can never equal the caption,
        // and a caption not yet drawn is always drawn.
        if (caption && appliedCaption_.value(name, *caption + QLatin1Char('x')) != *caption) {
            // Labels go through SetFigureText and buttons take setText. Other widget kinds get no
            // text, but the caption is still recorded as drawn.
            if (auto* l = qobject_cast<QLabel*>(w))
                SetFigureText(l, *caption);
            else if (auto* b = qobject_cast<QPushButton*>(w))
                b->setText(*caption);
            appliedCaption_[name] = *caption;
        }
    }
}

// Applies each listed column's explicit state to the grid and records it. Unlike
// applyControlStates it does not skip values already recorded, so the columns of a freshly loaded
// query get their state again. Columns with no explicit state are left alone.
void TForm1::applyColumnStates(const QString& viewName, const QStringList& columns)
{
    DataGrid* grid = views_.value(viewName);
    for (const QString& c : columns) {
        const QString name = viewName + c;
        if (const std::optional<bool> v = visibleState(state_, name)) {
            grid->setColumnVisible(c, *v);
            appliedVisible_[name] = *v;
        }
    }
}

// Hides a column the first time it appears in the view, unless it is in shown or the state holds
// an explicit visibility for it. Names are remembered lower-cased per view, so a later reload, or
// the same name in another case, is not judged again and keeps what a layout or command gave it.
// Example: the journal's MwSt_Code is not listed, but an explicit state for it leaves it alone.
void TForm1::hideUnlistedColumns(const QString& viewName, const QStringList& shown)
{
    DataGrid* grid = views_.value(viewName);
    QSet<QString>& seen = columnsSeen_[viewName];
    for (const QString& n : grid->columnNames()) {
        const QString key = n.toLower();
        // Columns without a name are never judged.
        if (n.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        // A column the books switch themselves (the VAT code of the journal) keeps that state.
        if (!shown.contains(n, Qt::CaseInsensitive) && !visibleState(state_, viewName + n))
            grid->setColumnVisible(n, false);
    }
}

// ---------------------------------------------------------------- life of the window

void TForm1::FormCreate() { logic_.FormCreate(); }

// Runs once, from the first showEvent. The whole-run windows' controls are applied after the
// logic's own show step.
void TForm1::FormShow()
{
    logic_.FormShow();
    applyWholeRunControls();
}

void TForm1::applyWholeRunControls()
{
    // Only the windows that exist; the others take their state when they are built.
    const std::pair<QString, QWidget*> windows[] = {
        {QStringLiteral("BookingStapelEasy"), app_.windows.BookingStapelEasy},
    };
    for (const auto& [window, widget] : windows) {
        if (!widget)
            continue;
        for (const QString& name : state_.controlNames()) {
            if (!name.startsWith(window + QLatin1Char('.')))
                continue;
            QWidget* w = widget->findChild<QWidget*>(name.mid(window.size() + 1));
            if (const std::optional<bool> visible = visibleState(state_, name); w && visible)
                w->setVisible(*visible);
        }
    }
}

void TForm1::closeEntryWindows()
{
    // Each runs its own close protocol, as if the user had closed it.
    for (QWidget* w : std::initializer_list<QWidget*>{app_.windows.BookingStapelEasy, app_.windows.BookingStapel})
        if (w && w->isVisible())
            w->close();
}

// Order matters: the entry windows close before the logic's close step, and exitHook_, when it is
// set, runs last.
void TForm1::FormClose()
{
    closeEntryWindows();
    logic_.FormClose();
    // The other windows are never torn down one by one: the process ends here.
    if (exitHook_)
        exitHook_();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // showEvent can arrive more than once; shown_ limits FormShow to the first.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The close is always accepted; nothing in FormClose can stop it.
    FormClose();
    event->accept();
}

// Every ribbon and page command runs through here, so an exception ends only that command and
// shows one message. Only std::exception is caught, and whatever the command did before the throw
// stays done.
void TForm1::guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        // The reason in a sentence; the statement, if any, only goes to the log.
        app_.ui->ShowMessage(UserErrorText(e));
    }
}

namespace {
// A modal window that says what a long step is doing; it has no cancel button and
// keeps New and Open out of reach until it goes.
std::unique_ptr<QProgressDialog> longStepWindow(QWidget* parent, const QString& objectName, const QString& title,
                                                const QString& accessibleName, int steps)
{
    // A minimum duration of 0 shows the window at once instead of after QProgressDialog's default
    // delay. A range of 0 to 0 turns it into a busy indicator with no count, as
    // NeueBuchungsperiode1Click uses.
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(accessibleName);
    // Without a cancel button the window offers no way to stop the step.
    dialog->setCancelButton(nullptr);
    dialog->setRange(0, steps);
    dialog->setMinimumDuration(0);
    // Application-modal, so no other window takes input while it is up.
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

// What a long step of counted parts shows: made at the first part, told "n of m"
// by `label`, gone after the last.
struct CountedLongStep {
    QString objectName;
    QString title;
    QString accessibleName;
    QString label;  // "... (%1 of %2)..."

    // Trace for count 3: done 0 creates the window with range 0 to 3 and shows "(1 of 3)" at value
    // 0; done 2 shows "(3 of 3)" at value 2; done 3 destroys the window. A count of 0 never
    // creates one.
    void show(QWidget* parent, std::unique_ptr<QProgressDialog>& dialog, int done, int count) const
    {
        if (done >= count) {
            dialog.reset();
            return;
        }
        if (!dialog)
            dialog = longStepWindow(parent, objectName, title, accessibleName, count);
        dialog->setLabelText(label.arg(done + 1).arg(count));
        if (!dialog->isVisible())
            dialog->show();
        dialog->setValue(done);
        // Lets the window paint while the step runs. User input stays queued, so clicks are not
        // acted on in the middle of the step.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};
}  // namespace

// Bundles this window's callbacks for the books commands (New, Open, Restore, new period). Each
// call makes a fresh set, and the DPI is read once, when the set is made.
BooksHooks TForm1::booksHooks()
{
    BooksHooks hooks;
    hooks.showNewBooksDialog = [this](AppContext& app, BooksWindow& form) { ShowNewBooksDialog(app, form, this); };
    hooks.restoreLayouts = [this](int id) { restoreGridLayouts(id); };
    hooks.applyFontSizes = [this](std::optional<int> grid, std::optional<int> editor) { applyFontSizes(grid, editor); };
    hooks.dpi = logicalDpiY();
    // The implicit close: the entry windows close before the books they work on.
    hooks.resetSelChange = [this] {
        closeEntryWindows();
        logic_.clearSelChange();
    };
    hooks.SetStatiOP = [this](AppContext&) { SetStatiOP(); };
    // Books of an earlier version get their new indexes on Open: a modal window
    // says what the wait is for, from the first index to the last.
    auto preparing = std::make_shared<std::unique_ptr<QProgressDialog>>();
    hooks.preparingBooks = [this, preparing](int done, int count) {
        const CountedLongStep step{QStringLiteral("PreparingBooksProgress"), QStringLiteral("Open accounting"),
                                   QStringLiteral("Progress of preparing the books"),
                                   QStringLiteral("Preparing the books for this version of the program (%1 of %2)...")};
        step.show(this, *preparing, done, count);
    };
    return hooks;
}

// The dialog is local and captured by reference, so the step callback is valid only during this
// call. If the last step never reports done equal to count, the dialog is destroyed when the
// function returns.
void TForm1::SetStatiOP()
{
    // Many items due at once (the first Open after a long break): a modal window
    // says what the wait is for, step by step, and goes when the escalation is over.
    std::unique_ptr<QProgressDialog> dialog;
    EscalationProgress progress;
    // The window's escalationQuietItems setting is passed on unchanged to the escalation.
    progress.quietItems = escalationQuietItems;
    progress.step = [this, &dialog](int done, int count) {
        const CountedLongStep step{QStringLiteral("EscalationProgress"), QStringLiteral("Open accounting"),
                                   QStringLiteral("Progress of marking the items due for a reminder"),
                                   QStringLiteral("Marking the items due for a reminder (%1 of %2)...")};
        step.show(this, dialog, done, count);
    };
    ::SetStatiOP(app_, progress);
}

bool TForm1::restoreGridLayouts(int KontenPlan_ID) { return RestoreGridLayouts(app_, KontenPlan_ID); }

// An absent size leaves that font alone. The grid size is set on each DataGrid that exists now;
// grids created later keep their own font. The editor size is set per class name through
// QApplication::setFont, which also reaches editors created later.
void TForm1::applyFontSizes(std::optional<int> gridFontSize, std::optional<int> editorFontSize)
{
    if (gridFontSize) {
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* grid = qobject_cast<DataGrid*>(w)) {
                QFont f = grid->font();
                f.setPointSize(*gridFontSize);
                grid->setFont(f);
            }
        }
    }
    if (editorFontSize) {
        QFont f = QApplication::font();
        f.setPointSize(*editorFontSize);
        for (const char* editor : {"QLineEdit", "QAbstractSpinBox", "QComboBox", "QTextEdit", "QPlainTextEdit"})
            QApplication::setFont(f, editor);
    }
}

// The leading :: calls the free function of the same name, not this member; CopyFile and
// SetColorSkin do the same.
int TForm1::GetNextID(const QString& Table_Name) { return ::GetNextID(app_.UniDBConnection1, Table_Name); }

bool TForm1::CopyFile(const QString& source, const QString& destination) { return ::CopyFile(source, destination); }

void TForm1::SetColorSkin(const QString& Color) { ::SetColorSkin(app_, state_, Color); }

// ---------------------------------------------------------------- commands

void TForm1::Neu1Click() { ::Neu1Click(app_, state_, booksHooks()); }

void TForm1::SpeedButton_Open_Click() { ::SpeedButton_Open_Click(app_, state_, booksHooks()); }

void TForm1::sbBuchungClick()
{
    // The journal reads its rows on demand from the datasets' tables, so the
    // page opens as fast over a million bookings as over a hundred.
    logic_.sbBuchungClick([this](Query&, Query&) {
        TDataModule1& dm = app_.dm();
        bookingsModel_->open(app_.UniDBConnection1, dm.Buchung, dm.BookingPositions);
    });
    // The listed columns show; any other column is hidden the first time it appears, unless the
    // state holds its visibility.
    hideUnlistedColumns(kBookingsView, {"Buchung_Nr", "BelegDatum", "Beleg_Nr", "Text1", "SollKonto_Nr", "Soll",
                                      "HabenKonto_Nr", "Haben", "BasisBetrag", "MwSt", "FremdWaehrung", "Betrag"});
    // The highest booking number is on top, and the first row gets focus.
    dgBuchungen->sortBy(QStringLiteral("Buchung_Nr"), Qt::DescendingOrder);
    dgBuchungen->focusFirstRow();
}

void TForm1::sbBilanzClick()
{
    // A false result means the logic loaded no sheet, so columns, sums and totals stay as they
    // were.
    const bool ok = logic_.sbBilanzClick([this](Query& q) { balanceModel_->load(q); });
    if (!ok)
        return;
    // Group, account and name, plus the command columns, are the candidates to show.
    // applyColumnStates then applies whatever the state says for each command column.
    hideUnlistedColumns(kBalanceView, QStringList{"Group", "Konto_Nr", "Name"} + kBalanceCommandColumns);
    applyColumnStates(kBalanceView, kBalanceCommandColumns);
    // Only the signed column is summed: assets less liabilities is the result.
    for (const char* c : {"SUMMEBASISMONAT", "SUMMEBASISMONATPM", "SALDO"})
        cxGridBilanzA->setFooterSum(QString::fromLatin1(c), false);
    cxGridBilanzA->setFooterSum(QStringLiteral("SALDOPM"), true);
    // All group levels open, so every account row shows.
    cxGridBilanzA->expandAll();
    // No range is passed, so the totals cover the books as a whole.
    showTotals(PeriodKind::BalanceSheet, std::nullopt);
}

void TForm1::sbGuVClick()
{
    const bool ok = logic_.sbGuVClick([this](Query& q) { profitModel_->load(q); });
    if (!ok)
        return;
    hideUnlistedColumns(kProfitView, QStringList{"Group", "Konto_Nr", "Name"} + kProfitCommandColumns);
    applyColumnStates(kProfitView, kProfitCommandColumns);
    // Revenue less expenses: the signed column is the one summed.
    for (const char* c : {"Saldo", "SummeBasisMonat", "SummeBasisMonatPM", "SummeBasisSoll", "SummeBasisHaben"})
        cxGridERA->setFooterSum(QString::fromLatin1(c), false);
    cxGridERA->setFooterSum(QStringLiteral("SaldoPM"), true);
    cxGridERA->expandAll();
    showTotals(PeriodKind::Profit, std::nullopt);
}

void TForm1::sbMWSTClick()
{
    // Reloads the VAT codes. This runs again after every new, changed or deleted code, with no
    // check of the load's result.
    logic_.sbMWSTClick([this](Query& q) { vatCodesModel_->load(q); });
    hideUnlistedColumns(kVatCodesView, {"Code", "Beschreibung", "MwSt_Prozent", "Vorsteuer_Konto_Nr", "Vorsteuer_Konto_Name",
                                  "USt_Konto_Nr", "USt_Konto_Name", "Netto", "Skonto"});
    cxGrid2->expandAll();
}

void TForm1::mVATCalcClick()
{
    // The logic decides when to empty the table and when to run the filter dialog; it gets both as
    // callbacks.
    logic_.mVATCalcClick([this] { vatCalcModel_->clear(); }, [this] { bFilterClick(); });
}

void TForm1::bFilterClick()
{
    // The dialog's result is not checked. Any page switching it asks for happens inside it,
    // through periodHooks.
    RunPeriodDialog(app_, PeriodKind::Vat, periodHooks(), this);
    // The table was emptied when the dialog showed, so a cancelled one shows no rows.
    Query q = app_.dm().VATCalc.open(app_.UniDBConnection1);
    vatCalcModel_->load(q);
    hideUnlistedColumns(kVatCalcView, {"KONTONR", "NAME", "BELEGDATUM", "BELEG", "SALDO"});
    // Only the amount column is summed in the footer.
    cxGridMCalculation->setFooterSum(QStringLiteral("SALDO"), true);
    cxGridMCalculation->expandAll();
}

void TForm1::sbKontoClick()
{
    // Does nothing when the account window was never created.
    if (TKontoPositionen* w = app_.windows.KontoPositionen)
        w->Open();
}

// Wires an account window to this one. On close, the ribbon's account frame shows again and the
// page under it reloads, chosen by app_.AktPage. Its grid and positions layouts are registered,
// and card printing runs through printing_ inside guarded.
void TForm1::connectAccountSheets(TKontoPositionen& window)
{
    window.onClosed = [this] {
        state_.setVisible(QStringLiteral("ribbonAccountFrame"), true);
        // The page under the window shows its accounts afresh.
        if (app_.AktPage == QLatin1String("Bilanz"))
            guarded([this] { sbBilanzClick(); });
        else if (app_.AktPage == QLatin1String("Erfolgsrechnung"))
            guarded([this] { sbGuVClick(); });
    };
    GridLayouts().registerGrid(QStringLiteral("Account.ini"), window.cxGrid4);
    // The positions layout is saved and restored through the window's own functions; the bool
    // argument of restore is not used.
    GridLayouts().registerView(QStringLiteral("AccountPositions.ini"), &window,
                               [&window](const QString& f) { return window.savePositionsLayout(f); },
                               [&window](const QString& f, bool) { return window.restorePositionsLayout(f); });
    window.showCardReport = [this](const QString& templateFile) {
        // guarded runs the print at once, while templateFile is still in scope.
        guarded([this, &templateFile] { printing_.PrintAccountCards(templateFile); });
    };
}

void TForm1::bBilanzQueryClick()
{
    // The result is kept in LastPeriodDialog, where PrintClick reads the report and design file. A
    // dialog left with ExitDlg set prints nothing.
    LastPeriodDialog = RunPeriodDialog(app_, PeriodKind::BalanceSheet, periodHooks(), this);
    if (!LastPeriodDialog.ExitDlg && PrintClick)
        PrintClick();
}

void TForm1::bERQueryClick()
{
    LastPeriodDialog = RunPeriodDialog(app_, PeriodKind::Profit, periodHooks(), this);
    if (!LastPeriodDialog.ExitDlg && PrintClick)
        PrintClick();
}

void TForm1::Saldenliste1Click()
{
    // Set before the dialog and cleared only on cancel; after a confirmed dialog it stays set.
    SaldenlisteFlag = true;
    LastPeriodDialog = RunPeriodDialog(app_, PeriodKind::BalanceList, periodHooks(), this);
    if (LastPeriodDialog.ExitDlg) {
        SaldenlisteFlag = false;
        return;
    }
    // The list shows in the profit page's grid, so the page comes to the front.
    app_.AktPage = QStringLiteral("Erfolgsrechnung");
    // Sets the page in the state; syncFromState brings it to the front.
    state_.showPage(QStringLiteral("Erfolgsrechnung"));
    if (PrintClick)
        PrintClick();
}

// The period dialog writes its time-span text as a control caption, which applyControlStates later
// draws, and asks for a page through switchToPeriodPage.
PeriodQuery::Hooks TForm1::periodHooks()
{
    PeriodQuery::Hooks h;
    h.setLabel = [this](const QString& label, const QString& text) { state_.setControlCaption(label, text); };
    h.switchPage = [this](const PeriodPage& page) { switchToPeriodPage(page); };
    return h;
}

// For balance and profit pages, the accounts are reloaded into that page's model and first-time
// columns are filtered; the VAT page skips this step. Column visibility goes through the state as
// view name plus column. Footer sums and expansion are set on the grid directly, and totals
// follow, with the dialog's range, for every kind except VAT.
void TForm1::switchToPeriodPage(const PeriodPage& page)
{
    DataGrid* grid = views_.value(page.view);
    // An unknown view name does nothing.
    if (!grid)
        return;
    if (page.kind != PeriodKind::Vat) {
        // Any non-VAT view other than the balance view is treated as the profit view.
        const bool balance = page.view == kBalanceView;
        Query q = app_.dm().Konto.open(app_.UniDBConnection1);
        (balance ? balanceModel_ : profitModel_)->load(q);
        const QStringList& commandColumns = balance ? kBalanceCommandColumns : kProfitCommandColumns;
        hideUnlistedColumns(page.view, QStringList{"Group", "Konto_Nr", "Name"} + commandColumns);
    }
    for (const QString& c : page.shown)
        state_.setControlVisible(page.view + c, true);
    for (const QString& c : page.hidden)
        state_.setControlVisible(page.view + c, false);
    for (const QString& c : page.footerOff)
        grid->setFooterSum(c, false);
    for (const QString& c : page.footerOn)
        grid->setFooterSum(c, true);
    if (page.expand)
        grid->expandAll();
    if (page.kind != PeriodKind::Vat)
        showTotals(page.kind, page.range);
}

// Reads the totals once, passing whether a range was chosen, and writes one line through the state
// as the caption of the page's totals label.
void TForm1::showTotals(PeriodKind kind, const std::optional<PeriodRange>& range)
{
    const AccountTotals t = ReadAccountTotals(app_.UniDBConnection1, range.has_value());
    // Appends the difference only when it is not zero. Example: assets 1000, liabilities 700 and
    // result 300 give 1000 - 700 - 300 = 0, so no suffix; a result of 250 appends "(difference
    // 50)".
    auto balanceLine = [](const QString& line, Money difference) {
        return difference.isZero() ? line : line + QStringLiteral("  (difference %1)").arg(FormatMoney(difference));
    };
    switch (kind) {
    case PeriodKind::BalanceSheet: {
        // With a range, the result is the profit of that range; without one, it is revenue less
        // expenses from the same totals.
        const Money result = range ? ProfitOfRange(app_.UniDBConnection1, range) : t.revenue - t.expenses;
        state_.setControlCaption(QStringLiteral("lBalanceTotals"),
                                 balanceLine(QStringLiteral("Total assets %1 = total liabilities %2 + result %3")
                                                 .arg(FormatMoney(t.assets), FormatMoney(t.liabilities), FormatMoney(result)),
                                             t.assets - t.liabilities - result));
        break;
    }
    case PeriodKind::Profit:
        state_.setControlCaption(QStringLiteral("lProfitTotals"),
                                 QStringLiteral("Revenue %1 - expenses %2 = result %3")
                                     .arg(FormatMoney(t.revenue), FormatMoney(t.expenses), FormatMoney(t.revenue - t.expenses)));
        break;
    // The balance list is shown on the profit page, so it writes to that page's totals label.
    case PeriodKind::BalanceList:
        state_.setControlCaption(QStringLiteral("lProfitTotals"),
                                 balanceLine(QStringLiteral("Total debit %1 = total credit %2")
                                                 .arg(FormatMoney(t.debit), FormatMoney(t.credit)),
                                             t.debit - t.credit));
        break;
    // The VAT calculation shows no totals line.
    case PeriodKind::Vat: break;
    }
}

void TForm1::tbReportClick() { logic_.tbReportClick(); }

void TForm1::KessraplanHilfesystem1Click() { logic_.KessraplanHilfesystem1Click(); }

void TForm1::ribbonSiteClick() { logic_.ribbonSiteClick(); }

void TForm1::abelleneinstellungenspeichern1Click() { logic_.abelleneinstellungenspeichern1Click(); }

void TForm1::About1Click()
{
    // The dialog lives on the stack for the modal run and goes away when this method returns.
    TAboutBox AboutBox(app_.ui, app_.StartDir, this);
    app_.ui->RunModal(QStringLiteral("TAboutBox"), &AboutBox);
}

void TForm1::ribbonBlueClick() { ::ribbonBlueClick(app_, state_); }

void TForm1::ribbonLightClick() { ::ribbonLightClick(app_, state_); }

void TForm1::ribbonDarkClick() { ::ribbonDarkClick(app_, state_); }

// The hooks hold a reference to the local progress pointer, so they are valid only during the call
// below.
void TForm1::NeueBuchungsperiode1Click()
{
    YearEndHooks hooks;
    hooks.books = booksHooks();
    hooks.showNewPeriod = [this](DistributionModel& m) { ShowNewPeriodDialog(app_, m, this); };
    hooks.showNewPhase = [this](NewPhaseModel& m) { ShowNewPhaseDialog(app_, m, this); };
    // A modal progress window: it shows the steps and keeps New and Open out of
    // reach while the new period is being built.
    std::unique_ptr<QProgressDialog> progress;
    hooks.progress = [this, &progress](const QString& step) {
        if (!progress) {
            // A range of 0 makes the window a busy indicator: its steps are named, not counted.
            progress = longStepWindow(this, QStringLiteral("NewPeriodProgress"), QStringLiteral("New period"),
                                      QStringLiteral("Progress of the new period"), 0);
            progress->show();
        }
        progress->setLabelText(step);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // finished closes the window as soon as the process reports it is done.
    hooks.finished = [&progress] { progress.reset(); };
    hooks.setCaption = [this](const QString& caption) { state_.setCaption(caption); };
    hooks.EnableRibbon = [this] { state_.EnableRibbon(); };
    hooks.sbBilanzClick = [this] { sbBilanzClick(); };
    ::NeueBuchungsperiode1Click(app_, state_, hooks);
    // Closes the window in case the process ended without calling finished.
    progress.reset();
}

namespace {
// The entry windows when they exist (a test may run the main window alone).
template <class F>
void withEntryWindows(TForm1& form, F command)
{
    // Does nothing unless both entry windows exist. The command gets the state, both windows and a
    // callback that reloads the journal.
    WholeRunWindows& w = form.app().windows;
    if (!w.BookingStapelEasy || !w.BookingStapel)
        return;
    EntryWindows windows{form.state(), *w.BookingStapelEasy, *w.BookingStapel, [&form] { form.sbBuchungClick(); }};
    command(windows);
}
}  // namespace

// Each entry command goes through withEntryWindows, so none runs while an entry window is missing.
void TForm1::Button_NeueBuchung_Click() { withEntryWindows(*this, [](EntryWindows& w) { ::Button_NeueBuchung_Click(w); }); }
void TForm1::bAdvancedClick() { withEntryWindows(*this, [](EntryWindows& w) { ::bAdvancedClick(w); }); }
void TForm1::bComposedClick() { withEntryWindows(*this, [](EntryWindows& w) { ::bComposedClick(w); }); }
void TForm1::sbKontenrahmenClick()
{
    // A set chartEditor replaces the built-in editor. Otherwise a modal chart window runs, and its
    // close hooks refresh the journal, balance, profit and account views, each refresh in its own
    // guarded call.
    const std::function<void()> editor = chartEditor ? chartEditor : [this] {
        TKontoPlan window(app_, this);
        window.closeHooks = {[this] { guarded([this] { sbBuchungClick(); }); }, [this] { guarded([this] { sbBilanzClick(); }); },
                             [this] { guarded([this] { sbGuVClick(); }); }, [this] { guarded([this] { sbKontoClick(); }); }};
        window.Init();
        window.LoadInTree();
        app_.ui->RunModal(QStringLiteral("TKontoPlan"), &window);
    };
    logic_.sbKontenrahmenClick(editor);
}

void TForm1::sbBudgetClick()
{
    // Each click makes a new budget window owned by this window; an earlier one is not reused.
    auto* budget = new TBudget(app_, this);
    budget->show();
}
void TForm1::sbKontenAnalyseClick()
{
    TPivotChart dialog(app_, this);
    app_.ui->RunModal(QStringLiteral("TPivotChart"), &dialog);
}
void TForm1::KostenstellenClick()
{
    // frontWindow raises a list that is still open; a new one is made and recorded under the
    // command name only when none is.
    if (!frontWindow(QStringLiteral("KostenstellenClick")))
        openWindows_[QStringLiteral("KostenstellenClick")] = ShowCostInstances(app_, this);
}
void TForm1::mBABClick()
{
    // As with the budget, each click makes another sheet window.
    auto* sheet = new TBAB(app_, this);
    sheet->show();
}
void TForm1::KostenbuchungenClick()
{
    if (frontWindow(QStringLiteral("KostenbuchungenClick")))
        return;
    auto* list = new TKostenBookings(app_, this);
    list->show();
    openWindows_[QStringLiteral("KostenbuchungenClick")] = list;
}

// Returns the window recorded for a command, raised, when it is still visible. A missing, hidden
// or never-opened window gives null, and the caller then opens a new one.
QWidget* TForm1::frontWindow(const QString& command)
{
    QWidget* w = openWindows_.value(command);
    // A closed window may wait for its deletion; it counts as gone.
    if (!w || !w->isVisible())
        return nullptr;
    BringToFront(w);
    return w;
}
void TForm1::CSV1Click()
{
    TCSVImport dialog(app_, this);
    // The accounts import opens from inside the CSV import, as a modal child of the parent the
    // import passes in.
    dialog.showAccountsImport = [this](QWidget* parent) {
        TCSVKontoImportA accounts(app_, parent);
        app_.ui->RunModal(QStringLiteral("TCSVKontoImportA"), &accounts);
    };
    app_.ui->RunModal(QStringLiteral("TCSVImport"), &dialog);
}
void TForm1::sbDebitorenClick() { logic_.sbDebitorenClick(customerOpenItems); }
void TForm1::Debitorenverwaltung1Click() { showPartnerList(PartnerSide::Customer); }
void TForm1::sbKreditorenClick() { logic_.sbKreditorenClick(supplierOpenItems); }
void TForm1::Kreditorenverwaltung1Click() { showPartnerList(PartnerSide::Supplier); }

void TForm1::showPartnerList(PartnerSide side)
{
    // The command name is the key in openWindows_, so each side has at most one visible list,
    // which a second click raises.
    const QString command = side == PartnerSide::Customer ? QStringLiteral("Debitorenverwaltung1Click")
                                                          : QStringLiteral("Kreditorenverwaltung1Click");
    if (frontWindow(command))
        return;
    // Closing the list refills the advanced entry window's account pickers from the rebuilt cache.
    openWindows_[command] = ShowPartnerList(app_, side, this, [this] {
        // Only a visible advanced entry window is refilled.
        if (TBookingStapel* s = app_.windows.BookingStapel; s && s->isVisible())
            s->entry().RefillAccountLists();
    });
}
void TForm1::ribbonPaymentTermClick()
{
    // Tracked like the cost-centre list. Zahlungszieleverwaltung1Click opens payment terms with
    // true and is not tracked, so it can open another one.
    if (!frontWindow(QStringLiteral("ribbonPaymentTermClick")))
        openWindows_[QStringLiteral("ribbonPaymentTermClick")] = ShowPaymentTerms(app_, this, false);
}
void TForm1::CSV2Click()
{
    TCSVExport dlg(app_, this);
    app_.ui->RunModal(QStringLiteral("TCSVExport"), &dlg);
}
void TForm1::mBackupClick() { RunBackupCommand(app_, this); }
void TForm1::mRestoreClick() { RunRestoreCommand(app_, state_, booksHooks(), this); }
void TForm1::Buchhaltung2Click()
{
    // Font changes made in the settings apply at once through applyFontSizes; FormShow fills the
    // dialog before it runs.
    TBH_Einstellungen dlg(app_, state_, [this](const FontSizes& f) { applyFontSizes(f.grid, f.editor); }, logicalDpiY(), this);
    dlg.FormShow();
    app_.ui->RunModal(QStringLiteral("TBH_Einstellungen"), &dlg);
}
void TForm1::Zahlungszieleverwaltung1Click() { ShowPaymentTerms(app_, this, true); }

// ---------------------------------------------------------------- changing posted bookings

int TForm1::currentBooking() const
{
    // 0 stands for no booking: there is no current row, or the cell is not a number.
    if (!dgBuchungen->hasCurrentRow())
        return 0;
    return dgBuchungen->currentValue(QStringLiteral("Buchung_Nr")).toInt();
}

// Searches the grid's rows in order. If the number is not shown, the current row stays where it
// was.
void TForm1::focusBooking(int Buchung_Nr)
{
    for (int r = 0; r < dgBuchungen->rowCount(); ++r)
        if (dgBuchungen->value(r, QStringLiteral("Buchung_Nr")).toInt() == Buchung_Nr) {
            dgBuchungen->setCurrentRow(r);
            return;
        }
}

// Edits a posted booking through the simple entry window. While the edit runs, the window's
// requests to refresh the journal only set refreshDue; afterwards the normal refresh is put back.
// A posted replacement deletes the old booking through bDeleteClick's edit path, without a
// confirmation. Keeping the old booking refreshes the journal only if a refresh was asked for, and
// then refocuses that booking.
void TForm1::bBUpdateClick()
{
    const int nr = currentBooking();
    if (nr == 0) {
        app_.ui->ShowMessage(PostedBookingChange::kSelectRow);
        return;
    }
    TBookingStapelEasy* easy = app_.windows.BookingStapelEasy;
    // Without the entry window, nothing is edited and no message shows.
    if (!easy)
        return;
    easy->setMainWindowState(&state_);
    // The page is shown afresh once, when the edit is over, not also between its halves.
    bool refreshDue = false;
    easy->setMainWindowRefresh([&refreshDue] { refreshDue = true; });
    StandardEntryPort port;
    port.entry = &easy->entry();
    port.init = [easy] { easy->Init(); };
    port.show = [easy] { easy->show(); };
    port.runModal = [this, easy] { app_.ui->RunModal(QStringLiteral("TBookingStapelEasy"), easy); };
    const PostedBookingChange::EditOutcome outcome = postedBookings_->editBooking(nr, port);
    // Restored for every outcome, so later saves in that window refresh the journal at once.
    easy->setMainWindowRefresh([this] { sbBuchungClick(); });
    switch (outcome) {
    case PostedBookingChange::EditOutcome::ReplacementPosted:
        // The old booking goes, found by the key read before the window opened.
        logic_.bEditBookingTag = 1;
        bDeleteClick();
        // A failed delete leaves the replacement in the journal beside the old booking.
        if (postedBookings_->editAwaitingDelete() != 0)
            sbBuchungClick();
        break;
    case PostedBookingChange::EditOutcome::KeptOld:
        if (refreshDue)
            sbBuchungClick();
        // Refocused after any reload, so the edited row stays current.
        focusBooking(nr);
        break;
    default:
        break;
    }
}

// Two paths, chosen by logic_.bEditBookingTag. A tag of 0 is the user's delete, which needs a
// selected row and a confirmation. Any other value ends an edit: the waiting booking number is
// taken without asking, and the tag is reset first, so the next click is a normal delete. Example:
// bBUpdateClick sets the tag to 1, and this deletes editAwaitingDelete(), say 57.
void TForm1::bDeleteClick()
{
    int nr = 0;
    if (logic_.bEditBookingTag == 0) {
        nr = currentBooking();
        if (nr == 0) {
            app_.ui->ShowMessage(PostedBookingChange::kSelectRow);
            return;
        }
        if (!app_.ui->Confirm(PostedBookingChange::kConfirmDelete))
            return;
    } else {
        logic_.bEditBookingTag = 0;
        nr = postedBookings_->editAwaitingDelete();
    }
    // A number of 0 deletes nothing. The journal reloads only after a successful delete.
    if (nr != 0 && postedBookings_->deleteBooking(nr))
        sbBuchungClick();
}

void TForm1::WiederkBuchungClick() { ShowRecurringList(app_, this); }

void TForm1::StammtexteClick() { ShowBookingTexts(app_, this); }

// ---------------------------------------------------------------- transaction types

void TForm1::bBuchungstypenClick()
{
    // The page's layout closes the gap the hidden panel leaves and moves the buttons up.
    const bool show = !state_.controlVisible(QStringLiteral("PanelBuchungstypen"), false);
    // An unset visibility counts as hidden (the default false), so the first click shows the
    // panel. The selection button is enabled exactly while the panel shows.
    state_.setControlVisible(QStringLiteral("PanelBuchungstypen"), show);
    state_.setControlEnabled(QStringLiteral("bBuchungstypenAuswahl"), show);
}

void TForm1::bBuchungstypenAuswahlClick()
{
    // Turns highlighting on and swaps which of Show Selection and Reset can be pressed; restyle
    // repaints the journal with the ticked types.
    BuchungstypenAktiv = true;
    state_.setControlEnabled(QStringLiteral("bBuchungstypenAuswahl"), false);
    state_.setControlEnabled(QStringLiteral("bReset"), true);
    bookingsModel_->restyle();
}

void TForm1::bResetClick()
{
    BuchungstypenAktiv = false;
    state_.setControlEnabled(QStringLiteral("bBuchungstypenAuswahl"), true);
    state_.setControlEnabled(QStringLiteral("bReset"), false);
    // Unticks every box. With highlighting off, the rows return to the model's default look.
    for (QCheckBox* box : typeBoxes)
        box->setChecked(false);
    bookingsModel_->restyle();
}

// Called for each master row and role while painting; an empty QVariant keeps the model's default.
// The ticks are read fresh on each call. The row's debit and credit column numbers and info values
// (0 when a cell is empty) go to HighlightedType, and the chosen type's style gives the background
// colour, black text and, if set, an underlined font.
QVariant TForm1::transactionTypeStyle(const MasterDetailModel& m, int row, int role) const
{
    if (!BuchungstypenAktiv)
        return {};
    std::array<bool, kTransactionTypes> ticked{};
    for (int i = 0; i < kTransactionTypes; ++i)
        ticked[size_t(i)] = typeBoxes[size_t(i)]->isChecked();
    const TransactionTypeRow r{m.masterValue(row, QStringLiteral("Soll_Spalte_Nr")).toInt(),
                               m.masterValue(row, QStringLiteral("Haben_Spalte_Nr")).toInt(),
                               m.masterValue(row, QStringLiteral("SollInfo")).toInt(),
                               m.masterValue(row, QStringLiteral("HabenInfo")).toInt()};
    const std::optional<TransactionType> type = HighlightedType(r, ticked);
    if (!type)
        return {};
    const TransactionTypeStyle style = StyleOf(*type);
    switch (role) {
    case Qt::BackgroundRole: return QBrush(QColor(style.red, style.green, style.blue));
    case Qt::ForegroundRole: return QBrush(Qt::black);
    case Qt::FontRole:
        if (style.underline) {
            QFont f;
            f.setUnderline(true);
            return f;
        }
        return {};
    default: return {};
    }
}

// ---------------------------------------------------------------- reports and exports

void TForm1::exportGrid(const QString& acxGrid)
{
    ExcelExport(*app_.ui, this, acxGrid, app_.paths.dataDir());
}

void TForm1::bBuchungenExcelExportClick() { exportGrid(QStringLiteral("dgBuchungen")); }
void TForm1::cxButton4Click() { exportGrid(QStringLiteral("cxGridBilanzA")); }
void TForm1::cxButton5Click() { exportGrid(QStringLiteral("cxGridERA")); }
void TForm1::ToExcelClick() { exportGrid(QStringLiteral("gMCalculation")); }
void TForm1::cxButton35Click() { exportGrid(QStringLiteral("cxGrid2")); }

void TForm1::cxButtonFlexReportClick()
{
    // Previews the journal grid as shown, titled Transactions and dated today; the two VAT
    // previews below work the same way.
    PreviewGrid(*app_.ui, *dgBuchungen, QStringLiteral("Transactions"), app_.today(), this);
}

void TForm1::cxButton1Click()
{
    PreviewGrid(*app_.ui, *cxGrid2, QStringLiteral("VAT"), app_.today(), this);
}

void TForm1::bFlexMCalcClick()
{
    PreviewGrid(*app_.ui, *cxGridMCalculation, QStringLiteral("VAT Calculation"), app_.today(), this);
}

// ---------------------------------------------------------------- VAT codes

void TForm1::bNeuerUStSatzClick()
{
    // An empty code opens the dialog for a new VAT code. The list reloads only when the dialog is
    // accepted.
    TMwStDAErfassung dlg(app_, QString(), this);
    dlg.FormShow();
    if (app_.ui->RunModal(QStringLiteral("TMwStDAErfassung"), &dlg) == QDialog::Accepted)
        sbMWSTClick();
}

void TForm1::bUpdateUStSatzClick()
{
    // An empty code, whether from no current row or from an empty cell, stops with a message.
    const QString code = cxGrid2->hasCurrentRow() ? cxGrid2->currentValue(QStringLiteral("Code")).toString() : QString();
    if (code.isEmpty()) {
        app_.ui->ShowMessage(kVatSelectRowMessage);
        return;
    }
    TMwStDAErfassung dlg(app_, code, this);
    dlg.FormShow();
    if (app_.ui->RunModal(QStringLiteral("TMwStDAErfassung"), &dlg) == QDialog::Accepted)
        sbMWSTClick();
}

void TForm1::bDelUStSatzClick()
{
    // Without a current row nothing happens and, unlike update, no message shows. The list reloads
    // only when DeleteVatCode reports success.
    if (!cxGrid2->hasCurrentRow())
        return;
    const QString code = cxGrid2->currentValue(QStringLiteral("Code")).toString();
    if (DeleteVatCode(app_, code))
        sbMWSTClick();
}
