#pragma once

#include "platform/LayoutRegistry.h"

#include <vector>

struct AppContext;

// The fourteen stored views in the order they are saved and restored.
const std::vector<GridLayoutEntry>& GridLayoutTable();

// "Save Table Settings": every registered view of the fourteen; returns the files written.
QStringList SaveGridLayouts(AppContext& app);
// Restores the registered views of the chart template, but only when its bookings
// layout exists; false when skipped.
bool RestoreGridLayouts(AppContext& app, int KontenPlan_ID);
