#pragma once

#include <QString>

class BooksWindow;
struct AppContext;

// The page colour of the three schemes: "Blue", "Gray" and "Light" set the pages'
// colour name and AktSkinColor; any other value changes nothing.
void SetColorSkin(AppContext& app, BooksWindow& form, const QString& Color);

// The ribbon's colour scheme commands: set the ribbon scheme and the page colour
// and store both names in the books row.
void ribbonBlueClick(AppContext& app, BooksWindow& form);   // "Office2010Blue" / "Blue"
void ribbonDarkClick(AppContext& app, BooksWindow& form);   // "DarkGray" / "Gray"
void ribbonLightClick(AppContext& app, BooksWindow& form);  // "Office2010Silver" / "Light"
