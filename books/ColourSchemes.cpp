/*
 * Applies the ribbon's three colour schemes: each command sets the ribbon scheme, then the page
 * colour through SetColorSkin, and stores both names in the BUCHHALTUNG row with the lowest rowid.
 */
#include "books/ColourSchemes.h"

#include "books/BooksWindow.h"
#include "platform/AppContext.h"
#include "data/DataModule.h"

namespace {
void applyScheme(AppContext& app, BooksWindow& form, const QString& ribbon, const QString& skin)
{
    form.setRibbonScheme(ribbon);
    // The ribbon is switched first; the page colour follows only for the three known names, which
    // each command passes.
    SetColorSkin(app, form, skin);
    // The single books row; a database without one (no books open) has nothing to store.
    app.UniDBConnection1.exec(QStringLiteral("UPDATE BUCHHALTUNG SET RIBBON = :R, SKIN = :S WHERE rowid = (SELECT min(rowid) FROM BUCHHALTUNG)"),
                              {{QStringLiteral("R"), ribbon}, {QStringLiteral("S"), skin}});
}
}  // namespace

void SetColorSkin(AppContext& app, BooksWindow& form, const QString& Color)
{
    // The comparison is case-sensitive, so "blue" or "gray" is ignored like any unknown name.
    if (Color != QLatin1String("Blue") && Color != QLatin1String("Gray") && Color != QLatin1String("Light"))
        return;
    app.AktSkinColor = Color;
    form.setPageColourName(Color);
}

void ribbonBlueClick(AppContext& app, BooksWindow& form)
{
    applyScheme(app, form, QStringLiteral("Office2010Blue"), QStringLiteral("Blue"));
}

void ribbonDarkClick(AppContext& app, BooksWindow& form)
{
    applyScheme(app, form, QStringLiteral("DarkGray"), QStringLiteral("Gray"));
}

void ribbonLightClick(AppContext& app, BooksWindow& form)
{
    applyScheme(app, form, QStringLiteral("Office2010Silver"), QStringLiteral("Light"));
}
