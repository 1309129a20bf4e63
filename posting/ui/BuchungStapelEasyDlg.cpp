/*
 * Builds the standard entry window on BatchEntryWindow. It hides the foreign-currency, direct-mode
 * and batch-tool controls, adds a "Composed transactions" button to the base's button row, and
 * stores the grid layout under its own ini name. After each posting the entry is cleared, and the
 * window first closes if the entry flagged a replaced booking. Each refresh sets the button's
 * visibility from the entry.
 */
#include "posting/ui/BuchungStapelEasyDlg.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TBookingStapelEasy::TBookingStapelEasy(AppContext& app, QWidget* parent) : BatchEntryWindow(app, EntryVariant::Standard, parent)
{
    // The standard window never shows foreign currency, direct mode or the batch tools.
    for (QWidget* w : std::initializer_list<QWidget*>{eFWBetrag, eWaehrung, dxToggleSwitch, lBookingMethod,
                                                      findChild<QLabel*>(QStringLiteral("lFWBetrag")),
                                                      findChild<QLabel*>(QStringLiteral("lWaehrung"))})
        if (w)
            w->setVisible(false);

    bSplitBooking = new QPushButton(QStringLiteral("Composed transactions"), this);
    bSplitBooking->setObjectName(QStringLiteral("bSplitBooking"));
    // Without this, the button would become the default button whenever it takes focus.
    bSplitBooking->setAutoDefault(false);
    buttons_->addWidget(bSplitBooking);
    connect(bSplitBooking, &QPushButton::clicked, this, &TBookingStapelEasy::bSplitBookingClick);

    registerLayout(QStringLiteral("BookEasy.ini"), cxGrid1DBTableView1);
}

void TBookingStapelEasy::bSplitBookingClick()
{
    // The button does nothing until another window assigns the composed-booking hook.
    if (OpenComposedBooking)
        OpenComposedBooking(*this);
}

void TBookingStapelEasy::bResetClick() { entry().bResetClick(); }

void TBookingStapelEasy::afterPosting()
{
    if (entry().BookingUpdated) {
        // The flag is cleared before closing so that a later posting is not taken as a
        // replacement; the entry is reset in either case.
        entry().BookingUpdated = false;
        close();
    }
    entry().bResetClick();
}

void TBookingStapelEasy::refresh()
{
    BatchEntryWindow::refresh();
    if (bSplitBooking)
        bSplitBooking->setVisible(entry().bSplitBookingVisible);
}
