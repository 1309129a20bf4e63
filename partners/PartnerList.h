#pragma once

#include "partners/Partners.h"

#include <QString>
#include <optional>
#include <vector>

struct AppContext;

// The list windows of customers and suppliers without widgets: the columns
// they show and their commands.

struct PartnerColumn {
    QString name;     // column of the query
    QString caption;
    bool visible = true;
};
// The grid's columns in their order.
const std::vector<PartnerColumn>& PartnerColumns(const PartnerKind& kind);

// Delete of the focused partner (nullopt when no row is focused): asks first,
// then refuses with a message when no row is focused, when articles name the
// supplier, when the partner's account has ledger rows or when the partner has
// open items. Deletes the partner row and its personal account in one
// transaction ("DB Error!" and nothing deleted on failure) and rebuilds the
// side's list of the chart cache. True when deleted.
bool DeletePartner(AppContext& app, const PartnerKind& kind, std::optional<int> focusedNr);
