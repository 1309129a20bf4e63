/*
 * Drives the customer and supplier list windows and their entry dialogs the way a user would,
 * through widgets, keystrokes and answered modal dialogs, then checks the books' database, the
 * chart cache and the grids. Each fixture test gets fresh books in SetUp and opens windows through
 * open(), which records them so TearDown can delete whatever is still alive. A dialog's steps must
 * be registered with onDialog before the button that opens it is clicked, because they run while
 * that dialog is open. Messages, confirmation answers and opened documents pass through env.ui and
 * are checked once the click returns. The last test instead opens small books from the main form's
 * ribbon.
 */
#include "app/MainForm.h"
#include "books/ChartCache.h"
#include "platform/AppContext.h"
#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "partners/Partners.h"
#include "partners/ui/DebitorenVerwaltung.h"
#include "partners/ui/KreditorenVerwaltung.h"
#include "platform/IconStore.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skin.h"
#include "support/Controls.h"
#include "support/SmallBooks.h"
#include "support/TestBooks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>

namespace {
// Every helper queries through the application's own connection, so it sees exactly the rows the
// windows wrote.
Connection& db() { return App().UniDBConnection1; }

// Runs a scalar query with named parameters; an SQL NULL or no row becomes an empty QString, any
// other value its variant string form.
QString text(const QString& sql, std::initializer_list<std::pair<QString, SqlValue>> params = {})
{
    const SqlValue v = db().scalar(sql, params);
    return v.isNull() ? QString() : v.toVariant().toString();
}
// An empty or non-numeric result parses to 0, so a query that finds nothing counts as zero.
int count(const QString& sql) { return text(sql).toInt(); }

// Replaces a line edit's content key by key, so validators and per-keystroke handlers run as they
// would for a user; if no edit of that name is found, nothing is typed.
void type(QObject* dlg, const char* name, const QString& value)
{
    auto* e = child<QLineEdit>(dlg, name);
    if (!e)
        return;
    e->setFocus();
    e->selectAll();
    // Delete removes the whole selection, so an empty value leaves the field empty, which the "no
    // e-mail" case relies on.
    QTest::keyClick(e, Qt::Key_Delete);
    // The test library types ASCII keys only; other characters arrive as a key event with their text.
    for (const QChar ch : value) {
        if (ch.unicode() < 128) {
            QTest::keyClick(e, ch.toLatin1());
        } else {
            // Key code 0 with a text makes the edit insert that text, e.g. the "ü" of "Zürich".
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &press);
        }
    }
}

// findText matches exactly, trailing blank included; an item not in the list gives -1, which
// clears the selection.
void chooseCountry(QObject* dlg, const QString& item)
{
    auto* c = child<QComboBox>(dlg, "cbLand");
    c->setCurrentIndex(c->findText(item));
}

// A missing button is skipped silently, so every test checks the effect of a click afterwards.
void click(QObject* parent, const char* name)
{
    if (auto* b = child<QPushButton>(parent, name))
        b->click();
}

// UTF-8 texts for the identity fields; an empty string leaves its field cleared.
struct Person {
    const char* firma;
    const char* name;
    const char* vorname;
    const char* strasse;
    const char* plz;
    const char* ort;
    const char* email;
};

// Types the fields in a fixed order and always ends by choosing Switzerland, whose item text
// carries a trailing blank.
void fillPerson(QObject* dlg, const Person& p)
{
    type(dlg, "eFirma", QString::fromUtf8(p.firma));
    type(dlg, "eName", QString::fromUtf8(p.name));
    type(dlg, "eVorname", QString::fromUtf8(p.vorname));
    type(dlg, "eStrasse", QString::fromUtf8(p.strasse));
    type(dlg, "ePLZ", QString::fromUtf8(p.plz));
    type(dlg, "eOrt", QString::fromUtf8(p.ort));
    type(dlg, "eEMail", QString::fromUtf8(p.email));
    chooseCountry(dlg, QStringLiteral("CH Switzerland "));
}

class PartnerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fresh books for every test, so the proposed numbers start from what each test inserts
        // itself.
        env.createBooks(QStringLiteral("Partners"));
        // Set before any window opens; the first test expects the window palette to be
        // kBlueSkinColour.
        App().AktSkinColor = QStringLiteral("Blue");
    }
    void TearDown() override
    {
        // A window already deleted (closed with Escape or close) has a null QPointer, and deleting
        // nullptr does nothing.
        for (auto& w : windows)
            delete w.data();
    }

    template <class W>
    W* open()
    {
        // The window is built on the application object and shown through FormShow before the test
        // touches it.
        auto* w = new W(App());
        windows.push_back(w);
        w->FormShow();
        return w;
    }
    // Answers the next entry dialog of that name with the steps.
    void onDialog(const char* name, std::function<void(QDialog*)> steps)
    {
        // The answer is keyed by the dialog's name and used for its next modal showing only, so
        // each click that opens a dialog needs its own onDialog.
        env.ui.answerModal(QString::fromLatin1(name), [steps](QObject* o) {
            auto* d = qobject_cast<QDialog*>(o);
            EXPECT_NE(d, nullptr);
            if (d)
                steps(d);
            // Returns the dialog's result after the steps, e.g. Accepted when bSave accepted it,
            // and 0 when the object was no dialog.
            return d ? d->result() : 0;
        });
    }

    TestEnv env;
    // Guarded pointers, so a window that deletes itself leaves a null entry instead of a dangling
    // one.
    std::vector<QPointer<QWidget>> windows;
};
}  // namespace

TEST_F(PartnerWindows, NewCustomersAreTypedInOneAfterTheOtherWithTheirPersonalAccounts)
{
    auto* w = open<TDebitorenVerwaltung>();
    EXPECT_EQ(w->windowTitle(), "Customers");
    EXPECT_EQ(w->palette().color(QPalette::Window), kBlueSkinColour);
    // Each button's caption must also be its accessible name, so a screen reader announces the
    // same text.
    for (auto [name, caption] : {std::pair{"bNew", "New Customer"}, {"bEdit", "Edit Customer"}, {"bDelete", "Delete Customer"},
                                 {"bCardView", "Card View"}, {"bFlexReport", "Flex-Report"},
                                 {"bNewLieferadresse", "New Shipping address"}, {"bEditLieferadresse", "Edit Shipping address"}}) {
        auto* b = child<QPushButton>(w, name);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(b->accessibleName(), caption);
    }
    // Two payment terms exist before the dialog opens, so its term combo lists exactly these two.
    db().execScript(QStringLiteral("INSERT INTO ZAHLUNGSZIELE (Bezeichnung, N_Tage, S_Tage, S_Prozent) VALUES"
                                   " ('10 days 2 %', 45, 10, 2.5), ('30 days net', 30, 0, 0);"));

    onDialog("TDebiErfassung", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Customer entry");
        auto* nr = child<QLineEdit>(d, "eDebitor_Nr");
        // In empty books the proposed first number is 100000, and for a new customer it stays
        // editable.
        EXPECT_EQ(nr->text(), "100000");
        EXPECT_FALSE(nr->isReadOnly());
        EXPECT_EQ(nr->toolTip(), "Best begin with 100'000");
        // Without a chosen term the defaults are 30 days to dunning and no discount.
        EXPECT_EQ(child<QLineEdit>(d, "eMahnenNach")->text(), "30");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoTage")->text(), "0");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoSatz")->text(), "0");
        // The country list holds 243 entries.
        EXPECT_EQ(child<QComboBox>(d, "cbLand")->count(), 243);
        auto* terms = child<QComboBox>(d, "cbZahlungsziele");
        EXPECT_EQ(terms->count(), 2);
        // The collective accounts of category 122, number and name.
        auto* collective = child<QComboBox>(d, "cbSammelKonto");
        EXPECT_GT(collective->count(), 0);
        // The first collective account's text is its number, a blank, then its name; the number is
        // the books' debtor account.
        EXPECT_TRUE(collective->itemText(0).startsWith(QString::number(App().AktBuchhaltung.DebitorKonto_Nr) + ' '))
            << collective->itemText(0).toStdString();

        // Choosing a term copies its days and discount.
        terms->setCurrentIndex(0);
        // setCurrentIndex alone does not emit textActivated, which only user interaction does, so
        // the signal is emitted by hand.
        emit terms->textActivated(terms->itemText(0));
        // The term "10 days 2 %" was stored as 45 days, 10 discount days and 2.5 percent, and all
        // three are copied into the fields.
        EXPECT_EQ(child<QLineEdit>(d, "eMahnenNach")->text(), "45");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoTage")->text(), "10");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoSatz")->text(), "2.5");

        fillPerson(d, {"Muster AG", "Meier", "Hans", "Bahnhofstrasse 1", "8000", "Zürich", "hans@muster.ch"});
        type(d, "eTel", "044 123 45 67");
        // Saving a new customer keeps the dialog open for the next one.
        click(d, "bSave");
        // The dialog stays open with the next number; the discount carries over.
        EXPECT_EQ(nr->text(), "100001");
        EXPECT_EQ(child<QLineEdit>(d, "eName")->text(), "");
        EXPECT_EQ(child<QLineEdit>(d, "eFirma")->text(), "");
        // The dunning days return to 30 while discount days and percentage stay at 10 and 2.5.
        EXPECT_EQ(child<QLineEdit>(d, "eMahnenNach")->text(), "30");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoTage")->text(), "10");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoSatz")->text(), "2.5");

        // No company this time, so the account name below has no leading blank.
        fillPerson(d, {"", "Keller", "Anna", "Seeweg 3", "3000", "Bern", "anna@keller.ch"});
        // Enter saves as well, wherever the focus is.
        QTest::keyClick(child<QComboBox>(d, "cbLand")->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(nr->text(), "100002");
        fillPerson(d, {"", "Weber", "Urs", "Dorf 9", "7000", "Chur", "urs@weber.ch"});
        // The keypad Enter key saves too.
        QTest::keyClick(child<QLineEdit>(d, "eOrt"), Qt::Key_Enter);
        EXPECT_EQ(nr->text(), "100003");
        // Cancel closes the dialog after three saves; those rows stay written.
        click(d, "bCancel");
    });
    // Opens the entry dialog; the steps above run before this call returns.
    click(w, "bNew");
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join('|').toStdString();

    // Three saves, three customers.
    EXPECT_EQ(count("SELECT count(*) FROM DEBITOREN"), 3);
    // VName is first name, a blank, then last name.
    EXPECT_EQ(text("SELECT VName FROM DEBITOREN WHERE Debitor_Nr = 100000"), "Hans Meier");
    // The personal account in column 6 is named company, name and first name joined by blanks:
    // "Muster AG Meier Hans".
    EXPECT_EQ(text("SELECT Name FROM KONTO WHERE Konto_Nr = 100000 AND Spalten_Nr = 6"), "Muster AG Meier Hans");
    EXPECT_EQ(text("SELECT Name FROM KONTO WHERE Konto_Nr = 100001 AND Spalten_Nr = 6"), "Keller Anna");
    EXPECT_EQ(text("SELECT Land FROM DEBITOREN WHERE Debitor_Nr = 100000"), "CH Switzerland ");
    // With no currency chosen, both currencies default to CHF.
    EXPECT_EQ(text("SELECT Waehrung || '/' || FremdWaehrung FROM DEBITOREN WHERE Debitor_Nr = 100001"), "CHF/CHF");
    EXPECT_EQ(text("SELECT MahnenNach || '/' || SKONTOTAGE || '/' || SKONTOSATZ FROM DEBITOREN WHERE Debitor_Nr = 100000"), "45/10/2.5");
    // The second customer got 30 days and the carried-over 10 discount days.
    EXPECT_EQ(text("SELECT MahnenNach || '/' || SKONTOTAGE FROM DEBITOREN WHERE Debitor_Nr = 100001"), "30/10");
    EXPECT_EQ(text("SELECT SammelKonto_Nr FROM DEBITOREN WHERE Debitor_Nr = 100000").toInt(), App().AktBuchhaltung.DebitorKonto_Nr);
    EXPECT_EQ(text("SELECT Tel FROM DEBITOREN WHERE Debitor_Nr = 100000"), "044 123 45 67");
    // Both status columns hold the "nothing" icon, compared as bytes and known to be non-empty.
    Query icons(db(), QStringLiteral("SELECT StatusVerbuchen, StatusMahnen FROM DEBITOREN WHERE Debitor_Nr = 100001"));
    ASSERT_TRUE(icons.next());
    EXPECT_EQ(icons.blob(QStringLiteral("StatusVerbuchen")), StatusIconBytes(App().StartDir, StatusIcon::Nothing));
    EXPECT_EQ(icons.blob(QStringLiteral("StatusMahnen")), StatusIconBytes(App().StartDir, StatusIcon::Nothing));
    EXPECT_FALSE(icons.blob(QStringLiteral("StatusMahnen")).isEmpty());
    // The chart cache knows both, by the name of their accounts, and the grid shows them.
    ASSERT_TRUE(App().cache()->FindDebitorKonto(100001));
    // The cache entry carries the same name as the KONTO row.
    EXPECT_EQ(App().cache()->FindDebitorKonto(100001)->Konto_Name, text("SELECT Name FROM KONTO WHERE Konto_Nr = 100001"));
    EXPECT_EQ(App().cache()->FindDebitorKonto(100001)->Konto_Name, "Keller Anna");
    // The grid shows the three new rows with the last saved customer focused.
    EXPECT_EQ(w->cxGrid1->rowCount(), 3);
    EXPECT_EQ(w->focusedNumber(), 100002);
}

TEST_F(PartnerWindows, BadInputIsRefusedWithItsMessageAndNothingIsWritten)
{
    // Debtors 100000 and 100007 and a column-6 account 100009 exist, so every refused save must
    // leave two debtors and one such account; the proposed number, 100008, is one above the
    // highest debtor.
    db().execScript(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name) VALUES (100000, 'Old'), (100007, 'Older');"
                                   "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (100009, 'Left over', 6);"));
    // message nullptr means a required field left blank, which only marks the field and shows no
    // message.
    struct Case {
        const char* what;
        const char* nr;
        const char* field;  // a field to set after the person, or nullptr
        const char* value;
        const char* message;  // nullptr: no message, only the colour
    } const cases[] = {
        {"below the range", "99999", nullptr, "", "Minimum value is 100000"},
        {"above the range", "200000", nullptr, "", "Maximum value is 199999"},
        {"number not a number", "10a000", nullptr, "", "Debtor Nr must be a whole number!"},
        {"street of blanks", "100008", "eStrasse", "   ", nullptr},
        {"no e-mail", "100008", "eEMail", "", nullptr},
        {"discount days not a number", "100008", "eSkontoTage", "ten", "Discount days must be a whole number!"},
        {"percentage not a number", "100008", "eSkontoSatz", "2%", "Discount percentage must be a number!"},
        {"percentage beyond any amount", "100008", "eSkontoSatz", "10000000000000000000000000000000000", "Discount percentage must be between 0 and 100!"},
        {"percentage in exponent notation", "100008", "eSkontoSatz", "1e34", "Discount percentage must be a number!"},
        {"percentage above the whole", "100008", "eSkontoSatz", "100.5", "Discount percentage must be between 0 and 100!"},
        {"percentage below nothing", "100008", "eSkontoSatz", "-2", "Discount percentage must be between 0 and 100!"},
        {"number of a customer", "100007", nullptr, "", "This debtor no already exists, please enter an other!"},
        {"number of an account", "100009", nullptr, "", "This number is already used by another account, please choose another one!"},
    };
    auto* w = open<TDebitorenVerwaltung>();
    for (const Case& c : cases) {
        env.ui.messages.clear();
        onDialog("TDebiErfassung", [&](QDialog* d) {
            // Every case starts from the same proposal, proving no earlier case used up 100008.
            EXPECT_EQ(child<QLineEdit>(d, "eDebitor_Nr")->text(), "100008") << c.what;
            fillPerson(d, {"", "Neu", "Nina", "Weg 1", "4000", "Basel", "nina@neu.ch"});
            // The number is typed after the person so each case changes one thing only.
            type(d, "eDebitor_Nr", QString::fromLatin1(c.nr));
            if (c.field)
                type(d, c.field, QString::fromLatin1(c.value));
            click(d, "bSave");
            // A refused value gives exactly one message; "1e34" is refused as no number while the
            // long digit string parses but lies beyond 100.
            if (c.message) {
                EXPECT_EQ(env.ui.messages, QStringList{QString::fromLatin1(c.message)}) << c.what;
            } else {
                EXPECT_TRUE(env.ui.messages.isEmpty()) << c.what;
                // A blank or blanks-only required field is marked, and a filled one such as eName
                // is not.
                EXPECT_TRUE(IsMarkedRequired(child<QWidget>(d, c.field))) << c.what;
                EXPECT_FALSE(IsMarkedRequired(child<QWidget>(d, "eName"))) << c.what;
            }
            // The dialog keeps what was typed.
            EXPECT_EQ(child<QLineEdit>(d, "eName")->text(), "Neu") << c.what;
            click(d, "bCancel");
        });
        click(w, "bNew");
        // Neither table grew, whatever the case.
        EXPECT_EQ(count("SELECT count(*) FROM DEBITOREN"), 2) << c.what;
        EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 6"), 1) << c.what;
    }

    // The payment term is checked as it is typed: below 1, or no number, puts "30" back.
    env.ui.messages.clear();
    // The days field is checked on each keystroke: "0" is below 1, and "4x" turns bad at its
    // second key; each puts back "30" with one message, while clearing the field shows none.
    onDialog("TDebiErfassung", [&](QDialog* d) {
        auto* term = child<QLineEdit>(d, "eMahnenNach");
        type(d, "eMahnenNach", "0");
        EXPECT_EQ(term->text(), "30");
        type(d, "eMahnenNach", "4x");
        EXPECT_EQ(term->text(), "30");
        // "6" then "60" are both valid, so the typed value stays.
        type(d, "eMahnenNach", "60");
        EXPECT_EQ(term->text(), "60");
        click(d, "bCancel");
    });
    click(w, "bNew");
    // One message per bad entry, in order.
    EXPECT_EQ(env.ui.messages, (QStringList{"You must enter a value greater than 0!", "Payment term must be a whole number!"}));
}

TEST_F(PartnerWindows, SuppliersHaveTheirOwnRangeAndTexts)
{
    // Supplier 200004 exists, so the proposal is 200005, in the supplier range 200000 to 299999.
    db().execScript(QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, Name) VALUES (200004, 'Old');"));
    auto* w = open<TKreditorenVerwaltung>();
    EXPECT_EQ(w->windowTitle(), "Suppliers");
    EXPECT_EQ(child<QPushButton>(w, "bNew")->text(), "New supplier");
    // The supplier list has no shipping address buttons.
    EXPECT_EQ(w->findChild<QPushButton*>("bNewLieferadresse"), nullptr);
    onDialog("TKrediErfassung", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Supplier entry");
        EXPECT_EQ(child<QLineEdit>(d, "eKreditor_Nr")->text(), "200005");
        fillPerson(d, {"Lieferant GmbH", "Huber", "Max", "Industrie 5", "6000", "Luzern", "max@lieferant.ch"});
        // Each refused save leaves the dialog with its fields, so the next number can be tried at
        // once.
        type(d, "eKreditor_Nr", "199999");
        click(d, "bSave");
        type(d, "eKreditor_Nr", "300000");
        click(d, "bSave");
        type(d, "eKreditor_Nr", "200004");
        click(d, "bSave");
        // A negative days value gives the supplier's own wording, "Please enter…", not the
        // customer's "You must enter…".
        type(d, "eMahnenNach", "-1");
        type(d, "eKreditor_Nr", "200005");
        type(d, "eMahnenNach", "20");
        // This save succeeds with 200005 and 20 days.
        click(d, "bSave");
        click(d, "bCancel");
    });
    click(w, "bNew");
    EXPECT_EQ(env.ui.messages, (QStringList{"Minimum value is 200000", "Maximum value is 299999",
                                            "This vendor number already exists, please choose another one!",
                                            "Please enter a value greater than 0!"}));
    // The account is named like a customer's: company, name and first name.
    EXPECT_EQ(text("SELECT Name FROM KONTO WHERE Konto_Nr = 200005"), "Lieferant GmbH Huber Max");
    EXPECT_EQ(text("SELECT SammelKonto_Nr FROM KREDITOREN WHERE Kreditor_Nr = 200005").toInt(), App().AktBuchhaltung.KreditorKonto_Nr);
    EXPECT_EQ(text("SELECT MahnenNach FROM KREDITOREN WHERE Kreditor_Nr = 200005"), "20");
    ASSERT_TRUE(App().cache()->FindKreditorKonto(200005));
}

TEST_F(PartnerWindows, EditingKeepsNumberCurrencyAndStatusAndRenamesTheAccount)
{
    // A seeded supplier with EUR, a discount and a due dunning status, plus its column-6 account.
    const QByteArray due = StatusIconBytes(App().StartDir, StatusIcon::Due);
    db().exec(QStringLiteral("INSERT INTO KREDITOREN (Kreditor_Nr, FIRMA, Name, Vorname, Strasse, PLZ, Ort, Land, EMail, Waehrung,"
                             " FremdWaehrung, MahnenNach, SKONTOTAGE, SKONTOSATZ, StatusMahnen) VALUES (200001, 'Alt AG', 'Graf',"
                             " 'Eva', 'Ring 2', '9000', 'St. Gallen', 'DE Germany ', 'eva@alt.de', 'EUR', 'EUR', 45, 14, 3, :M)"),
              {{QStringLiteral("M"), due}});
    db().exec(QStringLiteral("INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (200001, 'Alt AG Graf Eva', 6)"));
    auto* w = open<TKreditorenVerwaltung>();
    bool accepted = false;
    onDialog("TKrediErfassung", [&](QDialog* d) {
        auto* nr = child<QLineEdit>(d, "eKreditor_Nr");
        // When editing, the number is shown but cannot be changed.
        EXPECT_EQ(nr->text(), "200001");
        EXPECT_TRUE(nr->isReadOnly());
        // It looks read-only and says so to a screen reader.
        EXPECT_NE(nr->palette().color(QPalette::Base), child<QLineEdit>(d, "eFirma")->palette().color(QPalette::Base));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(nr)->state().readOnly);
        EXPECT_EQ(child<QLineEdit>(d, "eFirma")->text(), "Alt AG");
        EXPECT_EQ(child<QComboBox>(d, "cbLand")->currentText(), "DE Germany ");
        EXPECT_EQ(child<QLineEdit>(d, "eMahnenNach")->text(), "45");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoTage")->text(), "14");
        EXPECT_EQ(child<QLineEdit>(d, "eSkontoSatz")->text(), "3");
        type(d, "eFirma", "Neu AG");
        // Unlike a new entry, saving an edit accepts and closes the dialog.
        click(d, "bSave");
        accepted = d->result() == QDialog::Accepted;
    });
    click(w, "bEdit");
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(env.ui.messages.isEmpty()) << env.ui.messages.join('|').toStdString();
    EXPECT_EQ(text("SELECT FIRMA FROM KREDITOREN"), "Neu AG");
    // The percentage reads back as "3.0", so it is stored as a real; days and percentage are kept
    // as they were.
    EXPECT_EQ(text("SELECT MahnenNach || '/' || SKONTOTAGE || '/' || SKONTOSATZ FROM KREDITOREN"), "45/14/3.0");
    EXPECT_EQ(text("SELECT Waehrung || '/' || FremdWaehrung FROM KREDITOREN"), "EUR/EUR");
    // The account follows the new company name.
    EXPECT_EQ(text("SELECT Name FROM KONTO WHERE Konto_Nr = 200001"), "Neu AG Graf Eva");
    Query q(db(), QStringLiteral("SELECT StatusMahnen FROM KREDITOREN"));
    ASSERT_TRUE(q.next());
    // The dunning status icon is left unchanged by the save.
    EXPECT_EQ(q.blob(QStringLiteral("StatusMahnen")), due);
    // The grid shows the changed row without a reload by the test.
    EXPECT_EQ(w->cxGrid1->value(0, QStringLiteral("FIRMA")).toString(), "Neu AG");

    // Nothing focused: the side's message.
    w->cxGrid1->setCurrentRow(-1);
    click(w, "bEdit");
    EXPECT_EQ(env.ui.lastMessage(), "Please select a supplier!");
}

TEST_F(PartnerWindows, DeleteIsRefusedWhileThePartnerHasArticlesBookingsOrOpenItems)
{
    // Each of the first three suppliers has one dependent row, an article, a booking line or an
    // open item; 200004 has none.
    db().execScript(QStringLiteral(
        "INSERT INTO KREDITOREN (Kreditor_Nr, Name) VALUES (200001, 'Articles'), (200002, 'Booked'), (200003, 'Open'), (200004, 'Free');"
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (200001, 'Articles', 6), (200002, 'Booked', 6), (200003, 'Open', 6),"
        " (200004, 'Free', 6);"
        "INSERT INTO Artikel (ID, LieferantenID) VALUES (1, 200001);"
        "INSERT INTO KONTOPOSITION (Konto_Nr) VALUES (200002);"
        "INSERT INTO KREDITOREN_OP (Kreditor_Nr, Beleg, OffenerBetrag) VALUES (200003, 'R-1', 100000);"));
    auto* w = open<TKreditorenVerwaltung>();
    // Rows follow the supplier numbers, so rows 0 to 3 are 200001 to 200004.
    struct Case {
        int row;
        bool yes;
        const char* message;
    } const cases[] = {
        {0, false, nullptr},
        {0, true, "Cannot be deleted because of supplier articles"},
        {1, true, "Cannot be deleted because of supplier transactions"},
        {2, true, "Cannot be deleted because of open items"},
    };
    for (const Case& c : cases) {
        env.ui.messages.clear();
        w->cxGrid1->setCurrentRow(c.row);
        // Answer for the next confirmation; the first case says no, the others yes.
        env.ui.confirmAnswers.push_back(c.yes);
        click(w, "bDelete");
        // Confirmation is always asked first, before any dependency check.
        QStringList expected{"Do you really want to delete the record?"};
        if (c.message)
            expected << QString::fromLatin1(c.message);
        EXPECT_EQ(env.ui.messages, expected) << c.row;
        // Declining or a refusal deletes neither the supplier nor its account.
        EXPECT_EQ(count("SELECT count(*) FROM KREDITOREN"), 4);
        EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 6"), 4);
    }
    w->cxGrid1->setCurrentRow(3);
    env.ui.confirmAnswers.push_back(true);
    click(w, "bDelete");
    // The free supplier goes with its account, its grid row and its cache entry.
    EXPECT_EQ(count("SELECT count(*) FROM KREDITOREN WHERE Kreditor_Nr = 200004"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE Konto_Nr = 200004"), 0);
    EXPECT_EQ(w->cxGrid1->rowCount(), 3);
    EXPECT_FALSE(App().cache()->FindKreditorKonto(200004));

    // No row focused (here: the filter leaves none).
    env.ui.messages.clear();
    // A find text matching nothing leaves no row focused.
    w->FindPanel->setText(QStringLiteral("no such partner"));
    env.ui.confirmAnswers.push_back(true);
    click(w, "bDelete");
    // Even then the question comes first, followed by the selection message.
    EXPECT_EQ(env.ui.messages, (QStringList{"Do you really want to delete the record?", "Please select a record"}));
}

TEST_F(PartnerWindows, AFailureInsideSaveOrDeleteRollsBackBothRows)
{
    // Aborts inserting account 100000, after the customer row is written, so only a rollback keeps
    // DEBITOREN empty.
    db().execScript(QStringLiteral(
        "CREATE TRIGGER fail_konto_insert BEFORE INSERT ON KONTO WHEN NEW.Konto_Nr = 100000 BEGIN SELECT RAISE(ABORT, 'injected'); END;"));
    auto* w = open<TDebitorenVerwaltung>();
    onDialog("TDebiErfassung", [&](QDialog* d) {
        fillPerson(d, {"", "Meier", "Hans", "Weg 1", "8000", "Zürich", "hans@meier.ch"});
        click(d, "bSave");
        // Nothing was saved: the number stays for another try.
        EXPECT_EQ(child<QLineEdit>(d, "eDebitor_Nr")->text(), "100000");
        EXPECT_EQ(child<QLineEdit>(d, "eName")->text(), "Meier");
        click(d, "bCancel");
    });
    click(w, "bNew");
    // WithoutReasons strips the database reason so only the fixed message is compared.
    EXPECT_EQ(WithoutReasons(env.ui.messages), QStringList{"DB Error!"});
    EXPECT_EQ(count("SELECT count(*) FROM DEBITOREN"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE Spalten_Nr = 6"), 0);

    // Now every account delete aborts, so deleting customer 100001 must keep both its rows.
    db().execScript(QStringLiteral(
        "INSERT INTO DEBITOREN (Debitor_Nr, Name) VALUES (100001, 'Kept');"
        "INSERT INTO KONTO (Konto_Nr, Name, Spalten_Nr) VALUES (100001, 'Kept', 6);"
        "CREATE TRIGGER fail_konto_delete BEFORE DELETE ON KONTO BEGIN SELECT RAISE(ABORT, 'injected'); END;"));
    // These rows were inserted behind the window's back, so it is reloaded with 100001 focused.
    w->reload(100001);
    env.ui.messages.clear();
    env.ui.confirmAnswers.push_back(true);
    click(w, "bDelete");
    EXPECT_EQ(WithoutReasons(env.ui.messages), (QStringList{"Do you really want to delete the record?", "DB Error!"}));
    EXPECT_EQ(count("SELECT count(*) FROM DEBITOREN WHERE Debitor_Nr = 100001"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE Konto_Nr = 100001"), 1);
}

TEST_F(PartnerWindows, ViewsFindPanelFilterBoxMailAndClose)
{
    // Three customers: a plain address, one with a question mark in it, and one without e-mail.
    db().execScript(QStringLiteral(
        "INSERT INTO DEBITOREN (Debitor_Nr, FIRMA, Name, Ort, EMail, Waehrung) VALUES"
        " (100000, 'Alpha AG', 'Aebi', 'Bern', 'info@alpha.ch', 'CHF'),"
        " (100001, 'Beta GmbH', 'Brun', 'Basel', 'x@beta.ch?attach=/etc/passwd', 'CHF'),"
        " (100002, 'Gamma SA', 'Graf', 'Genf', '', 'EUR');"));
    auto* w = open<TDebitorenVerwaltung>();
    auto* views = child<QStackedWidget>(w, "Views");
    auto* toggle = child<QPushButton>(w, "bCardView");
    // Opened in the table view.
    EXPECT_TRUE(w->isGridView);
    EXPECT_EQ(views->currentWidget(), w->cxGrid1);
    EXPECT_EQ(toggle->text(), "Card View");
    EXPECT_TRUE(w->cxGrid1->filterRowVisible());
    // Headers are upper-case captions, so column Debitor_Nr shows "DEBTOR NR".
    EXPECT_EQ(w->cxGrid1->proxy()->headerData(0, Qt::Horizontal).toString(), "DEBTOR NR");
    EXPECT_FALSE(w->cxGrid1->isColumnVisible(QStringLiteral("VName")));
    EXPECT_FALSE(w->cxGrid1->isColumnVisible(QStringLiteral("UST_ID_NR")));
    EXPECT_TRUE(w->cxGrid1->isColumnVisible(QStringLiteral("Waehrung")));

    // Card view: the same rows and the same focused partner.
    w->cxGrid1->setCurrentRow(1);
    toggle->click();
    EXPECT_FALSE(w->isGridView);
    EXPECT_EQ(toggle->text(), "Grid View");
    EXPECT_EQ(views->currentWidget(), w->cxGrid1DBCardView1);
    EXPECT_EQ(w->cxGrid1DBCardView1->model()->rowCount(), 3);
    EXPECT_EQ(w->focusedNumber(), 100001);
    // Moving in the card view moves the focus the list window reports.
    w->cxGrid1DBCardView1->setCurrentIndex(w->cxGrid1DBCardView1->model()->index(2, 0));
    EXPECT_EQ(w->focusedNumber(), 100002);
    toggle->click();
    EXPECT_TRUE(w->isGridView);
    EXPECT_EQ(toggle->text(), "Card View");

    // The find panel searches every column; the filter box says what filters.
    auto* filterBox = child<QLabel>(w, "FilterBox");
    EXPECT_TRUE(filterBox->isHidden());
    // "basel" matches only the town Basel, case aside, so one row remains.
    QTest::keyClicks(w->FindPanel, QStringLiteral("basel"));
    EXPECT_EQ(w->cxGrid1->rowCount(), 1);
    EXPECT_EQ(w->cxGrid1->value(0, QStringLiteral("Debitor_Nr")).toInt(), 100001);
    EXPECT_FALSE(filterBox->isHidden());
    EXPECT_TRUE(filterBox->text().contains("basel"));
    w->FindPanel->clear();
    // A column filter is described by the column's caption, here CURRENCY for Waehrung.
    w->cxGrid1->setFilterText(QStringLiteral("Waehrung"), QStringLiteral("EUR"));
    EXPECT_EQ(w->cxGrid1->rowCount(), 1);
    EXPECT_EQ(filterBox->text(), "CURRENCY contains \"EUR\"");
    click(w, "bFilterClear");
    // The description follows each key typed into a filter field, also when the rows stay the same.
    auto* town = w->cxGrid1->findChild<QLineEdit*>(QStringLiteral("filter_Ort"));
    ASSERT_TRUE(town);
    for (const char* typed : {"B", "Ba", "Bas"}) {
        // Types only the last character of each prefix, so the field holds "B", "Ba", then "Bas"
        // in turn.
        QTest::keyClick(town, QChar::fromLatin1(typed[strlen(typed) - 1]).toLatin1());
        EXPECT_EQ(filterBox->text(), QStringLiteral("TOWN contains \"%1\"").arg(QString::fromLatin1(typed)));
    }
    click(w, "bFilterClear");
    // Clearing restores all rows and hides the box.
    EXPECT_EQ(w->cxGrid1->rowCount(), 3);
    EXPECT_TRUE(filterBox->isHidden());

    // The mail column opens the mail program; nothing in the address adds to the link.
    w->openMail(0);
    w->openMail(1);
    w->openMail(2);
    // The question mark is percent-encoded, so it stays part of the address instead of starting a
    // query part.
    EXPECT_EQ(env.ui.documents, (QStringList{"mailto:info@alpha.ch", "mailto:x@beta.ch%3Fattach=/etc/passwd"}));

    // Flex-Report previews the grid under the window's title.
    env.ui.answerModal(QStringLiteral("PrintPreview"), [](QObject*) { return 0; });
    click(w, "bFlexReport");
    EXPECT_EQ(env.ui.modalNames.back(), "PrintPreview");

    // Closing (here with Escape) rebuilds the cache list and runs the close hook once.
    int closes = 0;
    w->AfterClose = [&] { ++closes; };
    // These customers were inserted by SQL, so the cache does not know them until the close
    // rebuilds it.
    EXPECT_FALSE(App().cache()->FindDebitorKonto(100002));
    QPointer<PartnerListWindow> alive(w);
    w->show();
    QTest::keyClick(w, Qt::Key_Escape);
    // Processes the pending deferred delete so the window is gone before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(App().cache()->FindDebitorKonto(100002));
    EXPECT_TRUE(alive.isNull());
}


TEST(PartnerWindowsFromTheRibbon, AdministrationOpensOneFreshListWindowPerCommand)
{
    // Not the fixture: a bare environment whose books come from the file answer below.
    TestEnv env;
    TForm1 form(App());
    // The exit hook is replaced by one that does nothing.
    form.setExitHook([] {});
    const QString path = MakeSmallBooks(env);
    // The connection is closed so the ribbon's Open command opens the small books from the
    // answered file path.
    App().UniDBConnection1.close();
    env.ui.fileAnswers.push_back(path);
    form.dxRibbon1->action(QStringLiteral("ribbonOpen"))->trigger();
    ASSERT_TRUE(App().BooksOpened);

    // Collects the visible top-level partner list windows.
    auto listWindows = [] {
        QList<PartnerListWindow*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PartnerListWindow*>(w); p && p->isVisible())
                found << p;
        return found;
    };
    QAction* customers = form.dxRibbon1->action(QStringLiteral("ribbonDebtorAdministration"));
    QAction* suppliers = form.dxRibbon1->action(QStringLiteral("ribbonCreditorAdministration"));
    ASSERT_TRUE(customers && suppliers);
    EXPECT_TRUE(customers->isEnabled());
    customers->trigger();
    suppliers->trigger();
    // A second press brings the open list to the front instead of opening another.
    customers->trigger();
    const auto shown = listWindows();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(qobject_cast<TDebitorenVerwaltung*>(shown[0]) || qobject_cast<TDebitorenVerwaltung*>(shown[1]));
    EXPECT_TRUE(qobject_cast<TKreditorenVerwaltung*>(shown[0]) || qobject_cast<TKreditorenVerwaltung*>(shown[1]));
    for (PartnerListWindow* w : shown) {
        QPointer<PartnerListWindow> alive(w);
        w->close();
        // Each closed list window is deleted after the pending deletes run.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
    EXPECT_TRUE(listWindows().isEmpty());
}
