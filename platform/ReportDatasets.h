#pragma once

#include "platform/Report.h"

#include <memory>

class Connection;
class Query;
class TDataModule1;

// The report datasets of the data module, under the names and field aliases that
// the shipped templates and the users' own designs rely on. Each reads the open
// books when called.
namespace ReportDatasets {
// "BH": the books row (Company, Description, Base_Currency, Time_Span; Country and
// Second_Currency are named but stay empty), with the address for the letterhead
// (Street, Postcode, City).
std::shared_ptr<ReportDataset> BH(TDataModule1& dm);
// The opening line of a letter from the salutation of the partner's record and
// the last name: "Dear Ms Keller," from "Ms"; a stored greeting ("Dear Ms
// Keller,", "Mrs Keller,") as it stands, with "Dear" before a bare title and name;
// "Dear Sir or Madam," without a salutation.
QString Greeting(const QString& salutation, const QString& lastName);
// The same row with a Time_Span of the report's own, for a report whose rows
// have a period other than the last period query's.
std::shared_ptr<ReportDataset> BH(TDataModule1& dm, const QString& timeSpan);
// "DSAccount": the rows of Konto_Report in the order and with the filter the
// shared table component holds, grouped by Level1, Level2 and Level3.
std::shared_ptr<ReportDataset> DSAccount(TDataModule1& dm);
// "BalanceDS": every account below column 5 whose debit or credit sum is not 0,
// by account number.
std::shared_ptr<ReportDataset> BalanceDS(TDataModule1& dm);
// "Report account" with its "ReportKontoPositions" linked by account number,
// from the account card report's staged rows (Konto_Nr, Name, Saldo; the
// ledger columns of KontoPosition_Report), in the order the queries give them.
std::shared_ptr<ReportDataset> ReportKontoPositions(Query& positions);
std::shared_ptr<ReportDataset> ReportAccount(Query& accounts, std::shared_ptr<const ReportDataset> positions);
// The reminder letters from the work tables of the reminder run:
// "ReminderPositionsDataSet" (MahnungPositionen, in the order written), under
// "DSReminderLevel" (MAHNUNGSTUFEN by MAHNSTUFE_ID = ID, in the order written),
// under "DSReminder" (MAHNUNG by DEBITOR_NR, by customer number). Besides its
// named fields DSReminder offers Total_Amount (the sum of the customer's items),
// Reminder_Costs (the sum of its fees), Customer_Company (the customer's company),
// Address (company, contact, street, zip code and town, country, one a line,
// empty lines left out) and Greeting (see Greeting).
std::shared_ptr<ReportDataset> ReminderPositionsDataSet(Connection& db);
std::shared_ptr<ReportDataset> DSReminderLevel(Connection& db, std::shared_ptr<const ReportDataset> positions);
std::shared_ptr<ReportDataset> DSReminder(Connection& db, std::shared_ptr<const ReportDataset> levels);
}  // namespace ReportDatasets
