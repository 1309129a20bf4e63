/*
 * Holds the bookings page's transaction-type rules and row styles. MatchesTransactionType tests a
 * row's account columns or categories; HighlightedType runs over the ticked types in enum order
 * and keeps the last match, which StyleOf then paints.
 */
#include "mainwindow/TransactionTypes.h"

namespace {
// True when either account of the row carries the category.
bool either(const TransactionTypeRow& r, int category) { return r.SollInfo == category || r.HabenInfo == category; }
bool fixedAsset(int category) { return category == 111 || category == 112 || category == 113; }
}  // namespace

bool MatchesTransactionType(TransactionType type, const TransactionTypeRow& r)
{
    switch (type) {
    // Revenue is the only rule that reads account columns rather than categories.
    case TransactionType::Revenue: return r.Soll_Spalte_Nr == 4 || r.Haben_Spalte_Nr == 4;
    // A fixed asset credited against depreciation is a write-off, not a divestment.
    case TransactionType::Investment: return fixedAsset(r.SollInfo) || (fixedAsset(r.HabenInfo) && r.SollInfo != 307);
    case TransactionType::Financing: return either(r, 2411);
    case TransactionType::Interest: return either(r, 315);
    case TransactionType::Staff: return either(r, 306);
    case TransactionType::Material: return either(r, 305);
    case TransactionType::Tax: return either(r, 321);
    case TransactionType::Depreciation: return either(r, 307);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

std::optional<TransactionType> HighlightedType(const TransactionTypeRow& row,
                                               const std::array<bool, kTransactionTypes>& ticked)
{
    std::optional<TransactionType> found;
    // A later match overwrites an earlier one. With SollInfo 111 and HabenInfo 307 and both boxes
    // ticked, Investment and Depreciation match, and Depreciation is returned.
    for (int i = 0; i < kTransactionTypes; ++i) {
        const auto t = TransactionType(i);
        if (ticked[size_t(i)] && MatchesTransactionType(t, row))
            found = t;
    }
    return found;
}

TransactionTypeStyle StyleOf(TransactionType type)
{
    switch (type) {
    case TransactionType::Revenue: return {208, 253, 200, false};
    // The desktop's colour of inactive caption gradients, as the program was drawn with.
    case TransactionType::Investment: return {215, 228, 242, true};
    case TransactionType::Financing: return {247, 226, 206, false};
    case TransactionType::Interest: return {227, 228, 220, false};
    case TransactionType::Staff: return {201, 213, 252, false};
    case TransactionType::Material: return {206, 208, 196, false};
    case TransactionType::Tax: return {128, 128, 255, false};
    case TransactionType::Depreciation: return {210, 242, 233, false};
    }
    // A value outside the enumerators gets black with no underline.
    return {};
}
