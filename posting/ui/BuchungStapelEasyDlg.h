#pragma once

#include "posting/ui/BatchEntryWindow.h"

class QPushButton;

// The standard booking entry window ("Booking entry"): one entry at a time,
// stored in the batch and posted at once.
class TBookingStapelEasy : public BatchEntryWindow {
    Q_OBJECT
public:
    explicit TBookingStapelEasy(AppContext& app, QWidget* parent = nullptr);

    // "Composed transactions": opens the composed-booking dialog.
    void bSplitBookingClick();
    // Reset: clears the entry.
    void bResetClick();

    // The composed-booking dialog, once it exists.
    std::function<void(TBookingStapelEasy&)> OpenComposedBooking;

    QPushButton* bSplitBooking = nullptr;

protected:
    void refresh() override;
    // A replacement of a posted booking ends with its posting: the window closes.
    void afterPosting() override;
};
