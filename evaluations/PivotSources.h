#pragma once

#include "data/Db.h"
#include "platform/PivotTable.h"

// The monthly comparison's work table: emptied, then one row per ledger row of an
// expense or revenue account, ordered by column, account and date, with IDs from 1
// and the amount signed so that expenses are negative and revenue positive. One
// transaction. Returns the number of rows written.
int FillAMReport(Connection& db);

// The monthly comparison's pivot over AMREPORT: rows group, group name, account
// number and name; columns year and month of the document date; sums of the
// signed amounts; "PROFIT/LOSS" and "GRAND TOTAL". Everything expanded.
void LoadMonthlyComparison(Connection& db, PivotTable& pivot);

// The cost-centre sheet's pivot over the distributed costs (QryBAB): rows cost
// type and its name; columns year and month of the date, cost centre and its
// name; sums of the amounts; "Grand Total" both ways. Postings whose cost centre
// or cost type is unknown are not shown. Everything expanded.
void LoadCostCentreSheet(Connection& db, PivotTable& pivot);
