#pragma once

#include "books/BooksLifecycle.h"
#include "data/Db.h"
#include "data/Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

struct AppContext;
class BooksWindow;

inline const QString kClosingDateUnreadableMessage = QStringLiteral("Please enter a valid closing date!");
inline const QString kClosingDateEarlierMessage = QStringLiteral("Closing date must be greater than before!");
inline const QString kClosingDateYearMessage =
    QStringLiteral("The end year must be a maximum of one year longer than the beginning year!");
inline const QString kReminderTextLengthMessage = QStringLiteral("The text exceeds the maximal length!");
inline const QString kReminderNegativeMessage = QStringLiteral("Reminder costs and days must not be negative!");

// The settings of the open books without the dialog: the fields of the single
// BUCHHALTUNG row, the ergonomics choices and the shared reminder texts. OK
// writes the row, the budget months a later closing date adds and the choices
// in one transaction, and only then updates the books state.
class BooksSettings {
public:
    explicit BooksSettings(AppContext& app);

    // The fields of the books row the dialog edits.
    struct Row {
        QString Firma, Bezeichnung, Strasse, PLZ, Ort;
        std::optional<QDate> Bis;  // nullopt: the field holds no readable date
        std::array<Money, 4> Mahnkosten{};  // levels 1 to 3; element 0 unused
        int MahnTage2 = 0;
        bool operator==(const Row&) const = default;
    };

    // Reads the row, remembers the period end and selects reminder level 1.
    void FormShow();

    // ---- what the dialog shows and edits
    Row row;
    // Read-only fields.
    QString BH_Typ;
    QDate Von;
    QString BasisWaehrung;
    // Ergonomics.
    bool cLetters = false;     // "Larger font for tables"
    bool cDlgLetters = false;  // "Larger font for dialogs"
    int rgBookingCapture = 0;  // 0 standard, 1 advanced
    int rgBilanzebenen = 0;    // 0 three groups, 1 one group
    // Texts.
    int rgTexte = 1;  // reminder level 1 to 3
    QString reTexte;

    // The period end as the dialog opened.
    QDate rememberedBis() const { return loaded_.Bis.value_or(QDate()); }

    // Shows the text of the chosen reminder level.
    void rgTextePropertiesEditValueChanged(int level);
    // Writes the text of the chosen level into the template; the books state
    // takes it only once the template has it. False when refused or failed.
    bool bSaveTextClick();

    struct SaveResult {
        bool saved = false;
        QString message;     // shown already
        QString tab;         // the tab to switch to after a refusal
        bool restoreBis = false;  // the field takes the remembered date again
        FontSizes fonts;     // sizes to apply after a save
    };
    // OK. dpi decides the large font sizes.
    SaveResult bSaveAllClick(BooksWindow& window, int dpi);

private:
    SaveResult refuse(const QString& message, const QString& tab, bool restoreBis);

    AppContext& app_;
    Row loaded_;
};

// Adds a BUDGET row for every KONTO row and every month after oldEnd up to
// newEnd. Runs in the caller's transaction.
int ExtendBudgets(Connection& db, const QDate& oldEnd, const QDate& newEnd);
