/*
 * Builds the main window's ribbon from Qt widgets: a quick-access tool bar above a tab widget
 * whose pages hold framed groups of large tool buttons. makeAction creates every command: it names
 * the QAction, sets its tooltip and shortcut, and, when no icon is given, draws a coloured letter
 * tile with RibbonGlyphIcon. It also records the action for action(). Groups are found by tab and
 * caption. A button's visibility follows its action, and a group hides when none of its buttons
 * shows. Colour schemes are style sheets chosen by name.
 */
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Icon size in pixels of the buttons in the tab groups; quick-access buttons use 16.
constexpr int kLargeIcon = 32;

QColor colourFor(const QString& name)
{
    // A calm palette; the same name always gets the same tile colour.
    static const QColor tones[] = {QColor(46, 117, 182), QColor(84, 130, 53), QColor(191, 144, 0),
                                   QColor(197, 90, 17),  QColor(112, 48, 160), QColor(0, 128, 128),
                                   QColor(68, 84, 106)};
    // The index is the name's hash modulo the table's seven entries, so adding a tone to the list
    // changes the tiles of names already in use.
    return tones[qHash(name) % (sizeof tones / sizeof tones[0])];
}

// Takes the upper-cased first character of the first two words that start with a letter or digit.
// "Save as PDF" gives "SA", "Print" gives "P", and "- Export" gives "E". A caption with no such
// word shows a middle dot.
QString glyphFor(const QString& caption)
{
    QString g;
    for (const QString& w : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // SkipEmptyParts guarantees every word has a first character.
        const QChar c = w.at(0);
        if (c.isLetterOrNumber())
            g += c.toUpper();
        if (g.size() == 2)
            break;
    }
    return g.isEmpty() ? QStringLiteral("·") : g;
}

// Fills one style sheet from five colours: %1 the ribbon and tab background, %2 the pane and
// selected tab, %3 text, %4 borders, %5 hover. An unknown name gives an empty string, which
// setColourScheme takes as no change.
QString schemeSheet(const QString& scheme)
{
    struct Look {
        const char* name;
        const char* back;
        const char* pane;
        const char* fore;
        const char* border;
        const char* hover;
    };
    static const Look looks[] = {
        {"Office2010Blue", "#dfe9f5", "#f3f7fc", "#1e395b", "#a7bad6", "#fce8a6"},
        {"Office2010Silver", "#eceff3", "#f8f9fa", "#3b3b3b", "#bec3ca", "#fce8a6"},
        {"DarkGray", "#4a4a4a", "#5c5c5c", "#f0f0f0", "#333333", "#7a7a7a"},
    };
    for (const Look& l : looks) {
        if (scheme != QLatin1String(l.name))
            continue;
        // arg with five strings fills %1 to %5 in order; a number that appears several times is
        // replaced everywhere.
        return QStringLiteral(
                   "Ribbon { background: %1; }"
                   "Ribbon QToolBar { background: %1; border: none; }"
                   "Ribbon QTabWidget::pane { background: %2; border: 1px solid %4; top: -1px; }"
                   "Ribbon QTabBar::tab { background: %1; color: %3; padding: 4px 14px; border: 1px solid transparent; }"
                   "Ribbon QTabBar::tab:selected { background: %2; border: 1px solid %4; border-bottom-color: %2; }"
                   "Ribbon QTabBar::tab:hover:!selected { color: %3; text-decoration: underline; }"
                   "Ribbon QFrame#ribbonGroup { background: %2; border: none; border-right: 1px solid %4; }"
                   "Ribbon QLabel { color: %3; }"
                   "Ribbon QToolButton { color: %3; background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; }"
                   "Ribbon QToolButton:hover { background: %5; border-color: %4; }"
                   "Ribbon QToolButton:pressed { background: %4; }"
                   "Ribbon QToolButton:disabled { color: #9a9a9a; }")
            .arg(QLatin1String(l.back), QLatin1String(l.pane), QLatin1String(l.fore), QLatin1String(l.border),
                 QLatin1String(l.hover));
    }
    return {};
}
}

// Draws the tile at 16, 24, 32 and 48 pixels so each size is drawn for itself rather than scaled.
// Each size gets a normal pixmap and a greyed Disabled one.
QIcon RibbonGlyphIcon(const QString& glyph, const QColor& colour)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-pixel border inside the pixmap instead of cutting
        // half of it off at the edges.
        QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, colour.lighter(125));
        g.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, size * 0.18, size * 0.18);
        QFont f;
        f.setBold(true);
        // Two letters take a smaller font: at 32 pixels, 13 pixels for two letters and 18 for one.
        f.setPixelSize(glyph.size() > 1 ? int(size * 0.42) : int(size * 0.58));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, glyph);
        p.end();
        icon.addPixmap(pm);
        // Disabled commands show a grey tile.
        QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb px = img.pixel(x, y);
                // Halves the pixel's brightness and lifts it by 100, so greys lie between 100 and
                // 227. Alpha falls to two thirds (255 becomes 170), so the transparent corners
                // stay transparent.
                const int grey = qGray(px) / 2 + 100;
                img.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(px) * 2 / 3));
            }
        icon.addPixmap(QPixmap::fromImage(img), QIcon::Disabled);
    }
    return icon;
}

// The ribbon and its tab widget both take a fixed vertical size policy, so the window's other
// content gets the remaining height.
Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dxRibbon1"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    quick_ = new QToolBar(this);
    quick_->setObjectName(QStringLiteral("dxBarManager1Bar4"));
    quick_->setIconSize(QSize(16, 16));
    quick_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    quick_->setMovable(false);
    quick_->setFloatable(false);
    lay->addWidget(quick_);

    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lay->addWidget(tabs_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QAction* Ribbon::makeAction(const QString& objectName, const QString& caption, const QString& hint,
                            const QKeySequence& shortcut, const QIcon& icon)
{
    // The parent window owns the action when there is one, otherwise the ribbon owns it.
    auto* a = new QAction(caption, parentWidget() ? parentWidget() : this);
    a->setObjectName(objectName);
    // Without a hint the tooltip is the caption; the status tip is the hint even when that is
    // empty.
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    a->setIcon(icon.isNull() ? RibbonGlyphIcon(glyphFor(caption), colourFor(objectName)) : icon);
    a->setIconVisibleInMenu(false);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        // Only with a hint does the tooltip gain the shortcut in the platform's notation, e.g.
        // "Save the record (Ctrl+S)"; otherwise it stays the caption.
        if (!hint.isEmpty())
            a->setToolTip(QStringLiteral("%1 (%2)").arg(hint, shortcut.toString(QKeySequence::NativeText)));
    }
    // On the window, so the shortcut works wherever the focus is in it; on the
    // ribbon too, for a ribbon that has no parent yet.
    if (QWidget* w = parentWidget())
        w->addAction(a);
    addAction(a);
    // Kept in creation order for action(), so with duplicate names the first one is found.
    actions_.push_back(a);
    return a;
}

QAction* Ribbon::addQuickAccess(const QString& objectName, const QString& caption, const QString& hint,
                                const QKeySequence& shortcut, const QIcon& icon)
{
    QAction* a = makeAction(objectName, caption, hint, shortcut, icon);
    quick_->addAction(a);
    // widgetForAction gives the tool button the tool bar made for the action; the cast skips any
    // other kind of widget.
    if (auto* b = qobject_cast<QToolButton*>(quick_->widgetForAction(a))) {
        b->setObjectName(objectName + QStringLiteral("Button"));
        // The tool bar's buttons take no focus by themselves; these are commands the keyboard must reach.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAccessibleName(caption);
    }
    return a;
}

// Each page's horizontal layout ends in a stretch; addGroup inserts before it, so groups stay
// packed to the left in the order added.
int Ribbon::addTab(const QString& objectName, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* lay = new QHBoxLayout(page);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(0);
    lay->addStretch(1);
    return tabs_->addTab(page, caption);
}

// The returned pointer points into groups_ and becomes invalid on the next addGroup, whose
// push_back may reallocate the vector.
Ribbon::Group* Ribbon::findGroup(int tab, const QString& caption)
{
    for (Group& g : groups_)
        if (g.tab == tab && g.caption == caption)
            return &g;
    return nullptr;
}

// Nothing happens for a tab index without a page or for a caption already used on that tab, so
// captions are unique per tab.
void Ribbon::addGroup(int tab, const QString& caption)
{
    QWidget* page = tabs_->widget(tab);
    if (!page || findGroup(tab, caption))
        return;
    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("ribbonGroup"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(1);
    auto* buttons = new QWidget(frame);
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    v->addWidget(buttons, 1);
    // An untitled group keeps the caption line, so its buttons line up with the others.
    auto* label = new QLabel(caption.isEmpty() ? QStringLiteral(" ") : caption, frame);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    label->setFont(f);
    v->addWidget(label);
    // The page's layout is the QHBoxLayout that addTab created.
    auto* lay = static_cast<QHBoxLayout*>(page->layout());
    lay->insertWidget(lay->count() - 1, frame);  // before the stretch
    groups_.push_back({tab, caption, frame, buttons});
}

// Creates the group on first use. When the tab does not exist, the action is still made and
// returned without a button, like a hidden action.
QAction* Ribbon::addButton(int tab, const QString& group, const QString& objectName, const QString& caption,
                           const QString& hint, const QKeySequence& shortcut, const QIcon& icon)
{
    if (!findGroup(tab, group))
        addGroup(tab, group);
    // Looked up again after addGroup, since its push_back may have moved the groups.
    Group* g = findGroup(tab, group);
    QAction* a = makeAction(objectName, caption, hint, shortcut, icon);
    if (!g)
        return a;
    auto* b = new QToolButton(g->buttons);
    b->setObjectName(objectName + QStringLiteral("Button"));
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kLargeIcon, kLargeIcon));
    b->setAutoRaise(true);
    b->setMinimumWidth(56);
    // With a minimum width of 56 and an expanding vertical policy, the buttons fill the group's
    // height and keep a usable width for short captions.
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    b->setAccessibleName(caption);
    static_cast<QHBoxLayout*>(g->buttons->layout())->addWidget(b);
    // A stand-alone tool button does not follow its action's visibility by itself.
    b->setVisible(a->isVisible());
    // Any change to the action (text, enabled state, visibility) runs this. Only a difference
    // between the button's own visibility and the action's changes the button and rechecks every
    // group.
    connect(a, &QAction::changed, b, [this, a, b] {
        if (b->isVisibleTo(b->parentWidget()) != a->isVisible()) {
            b->setVisible(a->isVisible());
            updateGroupVisibility();
        }
    });
    return a;
}

QAction* Ribbon::addHiddenAction(const QString& objectName, const QString& caption, const QString& hint,
                                 const QKeySequence& shortcut)
{
    return makeAction(objectName, caption, hint, shortcut, {});
}

// Only a group's direct tool buttons count, and a button without a default action counts as
// hidden.
void Ribbon::updateGroupVisibility()
{
    // A group whose buttons are all hidden disappears with them.
    for (Group& g : groups_) {
        bool any = false;
        for (QToolButton* b : g.buttons->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            any = any || (b->defaultAction() && b->defaultAction()->isVisible());
        g.frame->setVisible(any);
    }
}

void Ribbon::setTabsVisible(bool visible)
{
    // Stored so tabsVisible() reports the request even while the whole ribbon is hidden, when
    // tabs_->isVisible() would be false.
    tabsVisible_ = visible;
    tabs_->setVisible(visible);
}

// Matches the page's object name, not the tab caption; the first match wins and -1 means no such
// tab.
int Ribbon::tabIndex(const QString& objectName) const
{
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->widget(i)->objectName() == objectName)
            return i;
    return -1;
}

// An unknown name changes nothing.
void Ribbon::setTabVisible(const QString& objectName, bool visible)
{
    const int i = tabIndex(objectName);
    if (i >= 0)
        tabs_->setTabVisible(i, visible);
}

bool Ribbon::isTabVisible(const QString& objectName) const
{
    const int i = tabIndex(objectName);
    return i >= 0 && tabs_->isTabVisible(i);
}

QAction* Ribbon::action(const QString& objectName) const
{
    for (QAction* a : actions_)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

QToolButton* Ribbon::button(const QString& objectName) const
{
    // findChild searches all descendants, so this finds quick-access and group buttons alike; a
    // hidden action has no button and gives null.
    return findChild<QToolButton*>(objectName + QStringLiteral("Button"));
}

void Ribbon::setColourScheme(const QString& name)
{
    // The name is stored even when it is unknown, so colourScheme() returns it while the previous
    // style sheet stays applied.
    scheme_ = name;
    const QString sheet = schemeSheet(name);
    if (!sheet.isEmpty())
        setStyleSheet(sheet);
}
