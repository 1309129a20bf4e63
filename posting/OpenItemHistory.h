#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <vector>

class TDataModule1;

// One line of the grid "VACANT POSITIONS": what happened to an open item.
struct OpenItemHistoryRow {
    QDate date;
    QString VPDocNo;
    Money amount;
    QString text;
};

// The grid "VACANT POSITIONS" of the advanced entry window, bound to no table:
// the window sets how many records it has and what each holds. It keeps at
// least its 50 records and grows to show every line of an item.
struct OpenItemPanel {
    static constexpr int MinRecords = 50;
    std::vector<OpenItemHistoryRow> records;  // rows past the filled ones stay empty
    int filled = 0;
    int revision = 0;  // grows with every change, so a view knows to draw again

    void clear()
    {
        records.assign(MinRecords, OpenItemHistoryRow());
        filled = 0;
        ++revision;
    }
    void set(int record, const OpenItemHistoryRow& row)
    {
        if (record >= int(records.size()))
            records.resize(size_t(record) + 1);
        records[size_t(record)] = row;
        if (record >= filled)
            filled = record + 1;
        ++revision;
    }
};

// The history of the open item with document number `beleg` on a customer's or
// supplier's account: its ledger rows (the foreign amount when `foreign`), then
// the batch rows of the account and document, a payment in the batch (a row
// naming the item in OPBeleg_Nr) negated. Both entry windows fill their history
// through this one function.
std::vector<OpenItemHistoryRow> OpenItemHistory(TDataModule1& dm, int Konto_Nr, const QString& beleg, bool foreign);

// Empties the panel and lists the history from its first record on.
void FillOpenItemPanel(OpenItemPanel& panel, TDataModule1& dm, int Konto_Nr, const QString& beleg, bool foreign);
