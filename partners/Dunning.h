#pragma once

#include "data/Money.h"
#include "platform/Report.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Connection;
class ReportViewer;
struct AppContext;

// Dunning: the escalation of due items when books are opened, and the customers'
// reminder run with fees and late-payment interest, staged in the work tables
// MAHNUNG (one row per reminded customer), MAHNUNGSTUFEN (one per reminder level
// of a customer) and MahnungPositionen (one per reminded item) and printed from
// the template "ReminderReport.fr3".

inline const QString kMaxReminderLevelMessage = QStringLiteral("Maximum of 3 reminder levels!");
inline const QString kWrongReminderReportMessage = QStringLiteral("Please choose the right Report!");
inline const QString kReminderTemplate = QStringLiteral("ReminderReport.fr3");

// What one escalation did.
struct EscalationResult {
    int items = 0;     // items marked due
    int partners = 0;  // partners whose StatusMahnen became "M.ico"
};

// The escalation, customers first, then suppliers: every item of a partner with
// days to the first reminder (MahnTage of the chart cache) above 0 whose reminder
// date has come, that is positive and neither due nor a payment point, becomes
// due ("M", "M.ico"), its reminder date moves on by MahnTage2 and its level goes
// up by one; an item already at level 3 keeps it and shows "Maximum of 3 reminder
// levels!" once. Partners the chart cache does not hold are skipped. Runs in one
// transaction; the messages follow once it is committed.
//
// A long escalation says how far it is: beyond `quietItems` due items (about half
// a second of work) `step` hears (steps done, steps in all) before each of its
// steps and (steps in all, steps in all) once it is over, also when it fails.
// The count of the due items decides, never a clock.
inline constexpr int kQuietEscalationItems = 20000;
struct EscalationProgress {
    int quietItems = kQuietEscalationItems;
    std::function<void(int done, int count)> step;
};
EscalationResult SetStatiOP(AppContext& app, const EscalationProgress& progress = {});

// Late-payment interest on Betrag from the day the item fell due to the day of
// the run, compounding yearly at Verzugszins percent over 360-day years,
// rounded once to 0.0001 (ties to even), not to cents.
Money BerechneVerzugsZins(const QDate& Mahndatum, const QDate& ActDatum, Money Betrag, double Verzugszins);

// The level a reminder prints under: an item's level clamped into 1..3.
int ReminderLevel(int Mahnstufe);

// What the reminder run is given: either customers chosen in the partner view
// (mode A) or items chosen in one customer's item list (mode B).
struct ReminderSelection {
    std::vector<int> customers;  // mode A
    int customer = 0;            // mode B
    std::vector<int> items;      // mode B, OP_Nr
    bool empty() const { return customers.empty() && items.empty(); }
    bool itemMode() const { return customers.empty() && !items.empty(); }
};

// The template choice of the report chooser.
struct ReminderOutput {
    bool Ind = false;     // the user's own design
    QString DesignDatei;  // its file
};

// Stages the reminder run in the work tables and marks the items reminded ("G",
// "MP.ico"), all in one transaction. The work tables are emptied first, all
// three of them. Mode A: each chosen customer gets a MAHNUNG row (sums 0 when
// nothing is due) and StatusMahnen "E.ico", and every due item of it is taken,
// highest level first, then by document date. Mode B: only the chosen items that
// are due are taken, in the same order; the customer's MAHNUNG row is written
// when there is one, and StatusMahnen becomes "E.ico" when no item of it is due
// any more. Returns the number of MAHNUNG rows.
int StageReminders(AppContext& app, const ReminderSelection& selection);

// Prints the staged reminders: the delivered template of the share folder or the
// user's design. A design that cannot be loaded or rendered shows "Please
// choose the right Report!", a delivered template what is wrong with it; the
// staged rows and the items' marks stay either way.
// Returns true when the reminders were shown.
bool PrintReminders(AppContext& app, ReportViewer& viewer, const ReminderOutput& output);

// The reminder run of the customers' open-item window after the chooser was
// confirmed: stages and, when anything was chosen, prints.
void RunReminders(AppContext& app, ReportViewer& viewer, const ReminderSelection& selection, const ReminderOutput& output);

// The datasets of the reminder letters: the books row "BH" for the letterhead,
// then "DSReminder" with its detail "DSReminderLevel" and that one's detail
// "ReminderPositionsDataSet", read from the work tables.
namespace ReminderDatasets {
std::vector<std::shared_ptr<const ReportDataset>> All(AppContext& app);
}  // namespace ReminderDatasets
