#pragma once

#include <memory>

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
// window in this order by the program's wiring and held by the context. A window
// that is not built yet stays nullptr; whoever reaches for one checks first. The
// windows with widgets belong to the main window, which clears them here when it
// goes; the posting engine has no window and is owned here.
struct WholeRunWindows {
    TBookingStapelEasy* BookingStapelEasy = nullptr;
    TBookingStapel* BookingStapel = nullptr;
    std::shared_ptr<TBuchungsErfassung> BuchungsErfassung;  // the posting engine, without a window
    TDebitorenOP* DebitorenOP = nullptr;
    TKreditorenOP* KreditorenOP = nullptr;
    TSplitBuchung* SplitBuchung = nullptr;
    TKostenBuchungsErfassung* KostenBuchungsErfassung = nullptr;
    TKontoPositionen* KontoPositionen = nullptr;
    TKontoSet* KontoSet = nullptr;
};

