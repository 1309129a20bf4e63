#pragma once

#include "platform/AppContext.h"
#include "posting/BatchEntry.h"
#include "posting/BatchPosting.h"
#include "posting/BuchungsErfassung.h"
#include "posting/PostedBookingChange.h"

#include <functional>
#include <optional>

// The standard entry window's model in place of the window for an edit: while
// "shown" the amount is changed (when asked) and Save pressed, which stores the
// replacement and posts it at once, as the window does.
struct ModelEdit {
    explicit ModelEdit(AppContext& a) : app(a), engine(a), entry(a, EntryVariant::Standard)
    {
        entry.bBookingOutClick = [this](BatchEntry& e) {
            BatchPosting::Options o;
            o.BookingUpdated = e.BookingUpdated;
            o.refreshMainWindow = afterPosting;
            BatchPosting(app, engine).bBookingOutClick(o);
            e.BookingUpdated = false;
        };
    }

    StandardEntryPort port()
    {
        return {&entry, [this] { entry.Init(); }, [] {},
                [this] {
                    entry.FormShow();
                    if (newAmount)
                        entry.setAmount(*newAmount);
                    entry.OKBtnClick();
                    entry.FormClose();
                }};
    }

    AppContext& app;
    TBuchungsErfassung engine;
    BatchEntry entry;
    std::optional<Money> newAmount;
    std::function<void()> afterPosting;
};
