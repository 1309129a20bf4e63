#pragma once

#include <QString>
#include <functional>

class ReportViewer;
struct AppContext;

// What a confirmed period dialog hands to printing: the delivered template, or
// the user's own design file.
struct ReportOutput {
    bool StandardReport = true;
    QString DesignDatei;
};

// The main window's report printing without widgets: staging the balance sheet
// and the profit statement into the work table Konto_Report, the time span in
// the books row, the choice of template and report object, and the balance list.
class ReportPrinting {
public:
    static inline const QString BalanceSheet3 = QStringLiteral("BalanceSheet3LevelReport.fr3");
    static inline const QString BalanceSheet1 = QStringLiteral("BalanceSheet1LevelReport.fr3");
    static inline const QString Profit2 = QStringLiteral("ProfitStatement2LevelReport.fr3");
    static inline const QString Profit1 = QStringLiteral("ProfitStatement1LevelReport.fr3");
    static inline const QString BalanceList = QStringLiteral("BalanceListReport.fr3");

    ReportPrinting(AppContext& app, ReportViewer& viewer);

    // True from the balance-list command until its printing ends; the command
    // sets it before its period dialog shows and clears it when that is cancelled.
    bool SaldenlisteFlag = false;
    // The page refreshes of the main window (sbBilanzClick, sbGuVClick).
    std::function<void()> sbBilanzClick;
    std::function<void()> sbGuVClick;

    // Prints the balance list when SaldenlisteFlag is set, else the report of the
    // active page from the output the period dialog handed over.
    void PrintClick(const ReportOutput& output = {});
    // The account card report over the staged Konto_Report and
    // KontoPosition_Report rows, from the template file (the program's share
    // folder holds the delivered one). A missing or broken template is
    // reported; the staged rows stay.
    void PrintAccountCards(const QString& templateFile);

    // Steps of PrintClick, for the tests.
    void StoreTimeSpan();
    void StageBalanceSheet();
    void StageProfitStatement();
    // The delivered template of that name in the data root.
    QString productTemplate(const QString& fileName) const;

private:
    void printBalanceList();
    void printBalanceSheet(const ReportOutput& output);
    void printProfitStatement(const ReportOutput& output);
    // The report objects and delivered templates of levels 0 and 1.
    struct StatementReports {
        QString objects[2];
        QString templates[2];
    };
    // Shows the statement in the object of the level or the design file; false
    // when a delivered template failed (the page is then left as it is).
    bool showStatement(const ReportOutput& output, const StatementReports& reports);
    // Loads and shows; false after the failure was reported.
    bool show(const QString& reportObject, const QString& path, bool designFile, bool balanceList);
    void message(const QString& text);

    AppContext& app_;
    ReportViewer& viewer_;
};
