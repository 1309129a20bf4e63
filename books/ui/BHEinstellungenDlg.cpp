/*
 * Builds the five Settings tabs in code and moves values between the widgets and a BooksSettings
 * model. FormShow loads the model and fills the controls, fromControls copies them back, and
 * bSaveAllClick asks the model to save. A successful save applies new font sizes and closes with
 * Accepted; a refused save switches to the tab the model names and stays open. The reminder-text
 * editor shows one of three levels at a time and is saved separately by bSaveTextClick.
 * showingText_ marks the dialog's own changes to that editor so its length check ignores them.
 */
#include "books/ui/BHEinstellungenDlg.h"

#include "platform/AppContext.h"
#include "platform/Ui.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormRows.h"
#include "platform/ui/Formats.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/Skin.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Passes name, converted from Latin-1, and spoken on to Named and returns the widget typed as W,
// so it can be assigned to its member in one line.
template <class W>
W* named(W* w, const char* name, const QString& spoken)
{
    return Named(w, QString::fromLatin1(name), spoken);
}

// Used for values that are shown but never written back: fromControls does not read eBH_Typ, eVon
// or eBasisWaehrung.
QLineEdit* readOnly(const char* name)
{
    auto* e = Named(new QLineEdit, QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}
}  // namespace

TBH_Einstellungen::TBH_Einstellungen(AppContext& app, BooksWindow& window, std::function<void(const FontSizes&)> applyFonts,
                                     int dpi, QWidget* parent)
    : QDialog(parent), app_(app), window_(window), applyFonts_(std::move(applyFonts)), dpi_(dpi), model_(app)
{
    setObjectName(QStringLiteral("BH_Einstellungen"));
    setWindowTitle(QStringLiteral("Settings"));
    cxPageControl1 = Named(new QTabWidget, QStringLiteral("cxPageControl1"), QStringLiteral("Settings"));

    // Ergonomics
    auto* ergonomics = new QWidget;
    ergonomics->setObjectName(QStringLiteral("tsErgonomics"));
    cLetters = named(new QCheckBox(QStringLiteral("Larger font for tables")), "cLetters", QStringLiteral("Larger font for tables"));
    cDlgLetters =
        named(new QCheckBox(QStringLiteral("Larger font for dialogs")), "cDlgLetters", QStringLiteral("Larger font for dialogs"));
    rgBookingCapture = named(new QGroupBox(QStringLiteral("Booking entry")), "rgBookingCapture", QStringLiteral("Booking entry"));
    rbStandard = named(new QRadioButton(QStringLiteral("Standard")), "rbStandard", QStringLiteral("Standard"));
    rbAdvanced = named(new QRadioButton(QStringLiteral("Advanced")), "rbAdvanced", QStringLiteral("Advanced"));
    auto* capture = new QVBoxLayout(rgBookingCapture);
    capture->addWidget(rbStandard);
    capture->addWidget(rbAdvanced);
    rgBilanzebenen = named(new QGroupBox(QStringLiteral("Balance sheet / Profit/Loss report with groups")), "rgBilanzebenen",
                           QStringLiteral("Balance sheet / Profit/Loss report with groups"));
    rb3Groups = named(new QRadioButton(QStringLiteral("3 Groups ")), "rb3Groups", QStringLiteral("3 Groups"));
    rb1Group = named(new QRadioButton(QStringLiteral("1 Group")), "rb1Group", QStringLiteral("1 Group"));
    auto* levels = new QVBoxLayout(rgBilanzebenen);
    levels->addWidget(rb3Groups);
    levels->addWidget(rb1Group);
    auto* el = new QVBoxLayout(ergonomics);
    el->addWidget(cLetters);
    el->addWidget(cDlgLetters);
    el->addWidget(rgBookingCapture);
    el->addWidget(rgBilanzebenen);
    el->addStretch(1);

    // Client
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("tsClient"));
    auto* cf = new QFormLayout(client);
    eFirma = Named(new QLineEdit, QStringLiteral("eFirma"));
    eBezeichnung = Named(new QLineEdit, QStringLiteral("eBezeichnung"));
    eStrasse = Named(new QLineEdit, QStringLiteral("eStrasse"));
    ePLZ = Named(new QLineEdit, QStringLiteral("ePLZ"));
    eOrt = Named(new QLineEdit, QStringLiteral("eOrt"));
    AddFormRow(cf, QStringLiteral("Company/Name"), eFirma);
    AddFormRow(cf, QStringLiteral("Description"), eBezeichnung);
    AddFormRow(cf, QStringLiteral("Street/Nr"), eStrasse);
    AddFormRow(cf, QStringLiteral("Post Code"), ePLZ);
    AddFormRow(cf, QStringLiteral("City"), eOrt);

    // Accounting
    auto* accounting = new QWidget;
    accounting->setObjectName(QStringLiteral("tsAccounting"));
    auto* af = new QFormLayout(accounting);
    eBH_Typ = readOnly("eBH_Typ");
    eVon = readOnly("eVon");
    dbdateClosing = Named(new DateEdit, QStringLiteral("dbdateClosing"));
    eBasisWaehrung = readOnly("eBasisWaehrung");
    AddFormRow(af, QStringLiteral("Account frame"), eBH_Typ);
    AddFormRow(af, QStringLiteral("Opening date"), eVon);
    AddFormRow(af, QStringLiteral("Closing date"), dbdateClosing);
    AddFormRow(af, QStringLiteral("Base currency"), eBasisWaehrung);

    // Texts
    auto* texts = new QWidget;
    texts->setObjectName(QStringLiteral("tsTexts"));
    rgTexte = named(new QGroupBox(QStringLiteral("Texts")), "rgTexte", QStringLiteral("Texts"));
    auto* levelsBox = new QHBoxLayout(rgTexte);
    // Index 0 of rbReminder and eMahnkosten is unused, so levels 1 to 3 are the indices
    // themselves.
    for (int level = 1; level <= 3; ++level) {
        const QString caption = QStringLiteral("Reminder %1").arg(level);
        rbReminder[level] = Named(new QRadioButton(caption), QStringLiteral("rbReminder%1").arg(level), caption);
        levelsBox->addWidget(rbReminder[level]);
        // Only the button being switched on loads its level, so a change of level loads the text
        // once, not a second time for the button switching off.
        connect(rbReminder[level], &QRadioButton::toggled, this, [this, level](bool on) {
            if (on)
                rgTextePropertiesEditValueChanged(level);
        });
    }
    reTexte = named(new QPlainTextEdit, "reTexte", QStringLiteral("Reminder text"));
    connect(reTexte, &QPlainTextEdit::textChanged, this, [this] {
        // Also keeps the truncating setPlainText below from re-entering this handler. For example,
        // pasting 1200 characters leaves the first 1000 with the cursor at the end.
        if (showingText_)
            return;
        // The field takes at most its length; what is pasted beyond it is cut.
        const QString t = reTexte->toPlainText();
        if (t.size() > MaxTextLength) {
            showingText_ = true;
            reTexte->setPlainText(t.left(MaxTextLength));
            reTexte->moveCursor(QTextCursor::End);
            showingText_ = false;
        }
    });
    bSaveText = named(new QPushButton(QStringLiteral("Save")), "bSaveText", QStringLiteral("Save text"));
    // Not an auto-default, so it does not become the button that Enter presses.
    bSaveText->setAutoDefault(false);
    auto* tl = new QVBoxLayout(texts);
    tl->addWidget(rgTexte);
    tl->addWidget(reTexte, 1);
    auto* tb = new QHBoxLayout;
    tb->addStretch(1);
    tb->addWidget(bSaveText);
    tl->addLayout(tb);

    // Reminder costs
    auto* costs = new QWidget;
    costs->setObjectName(QStringLiteral("tsReminderCosts"));
    auto* rf = new QFormLayout(costs);
    for (int level = 1; level <= 3; ++level) {
        eMahnkosten[level] = Named(new MoneyEdit, QStringLiteral("eMahnkosten%1").arg(level));
        AddFormRow(rf, QStringLiteral("Reminder costs level %1").arg(level), eMahnkosten[level]);
    }
    eMahnTage2 = Named(new QLineEdit, QStringLiteral("eMahnTage2"));
    // Accepts whole numbers from -99999 to 99999. Text the validator still lets stand, such as
    // empty or "-", is read back by fromControls as 0.
    eMahnTage2->setValidator(new QIntValidator(-99999, 99999, eMahnTage2));
    AddFormRow(rf, QStringLiteral("From 2nd reminder ... Days"), eMahnTage2);

    // These captions are what tab() compares with the tab named in a refused save, so renaming one
    // changes which page that save opens.
    cxPageControl1->addTab(ergonomics, QStringLiteral("Ergonomics"));
    cxPageControl1->addTab(client, QStringLiteral("Client"));
    cxPageControl1->addTab(accounting, QStringLiteral("Accounting"));
    cxPageControl1->addTab(texts, QStringLiteral("Texts"));
    cxPageControl1->addTab(costs, QStringLiteral("Reminder costs"));

    // Neither button is auto-default, so Enter does not save or cancel the dialog.
    bSaveAll = named(new QPushButton(QStringLiteral("OK")), "bSaveAll", QStringLiteral("OK"));
    bAbbrechen = named(new QPushButton(QStringLiteral("Cancel")), "bAbbrechen", QStringLiteral("Cancel"));
    bSaveAll->setAutoDefault(false);
    bAbbrechen->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bSaveAll);
    buttons->addWidget(bAbbrechen);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(cxPageControl1, 1);
    lay->addLayout(buttons);
    resize(560, 440);

    connect(bSaveText, &QPushButton::clicked, this, &TBH_Einstellungen::bSaveTextClick);
    connect(bSaveAll, &QPushButton::clicked, this, &TBH_Einstellungen::bSaveAllClick);
    connect(bAbbrechen, &QPushButton::clicked, this, &TBH_Einstellungen::bAbbrechenClick);
}

// Finds a page by its caption text. An unknown caption gives nullptr, and bSaveAllClick then
// leaves the current tab in place.
QWidget* TBH_Einstellungen::tab(const QString& caption) const
{
    for (int i = 0; i < cxPageControl1->count(); ++i)
        if (cxPageControl1->tabText(i) == caption)
            return cxPageControl1->widget(i);
    return nullptr;
}

void TBH_Einstellungen::FormShow()
{
    ApplySkin(this, app_.AktSkinColor);
    // A database error while loading is reported and not rethrown; the controls are then filled
    // from whatever the model holds.
    try {
        model_.FormShow();
    } catch (const DbError& e) {
        app_.ui->ShowMessage(UserErrorText(e));
    }
    // A reference into the model, read only after model_.FormShow has run.
    const BooksSettings::Row& r = model_.row;
    cLetters->setChecked(model_.cLetters);
    cDlgLetters->setChecked(model_.cDlgLetters);
    (model_.rgBookingCapture == 1 ? rbAdvanced : rbStandard)->setChecked(true);
    (model_.rgBilanzebenen == 1 ? rb1Group : rb3Groups)->setChecked(true);
    eFirma->setText(r.Firma);
    eBezeichnung->setText(r.Bezeichnung);
    eStrasse->setText(r.Strasse);
    ePLZ->setText(r.PLZ);
    eOrt->setText(r.Ort);
    eBH_Typ->setText(model_.BH_Typ);
    eVon->setText(FormatDate(model_.Von));
    // The closing-date picker is limited to the span from the opening date to the remembered end.
    // An absent Bis becomes a null QDate, which shows as empty.
    dbdateClosing->setPeriod(DatePeriod{model_.Von, model_.rememberedBis()});
    dbdateClosing->setDate(r.Bis.value_or(QDate()));
    eBasisWaehrung->setText(model_.BasisWaehrung);
    for (int level = 1; level <= 3; ++level)
        eMahnkosten[level]->setValue(r.Mahnkosten[size_t(level)]);
    eMahnTage2->setText(QString::number(r.MahnTage2));
    // The dialog always opens on reminder level 1. setChecked fires toggled only when the state
    // changes, so the explicit call below loads the text even when level 1 was already checked.
    rbReminder[1]->setChecked(true);
    rgTextePropertiesEditValueChanged(1);
    cxPageControl1->setCurrentIndex(0);
}

void TBH_Einstellungen::rgTextePropertiesEditValueChanged(int level)
{
    // The model switches to the level and supplies its text in reTexte. The editor is then
    // overwritten, so edits not saved with bSaveText are replaced.
    model_.rgTextePropertiesEditValueChanged(level);
    showingText_ = true;
    reTexte->setPlainText(model_.reTexte);
    showingText_ = false;
}

void TBH_Einstellungen::bSaveTextClick()
{
    // Saves only the text of the level currently shown.
    model_.reTexte = reTexte->toPlainText();
    model_.bSaveTextClick();
}

void TBH_Einstellungen::fromControls()
{
    BooksSettings::Row& r = model_.row;
    r.Firma = eFirma->text();
    r.Bezeichnung = eBezeichnung->text();
    r.Strasse = eStrasse->text();
    r.PLZ = ePLZ->text();
    r.Ort = eOrt->text();
    // An empty closing date is stored as no date, not as an invalid QDate.
    r.Bis = dbdateClosing->isEmpty() ? std::nullopt : std::optional<QDate>(dbdateClosing->date());
    for (int level = 1; level <= 3; ++level)
        r.Mahnkosten[size_t(level)] = eMahnkosten[level]->value();
    bool ok = false;
    // Surrounding spaces are trimmed, and text that does not parse as an int gives 0.
    const int days = eMahnTage2->text().trimmed().toInt(&ok);
    r.MahnTage2 = ok ? days : 0;
    model_.cLetters = cLetters->isChecked();
    model_.cDlgLetters = cDlgLetters->isChecked();
    model_.rgBookingCapture = rbAdvanced->isChecked() ? 1 : 0;
    model_.rgBilanzebenen = rb1Group->isChecked() ? 1 : 0;
}

void TBH_Einstellungen::bSaveAllClick()
{
    // When RefuseUnreadAmounts returns true, the save stops before fromControls, so the model is
    // left unchanged.
    if (RefuseUnreadAmounts(this, *app_.ui))
        return;
    fromControls();
    const BooksSettings::SaveResult r = model_.bSaveAllClick(window_, dpi_);
    // On refusal the dialog stays open: it shows the tab the model reports and, if restoreBis is
    // set, puts the remembered closing date back into the picker.
    if (!r.saved) {
        if (QWidget* t = tab(r.tab))
            cxPageControl1->setCurrentWidget(t);
        if (r.restoreBis)
            dbdateClosing->setDate(model_.rememberedBis());
        return;
    }
    // applyFonts_ may be empty; then the sizes worked out with dpi_ are not applied here.
    if (applyFonts_)
        applyFonts_(r.fonts);
    accept();
}

void TBH_Einstellungen::bAbbrechenClick() { reject(); }
