#pragma once

class TBookingStapelEasy;
class TBookingStapel;
class TBuchungsErfassung;
class TDebitorenOP;
class TKreditorenOP;
class TSplitBuchung;
class TKostenBuchungsErfassung;
class TKontoPositionen;
class TKontoSet;

// The nine windows that live from start to end, created right after the main
// window in this order. A window that is not built yet stays nullptr; whoever
// reaches for one checks first. They are never destroyed: closing the main
// window ends the process.
struct WholeRunWindows {
    TBookingStapelEasy* BookingStapelEasy = nullptr;
    TBookingStapel* BookingStapel = nullptr;
    TBuchungsErfassung* BuchungsErfassung = nullptr;  // the posting engine, without a window
    TDebitorenOP* DebitorenOP = nullptr;
    TKreditorenOP* KreditorenOP = nullptr;
    TSplitBuchung* SplitBuchung = nullptr;
    TKostenBuchungsErfassung* KostenBuchungsErfassung = nullptr;
    TKontoPositionen* KontoPositionen = nullptr;
    TKontoSet* KontoSet = nullptr;
};

// The program's one set.
WholeRunWindows& Windows();

struct AppContext;
class TForm1;
// Creates the customers' and suppliers' open-item windows into w and connects
// them to the main window's two "Vacant Positions" commands and its bookings page.
void CreateOpenItemWindows(AppContext& app, TForm1& form, WholeRunWindows& w);
