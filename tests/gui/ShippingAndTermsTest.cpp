/*
 * Drives the partner list's shipping-address buttons and the payment-terms list, together with
 * their entry dialogs, against fresh test books that hold one customer, 100004. A modal dialog is
 * answered by a callback registered on env.ui.answerModal before the click that opens it; the
 * callback acts in the dialog and returns its result. Outcomes are read back from the database
 * through rows(), from env.ui's recorded messages and confirmations, and from the required-field
 * colour tested by marked().
 */
#include "data/Db.h"
#include "partners/Partners.h"
#include "partners/ui/AdresseErfassungDlg.h"
#include "partners/ui/PartnerListWindow.h"
#include "partners/ui/ZahlZielErfassungDlg.h"
#include "partners/ui/Zahlungsziele.h"
#include "platform/AppContext.h"
#include "platform/ui/Skin.h"
#include "support/TestBooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Every query in these tests goes through the application's first database connection, so the
// dialogs and the checks see the same data.
Connection& db() { return App().UniDBConnection1; }

// Each result row is flattened to its column values joined by '|', so a whole result compares
// against one QStringList in a single expectation; a row of 1, 100004 and "Mrs Keller," becomes
// "1|100004|Mrs Keller,".
QStringList rows(const QString& sql)
{
    QStringList out;
    Query q(db(), sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << q.value(i).toVariant().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The existing text is selected and deleted before typing, so the new text replaces the field's
// content instead of being appended; the text arrives as key clicks, as a person would type it.
void typeInto(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// A widget counts as marked when its Base palette colour equals the colour the dialogs give a
// required field left blank.
bool marked(QWidget* w) { return w->palette().color(QPalette::Base) == QColor(253, 228, 153); }

class ShippingAndTerms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from freshly created books, so the IDs checked below (address 1 and 2,
        // term 1 and 2) begin from an empty table.
        env.createBooks(QStringLiteral("Addresses"));
        // This customer is the only one, so the partner list opens with it focused and the
        // new-address dialog takes its number.
        db().execScript(QStringLiteral("INSERT INTO DEBITOREN (Debitor_Nr, Name, Firma, Waehrung, MahnenNach) VALUES "
                                       "(100004, 'Meier', 'Alpha GmbH', 'CHF', 30);"));
    }
    TestEnv env;
};
}  // namespace

TEST_F(ShippingAndTerms, ShippingAddressesAreAddedUnderTheCustomerAndEdited)
{
    QPointer<PartnerListWindow> list = ShowPartnerList(App(), PartnerSide::Customer, nullptr, {});
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->bNewLieferadresse->isEnabled());

    // The answer must be registered before the click that opens the dialog, since that click
    // blocks in the modal dialog until the callback returns.
    env.ui.answerModal(QStringLiteral("TAdresseErfassung"), [&](QObject* o) {
        auto* d = static_cast<TAdresseErfassung*>(o);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Customer"));
        EXPECT_EQ(d->eDebitor_ID->text(), QStringLiteral("100004"));
        EXPECT_TRUE(d->eDebitor_ID->isReadOnly());
        // Blank required fields are coloured and nothing is written, without a message.
        d->bSave->click();
        // A save with every field blank marks six required fields, while the first name stays
        // unmarked because it is optional.
        for (QWidget* w : std::initializer_list<QWidget*>{d->eName, d->eStrasse, d->ePLZ, d->eOrt, d->cbLand, d->eEMail})
            EXPECT_TRUE(marked(w)) << w->objectName().toStdString();
        EXPECT_FALSE(marked(d->eVorname));
        EXPECT_TRUE(env.ui.messages.isEmpty());
        d->cbAnrede->setCurrentIndex(d->cbAnrede->findText(QStringLiteral("Mrs")));
        typeInto(d->eVorname, QStringLiteral("Anna"));
        typeInto(d->eName, QStringLiteral("Keller"));
        typeInto(d->eStrasse, QStringLiteral("Seestrasse 5"));
        typeInto(d->ePLZ, QStringLiteral("8002"));
        typeInto(d->eOrt, QStringLiteral("Zurich"));
        d->cbLand->setCurrentIndex(0);
        typeInto(d->eEMail, QStringLiteral("anna@example.org"));
        d->bSave->click();
        EXPECT_FALSE(marked(d->eName));
        // The dialog stays open after a save and keeps its fields, so this second save stores the
        // same address again under ID 2.
        d->bSave->click();  // a second Save appends a second address
        EXPECT_EQ(d->saved(), 2);
        d->bCancel->click();
        return d->result();
    });
    list->bNewLieferadresse->click();
    // ANREDE and VName are stored as derived forms, the salutation with the surname plus a comma,
    // and the first name with the surname, besides the separate fields.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Debitor_ID, ANREDE, VName, VORNAME, NAME FROM LieferAdresse ORDER BY ID")),
              (QStringList{QStringLiteral("1|100004|Mrs Keller,|Anna Keller|Anna|Keller"),
                           QStringLiteral("2|100004|Mrs Keller,|Anna Keller|Anna|Keller")}));
    ASSERT_EQ(list->cxGrid1DBTableView2->model()->rowCount(), 2) << "the addresses show under the customer";

    // Editing the second address: the salutation alone in its field, the stored forms written anew.
    list->cxGrid1DBTableView2->setCurrentIndex(list->cxGrid1DBTableView2->model()->index(1, 1));
    env.ui.answerModal(QStringLiteral("TAdresseErfassung"), [&](QObject* o) {
        auto* d = static_cast<TAdresseErfassung*>(o);
        EXPECT_EQ(d->cbAnrede->currentText(), QStringLiteral("Mrs"));
        EXPECT_EQ(d->eName->text(), QStringLiteral("Keller"));
        typeInto(d->eName, QStringLiteral("Keller-Huber"));
        d->bSave->click();
        d->reject();
        return d->result();
    });
    list->bEditLieferadresse->click();
    // Only ID 2 changes, and both its derived forms are rebuilt from the new surname.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, ANREDE, VName FROM LieferAdresse ORDER BY ID")),
              (QStringList{QStringLiteral("1|Mrs Keller,|Anna Keller"),
                           QStringLiteral("2|Mrs Keller-Huber,|Anna Keller-Huber")}));
    list->close();
}

TEST_F(ShippingAndTerms, WithoutAFocusedCustomerOrAddressTheButtonsSaySo)
{
    // With no customer left, neither button opens a dialog; each one answers with a message
    // instead, as the empty modalNames confirms.
    db().exec(QStringLiteral("DELETE FROM DEBITOREN"));
    QPointer<PartnerListWindow> list = ShowPartnerList(App(), PartnerSide::Customer, nullptr, {});
    ASSERT_TRUE(list);
    list->bNewLieferadresse->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select a customer!"));
    list->bEditLieferadresse->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please select a Shipping address!"));
    EXPECT_TRUE(env.ui.modalNames.isEmpty());
    list->close();
}

TEST_F(ShippingAndTerms, PaymentTermsAreEnteredCheckedAndEditedInTheList)
{
    TZahlungszieleList list(App());
    list.show();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Payment terms"));
    env.ui.answerModal(QStringLiteral("TZahlZielErfassung"), [&](QObject* o) {
        auto* d = static_cast<TZahlZielErfassung*>(o);
        // A new term starts with 30 reminder days.
        EXPECT_EQ(d->eN_Tage->text(), QStringLiteral("30"));
        // A blank name.
        typeInto(d->eBezeichnung, QStringLiteral("   "));
        d->bSave->click();
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter a Name"));
        EXPECT_TRUE(marked(d->eBezeichnung));
        // Reminder days of -5 are refused and 30 comes back.
        typeInto(d->eN_Tage, QStringLiteral("-5"));
        // The change handler is called directly so that the days check runs on the typed "-5"; the
        // refused value is replaced by the previous 30.
        d->eN_TageChange();
        EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please enter a value greater than 0!"));
        EXPECT_EQ(d->eN_Tage->text(), QStringLiteral("30"));
        // "No discount" forces 0 days and 0.00 percent.
        typeInto(d->eBezeichnung, QStringLiteral("10 days net"));
        typeInto(d->eN_Tage, QStringLiteral("10"));
        d->eS_Tage->setValue(5);
        d->eS_Prozent->setValue(2.5);
        // Ticking "No discount" zeroes the discount days and disables the percentage, so this term
        // is stored as 10|0|0.00.
        d->cbNoDiscount->click();
        EXPECT_EQ(d->eS_Tage->value(), 0);
        EXPECT_FALSE(d->eS_Prozent->isEnabled());
        d->bSave->click();
        EXPECT_TRUE(d->eBezeichnung->text().isEmpty()) << "ready for the next term";
        d->cbNoDiscount->click();
        // After a save the name is cleared while the reminder days return to 30, which is why the
        // second term is stored with 30 days although none were typed.
        typeInto(d->eBezeichnung, QStringLiteral("30 days 2%"));
        d->eS_Tage->setValue(10);
        d->eS_Prozent->setValue(2);
        d->bSave->click();
        EXPECT_EQ(d->saved(), 2);
        d->reject();
        return d->result();
    });
    list.bNew->click();
    // The percentage is formatted to two decimals in SQL, so stored 2.5 or 2 compare as text, for
    // example "2.00".
    EXPECT_EQ(rows(QStringLiteral("SELECT Z_Nr, Bezeichnung, N_Tage, S_Tage, printf('%.2f', S_Prozent) FROM ZAHLUNGSZIELE")),
              (QStringList{QStringLiteral("1|10 days net|10|0|0.00"), QStringLiteral("2|30 days 2%|30|10|2.00")}));
    ASSERT_EQ(list.DSZz->rowCount(), 2);

    // Grid edits pass the same checks; a refused one keeps the stored value.
    struct Edit {
        int column;
        const char* text;
        const char* message;
    };
    // Each edit targets row 1 (Z_Nr 2). The 35-digit value is read as a number and refused for its
    // range, while "1e34" is refused as no number at all, so the two produce different messages.
    const Edit refused[] = {{2, "0", "Please enter a value greater than 0!"},
                            {2, "ten", "Please enter a value greater than 0!"},
                            {3, "-1", "Discount days must be a whole number!"},
                            {4, "abc", "Discount percentage must be a number!"},
                            {4, "10000000000000000000000000000000000", "Discount percentage must be between 0 and 100!"},
                            {4, "1e34", "Discount percentage must be a number!"},
                            {1, "  ", "Please enter a Name"}};
    for (const Edit& e : refused) {
        EXPECT_FALSE(list.DSZz->setData(list.DSZz->index(1, e.column), QString::fromLatin1(e.text), Qt::EditRole)) << e.text;
        EXPECT_EQ(env.ui.lastMessage(), QString::fromLatin1(e.message)) << e.text;
    }
    // An accepted grid edit changes only its own column; the discount days, percentage and name of
    // term 2 are unchanged.
    EXPECT_TRUE(list.DSZz->setData(list.DSZz->index(1, 2), QStringLiteral("45"), Qt::EditRole));
    EXPECT_EQ(rows(QStringLiteral("SELECT N_Tage, S_Tage, printf('%.2f', S_Prozent), Bezeichnung FROM ZAHLUNGSZIELE WHERE Z_Nr = 2")),
              QStringList{QStringLiteral("45|10|2.00|30 days 2%")});

    // Delete asks first.
    list.cxGrid1->setCurrentIndex(list.DSZz->index(0, 1));
    // Confirmation answers are queued in order: a false answer leaves both rows, then a true
    // answer deletes the focused row 0, term 1, leaving only Z_Nr 2.
    env.ui.confirmAnswers.push_back(false);
    list.deleteFocused();
    EXPECT_EQ(list.DSZz->rowCount(), 2);
    env.ui.confirmAnswers.push_back(true);
    list.deleteFocused();
    EXPECT_EQ(rows(QStringLiteral("SELECT Z_Nr FROM ZAHLUNGSZIELE")), QStringList{QStringLiteral("2")});
}
