#pragma once

#include "evaluations/ReportChooser.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
struct AppContext;

// "Report": standard template or the user's own design file. The caller reads
// Exit, Ind and DesignDatei after the modal show; closing by the frame or
// Escape leaves Exit true.
class TRMStdInd : public QDialog {
    Q_OBJECT
public:
    explicit TRMStdInd(AppContext& app, QWidget* parent = nullptr);

    bool Exit() const { return model_.Exit; }
    bool Ind() const { return model_.Ind; }
    QString DesignDatei() const { return model_.DesignDatei; }
    ReportChooser& model() { return model_; }

    QRadioButton* rbStandard = nullptr;
    QRadioButton* rbDesign = nullptr;
    QLineEdit* eDesignDatei = nullptr;
    QToolButton* bDesignDatei = nullptr;
    QPushButton* bOK = nullptr;

    void bOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void draw();

    AppContext& app_;
    ReportChooser model_;
};
