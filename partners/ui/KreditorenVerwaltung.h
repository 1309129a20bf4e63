/*
 * The partner list window on the supplier side; it only supplies the base class with a supplier
 * entry dialog, parented to itself.
 */
#pragma once

#include "partners/ui/KrediErfassung.h"
#include "partners/ui/PartnerListWindow.h"

// "Suppliers".
class TKreditorenVerwaltung : public PartnerListWindow {
    Q_OBJECT
public:
    explicit TKreditorenVerwaltung(AppContext& app, QWidget* parent = nullptr)
        : PartnerListWindow(app, PartnerSide::Supplier, parent), app_(app)
    {
    }

protected:
    PartnerEntryDialog* createEntryDialog() override { return new TKrediErfassung(app_, this); }

private:
    AppContext& app_;
};
