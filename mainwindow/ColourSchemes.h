#pragma once

#include <QString>

class MainWindowState;
struct AppContext;

// The page colour of the three schemes: "Blue", "Gray" and "Light" set the pages'
// colour name and AktSkinColor; any other value changes nothing.
void SetColorSkin(AppContext& app, MainWindowState& form, const QString& Color);

// The ribbon's colour scheme commands: set the ribbon scheme and the page colour
// and store both names in the books row.
void ribbonBlueClick(AppContext& app, MainWindowState& form);   // "Office2010Blue" / "Blue"
void ribbonDarkClick(AppContext& app, MainWindowState& form);   // "DarkGray" / "Gray"
void ribbonLightClick(AppContext& app, MainWindowState& form);  // "Office2010Silver" / "Light"
