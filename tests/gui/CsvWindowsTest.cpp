/*
 * Runs the account-import dialog and then the CSV export dialog as a user would, against books
 * made for the test. Two accounts are deleted and written to a semicolon CSV file. They are then
 * imported after choosing the file and mapping its three header columns, and env.ui's messages
 * show each refusal and the success. The export runs once with nothing ticked and once with
 * accounts ticked.
 */
#include "data/Db.h"
#include "evaluations/ui/CSVExportDlg.h"
#include "evaluations/ui/CSVKontoImportADlg.h"
#include "platform/AppContext.h"
#include "support/TestBooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// The scalar result of a query on the app's connection, as an int.
int count(const QString& sql) { return App().UniDBConnection1.scalar(sql).toVariant().toInt(); }
}  // namespace

// As a user would: the dotted button, the three lists, Import; then Export.
TEST(CsvWindows, AccountsAreImportedThroughTheDialogAndExportedThroughTheOther)
{
    TestEnv env;
    env.createBooks(QStringLiteral("CsvWindows"));
    // Removing 1000 and 6000 lets the file bring them back as new accounts.
    App().UniDBConnection1.exec(QStringLiteral("DELETE FROM KONTO WHERE Konto_Nr IN (1000, 6000)"));
    const QString path = env.paths.inData(QStringLiteral("konten.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A header row plus two accounts; the header's three names become the three choices in
        // each mapping combo.
        f.write("Nr;Bezeichnung;Typ\r\n1000;Kasse;1\r\n6000;Miete;3\r\n");
    }

    TCSVKontoImportA dlg(App());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Import accounts (After update categories in the Chart of accounts)"));
    // Import before a file is chosen only reports the missing file, and the mapping stays
    // disabled.
    dlg.bImport->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("You have to select a csv file using the dotted button on the right!"));
    EXPECT_FALSE(dlg.gbMapping->isEnabled());

    // Answers the file dialog that the dotted button opens.
    env.ui.fileAnswers.push_back(path);
    dlg.bChooseFile->click();
    ASSERT_TRUE(dlg.gbMapping->isEnabled());
    EXPECT_EQ(dlg.cbKontoNr->count(), 3);
    // Nr goes to index 0 and Bezeichnung to 1; Typ is left unmapped, so Return is refused.
    dlg.cbKontoNr->setCurrentIndex(0);
    dlg.cbKontoName->setCurrentIndex(1);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Please assign all fields first!"));
    // Typ is the third column.
    dlg.cbTyp->setCurrentIndex(2);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("Accounts were imported successfully"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM KONTO WHERE StructAB_Name = 'Imported Accounts'")), 2);
    // A second import finds 6000 present and names it in the message.
    dlg.bImport->click();
    EXPECT_TRUE(env.ui.lastMessage().contains(QStringLiteral("Account no: 6000 already exists in the account framework!")))
        << env.ui.lastMessage().toStdString();

    TCSVExport exp(App());
    exp.show();
    EXPECT_FALSE(exp.cbTransactions->isChecked());
    EXPECT_FALSE(exp.cbAccounts->isChecked());
    // Nothing ticked: nothing is written, and it still says so and opens the folder.
    exp.bExport->click();
    EXPECT_EQ(env.ui.lastMessage(), QStringLiteral("CSV data was successfully exported!"));
    EXPECT_FALSE(QFile::exists(env.paths.inData(QStringLiteral("Accounts.csv"))));
    // Ticking accounts writes Accounts.csv into the data folder.
    exp.cbAccounts->setChecked(true);
    QTest::keyClick(&exp, Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(env.paths.inData(QStringLiteral("Accounts.csv"))));
    EXPECT_EQ(env.ui.documents.last(), env.paths.dataDir());
}
