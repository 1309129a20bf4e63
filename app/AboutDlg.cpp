/*
 * Builds the modal About dialog: an icon loaded from the start directory, the product title in a
 * larger bold font, the version, the maker's details and a mail and web link, with an OK button
 * below. Links are not opened by Qt itself; activating one passes it to the Ui given at
 * construction.
 */
#include "app/AboutDlg.h"

#include "mainwindow/MainFormLogic.h"
#include "platform/Ui.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(Ui* ui, const QString& startDir, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    // The icon is read from the start directory; a missing or unreadable file gives a null pixmap,
    // and the label then stays empty.
    const QPixmap pm(QDir(startDir).filePath(QStringLiteral("merovant.png")));
    if (!pm.isNull())
        picture->setPixmap(pm.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    ProductName = new QLabel(MainFormLogic::productTitle(), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont f = ProductName->font();
    // The title gets 1.6 times the label's default point size.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    ProductName->setFont(f);

    auto* version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(MEROVANT_VERSION)), this);
    version->setObjectName(QStringLiteral("Version"));

    Maker = new QLabel(QStringLiteral("Merovant Software\nBahnhofstrasse 12\n8001 Zürich\nSwitzerland"), this);
    Maker->setObjectName(QStringLiteral("Maker"));
    // Selectable by mouse, so the maker's details can be copied.
    Maker->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const QString site = MainFormLogic::siteAddress();
    Links = new QLabel(QStringLiteral("<a href=\"mailto:%1\">%1</a><br><a href=\"%2\">%2</a>").arg(makerMail(), site), this);
    Links->setObjectName(QStringLiteral("Links"));
    Links->setTextFormat(Qt::RichText);
    Links->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Qt's own link opening is off, so every activated link goes through the lambda below and on
    // to ui_->OpenDocument. With a null ui_ clicking a link does nothing.
    Links->setOpenExternalLinks(false);
    connect(Links, &QLabel::linkActivated, this, [this](const QString& link) {
        if (ui_)
            ui_->OpenDocument(link);
    });

    cxButton1 = new QPushButton(QStringLiteral("OK"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // As the default button, Enter accepts the dialog.
    cxButton1->setDefault(true);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(Maker);
    text->addWidget(Links);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addSpacing(8);
    lay->addLayout(buttons);
}
