#pragma once

// Builders of the chart cache (app.ContoCollection), the in-memory chart of the
// open books. Windows keep cached entries as the objects of their pickers, so a
// rebuild only replaces lists: entries handed out earlier stay valid and keep
// their old values.
//
// All builders read through app.dm() on app.UniDBConnection1.

struct AppContext;

// Builds a new cache with every list but the opening-balance list (which stays
// unbuilt until LoadInEroeffnungList). General accounts come from KONTO in the
// order "Spalten_Nr; StructA_Nr; StructAB_Nr; Konto_Nr", each column's list from
// the rows of that column; placeholders (Konto_Nr 0), opening-balance and
// personal-account rows and rows with a column outside 1..6 never enter.
// Not guarded: a database error leaves a partly built cache and reaches the caller.
void LoadInCS(AppContext& app);

// Rebuilds the opening-balance list (KONTO column 5) of the existing cache.
// Guarded: "DB Error!" through app.ui.
void LoadInEroeffnungList(AppContext& app);

// Rebuild the list of chart column 1, 2, 3 or 4 of the existing cache. Guarded:
// "DB Error!", the list keeps what was read before the failure. The shared Konto
// table gets table name and order only while BooksCreated or BooksOpened is set;
// otherwise the order its last user left stays. Columns 1 and 2 leave
// KostenVerteilungs_Nr at 0.
void LoadInAktivenList(AppContext& app);
void LoadInPassivenList(AppContext& app);
void LoadInAufwandList(AppContext& app);
void LoadInErtragList(AppContext& app);

// Rebuild the customer or supplier list of the existing cache (without the
// write-off percentage and the dunning stop, which stay 0). Not guarded.
void LoadInDebitorenList(AppContext& app);
void LoadInKreditorenList(AppContext& app);

// Rebuilds both cost lists (cost centres and cost units) of the existing cache. Not guarded.
void LoadInKSList(AppContext& app);

// Frees the cache (the lists only; entries held elsewhere stay alive).
void FreeChartCache(AppContext& app);
