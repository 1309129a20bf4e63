#pragma once

#include <functional>

class MainWindowState;
class TBookingStapel;
class TBookingStapelEasy;

// The main window's commands that open the booking entry windows. Each window
// is shown without blocking the main window; the commands disabled here are
// enabled again by the entry window when it closes.
struct EntryWindows {
    MainWindowState& state;
    TBookingStapelEasy& easy;
    TBookingStapel& advanced;
    // Shows and refreshes the bookings page.
    std::function<void()> sbBuchungClick;
};

// "Enter booking" and the ribbon's "Booking Entry".
void Button_NeueBuchung_Click(EntryWindows& w);
// "Advanced" and the ribbon's "Advanced Entry".
void bAdvancedClick(EntryWindows& w);
// "Composed ": the standard window with the composed-booking dialog over it.
void bComposedClick(EntryWindows& w);
