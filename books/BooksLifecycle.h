#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;
class BooksWindow;
class Connection;

// Creating, opening and closing a set of books. The commands work on the
// program-wide state (AppContext) and the main window's model (BooksWindow);
// what needs widgets is injected through BooksHooks, so the commands run in tests
// without a display.
//
// What New and Open set on the window model besides the ribbon: the captions
// "lBasisBetrag" and "dgBuchungenDBTableView1BasisBetrag" ("Amount <base>"),
// "cxGridBilanzADBTableView1SALDO", "cxGridDBTableView1Saldo",
// "cxGridDBTableView1SummeBasisMonat" ("Balance <base>"), Open also the column
// "dgBuchungenDBTableView1MwSt_Code" visible; the posting engine's VAT-code picker
// being editable is recorded as control "BuchungsErfassung.cbMwSt" enabled.
//
// Messages, the name input and the file choice go through app.ui. Steps that the
// commands leave unguarded (the chart copy, building the chart cache, reading the
// books row) throw DbError; the caller's top-level handler shows it.

struct BooksHooks {
    // Shows the new-books dialog TNewBH modally (the window creates it and calls
    // app.ui->RunModal("TNewBH", dialog)). The dialog clears app.NewBooksCancelled
    // when it stored the books row. Unset: New ends as if cancelled.
    std::function<void(AppContext&, BooksWindow&)> showNewBooksDialog;

    // Restores the grid layouts of the chart template. Called by Open only when
    // the bookings layout file "Bookings.ini<KontenPlan_ID>" exists in the data root.
    std::function<void(int KontenPlan_ID)> restoreLayouts;

    // Applies the font sizes computed by Open: the grid styles and the default
    // editor style; nullopt leaves that font as it is.
    std::function<void(std::optional<int> gridFontSize, std::optional<int> editorFontSize)> applyFontSizes;

    // The main window's logical dots per inch (for the font sizes).
    int dpi = 96;

    // Open of books written by an earlier version builds the indexes they lack,
    // which takes a while in large books: told before each one is built (done of
    // count) and when all are (count of count). Unset, or books that lack none:
    // never told.
    std::function<void(int done, int count)> preparingBooks;

    // The dunning status update over all open items, run by Open once the chart
    // cache is built. Unset: nothing happens.
    std::function<void(AppContext&)> SetStatiOP;

    // Called by the implicit close while the books are still connected: the
    // posting engine resets its SelChange flag.
    std::function<void()> resetSelChange;
};

// ---- the commands

// New (ribbon "New"): closes the open books, asks for a name, copies the template
// to "<data folder>/<name>.db", connects it, shows TNewBH; when the dialog stored
// the books row it sets the captions and the entry mode, enables the ribbon,
// copies the chart template (KPInKonto) and builds the chart cache. A cancelled
// dialog closes the connection again and deletes the copied file. Returns true
// when new books are open at the end.
bool Neu1Click(AppContext& app, BooksWindow& form, const BooksHooks& hooks);

// Copies the chart template of AktBuchhaltung.KontenPlan_ID (1, 3 or 5) into
// KONTO and creates the budget rows of every expense account (column 3) for the
// months of the period, all in one transaction. Throws DbError on a failure (and
// for a template id without chart table); then nothing of it is stored.
void KPInKonto(AppContext& app);

// Open (ribbon "Open", Ctrl+O): closes the open books, lets the user choose a file
// in the data folder, refuses a file that is not a set of books (not SQLite, or
// not exactly one BUCHHALTUNG row) with a message, and otherwise loads the books
// state, the colour scheme, the entry mode, the font sizes, the chart cache, the
// captions, runs the dunning status update, restores the grid layouts and enables
// the ribbon. Returns true when books are open at the end.
bool SpeedButton_Open_Click(AppContext& app, BooksWindow& form, const BooksHooks& hooks);

// The implicit close run first by New, Open and the year-end close: caption back
// to the title; when books are shown, disables the ribbon, and when connected makes
// SaldoPM current, frees the chart cache and closes both connections; clears the
// three books flags and shows the start page. AktBuchhaltung and the data module stay.
void sbCloseClick(AppContext& app, BooksWindow& form, const BooksHooks& hooks = {});

// ---- pieces shared with the year-end close and the settings

// Why a name typed for new books (or a new period) cannot be used, or an empty
// string when it can. The name is used trimmed. Refused: empty, path separators,
// "." and "..", control characters (format and direction marks and line and
// paragraph separators included), text that is not valid Unicode, names too long
// for the file system once ".db" and the journal suffix are added, a path that is
// a symbolic link (even a dangling one), a file that already exists in the data
// folder, the open books and the template.
QString BooksNameProblem(const AppContext& app, const QString& name);
// "<data folder>/<trimmed name>.db".
QString BooksFilePath(const AppContext& app, const QString& name);
// Where New builds the books before they get their name: "<books path>.new".
// Only a complete set of books (books row and chart committed) is renamed to the
// books path, so an interrupted New never leaves a half-made "<name>.db".
QString NewBooksTempPath(const QString& booksPath);
// Removes what an interrupted build left under the temporary name: the file and
// its journal. The books path itself is never touched.
void RemoveNewBooksLeftovers(const QString& temp);
// Makes a rename in `folder` survive a crash right after it.
void SyncFolder(const QString& folder);
// The start of New and New Period: the name rule, the template check and the
// copy of the template to NewBooksTempPath(BooksFilePath(app, name)). Returns
// the message to show when one of them fails (nothing is then copied), or an
// empty string when the copy is in place.
QString CopyTemplateForNewBooks(AppContext& app, const QString& name);

// What Open finds in a file.
struct BooksFileCheck {
    enum Kind { Books, NotBooks, InUse, Unreadable, Damaged, Newer } kind = NotBooks;
    QString reason;  // for Unreadable: why, in the system's or SQLite's words
};
// The version of the books' tables this program reads and writes; the template
// and so every books file made from it carries it as PRAGMA user_version.
inline constexpr int kBooksSchemaVersion = 1;
// Probes the file read-write, so that a journal left by a crash is rolled back
// (nothing committed is lost), and tells a set of books (an SQLite database with
// exactly one BUCHHALTUNG row) from other files, from books that another program
// holds locked and from files that cannot be read. Given the template, books that
// lack one of its tables or columns are Damaged; books of a later schema version
// are Newer and are not written to.
BooksFileCheck CheckBooksFile(const QString& path, const QString& templatePath = QString());
// The tables of the template, with their columns, that the books file lacks
// ("DEBITOREN_OP", "KONTO.Saldo"); empty when it has them all.
QStringList MissingBooksTables(Connection& books, Connection& templ);
bool IsBooksFile(const QString& path);
// "'<file>' is not a set of books of this program or is damaged."
QString DamagedBooksMessage(const QString& path);
// The message of Open for a check that is not Books.
QString BooksFileMessage(const QString& path, const BooksFileCheck& check);

// Why the template cannot serve for new books (it holds a books row or bookings,
// or cannot be read), or an empty string when it can.
QString TemplateProblem(const QString& templatePath);

// Loads AktBuchhaltung (and the colour scheme and entry mode of the window) from
// the books row of UniDBConnection1, as Open does. NULL columns read as 0 or
// empty; Steuernummer reads "0" when NULL. Returns the font sizes to apply.
struct FontSizes {
    std::optional<int> grid;
    std::optional<int> editor;
};
FontSizes LoadBooksRow(AppContext& app, BooksWindow& form, int dpi);

// Font size for the large-font settings: 10 at 96 dpi, 12 above, unchanged
// (nullopt) below 96; 8 when large fonts are off.
std::optional<int> FontSizeFor(bool big, int dpi);

// Reads the reminder texts (levels 1 to 3) of the template through UniDBConnection2.
void ReadReminderTexts(AppContext& app);

// The message of Open for a file that is not a set of books.
QString NotBooksMessage(const QString& path);
