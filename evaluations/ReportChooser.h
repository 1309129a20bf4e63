#pragma once

#include <QString>

struct AppContext;

// The report template chooser without widgets: the delivered template
// ("Standard") or a design file of the user's own ("Design"). It only returns
// the choice; the caller prints.
class ReportChooser {
public:
    enum Item { Standard = 0, Design = 1 };

    explicit ReportChooser(AppContext& app);

    // Public results, read after the dialog closed.
    bool Exit = true;      // closed without OK
    bool Ind = false;      // true for "Design"
    QString DesignDatei;   // the chosen design file; empty unless one was taken

    // Control state.
    int ItemIndex = Standard;
    QString DesignFile;          // the design-file edit
    bool DesignFileEnabled = false;
    QString FileDialogDir;       // initial folder of the file dialog

    void FormShow();
    void RadioGroupClick(int item);
    // The edit's button: the file dialog in the start directory.
    void DesignButtonClick();
    // True when the dialog closes.
    bool bOKClick();

    static QString caption() { return QStringLiteral("Report"); }

private:
    AppContext& app_;
};
