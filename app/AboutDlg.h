#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class Ui;

// The About window: the product title, the maker's details with mail and web
// links (read-only) and an OK button.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Links are opened through ui (may be null: then they are not opened).
    TAboutBox(Ui* ui, const QString& startDir, QWidget* parent = nullptr);

    static QString makerMail() { return QStringLiteral("info@merovant.ch"); }

    QLabel* ProductName = nullptr;
    QLabel* Maker = nullptr;
    QLabel* Links = nullptr;
    QPushButton* cxButton1 = nullptr;

private:
    Ui* ui_;
};
