#pragma once

#include <array>
#include <optional>

// The eight transaction types of the bookings page, in the order their rules
// are tested. Each has a check box on the page and a row style.
enum class TransactionType {
    Revenue,      // cxCheckBox1
    Investment,   // cxCheckBox5
    Financing,    // cxCheckBox6
    Interest,     // cxCheckBox2
    Staff,        // cxCheckBox3
    Material,     // cxCheckBox7
    Tax,          // cxCheckBox4
    Depreciation, // cxCheckBox8
};
inline constexpr int kTransactionTypes = 8;

// What a rule reads of a journal row: the columns of both accounts and their categories.
struct TransactionTypeRow {
    int Soll_Spalte_Nr = 0;
    int Haben_Spalte_Nr = 0;
    int SollInfo = 0;
    int HabenInfo = 0;
};

// How a highlighted row is painted (black text).
struct TransactionTypeStyle {
    int red = 0, green = 0, blue = 0;
    bool underline = false;
};

// Whether the row meets the type's rule.
bool MatchesTransactionType(TransactionType type, const TransactionTypeRow& row);

// The type whose style the row takes: the last ticked type (in the order above)
// whose rule it meets; nullopt when none does.
std::optional<TransactionType> HighlightedType(const TransactionTypeRow& row,
                                               const std::array<bool, kTransactionTypes>& ticked);

// The row style of a type.
TransactionTypeStyle StyleOf(TransactionType type);
