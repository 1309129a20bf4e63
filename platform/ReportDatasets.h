#pragma once

#include "platform/Report.h"

#include <memory>

class TDataModule1;

// The report datasets of the data module, under the names and field aliases that
// the shipped templates and the users' own designs rely on. Each reads the open
// books when called.
namespace ReportDatasets {
// "BH": the books row (Company, Description, Base_Currency, Time_Span; Country and
// Second_Currency are named but stay empty), with the address for the letterhead
// (Street, Postcode, City).
std::shared_ptr<ReportDataset> BH(TDataModule1& dm);
// "DSAccount": the rows of Konto_Report in the order and with the filter the
// shared table component holds, grouped by Level1, Level2 and Level3.
std::shared_ptr<ReportDataset> DSAccount(TDataModule1& dm);
// "BalanceDS": every account below column 5 whose debit or credit sum is not 0,
// by account number.
std::shared_ptr<ReportDataset> BalanceDS(TDataModule1& dm);
// "Report account" (Konto_Report) with its "ReportKontoPositions"
// (KontoPosition_Report) linked by account number; both as staged for the
// account card report.
std::shared_ptr<ReportDataset> ReportAccount(TDataModule1& dm);
std::shared_ptr<ReportDataset> ReportKontoPositions(TDataModule1& dm);
}  // namespace ReportDatasets
