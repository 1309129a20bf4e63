/*
 * The partner list window on the customer side; it only supplies the base class with a customer
 * entry dialog, parented to itself.
 */
#pragma once

#include "partners/ui/DebiErfassung.h"
#include "partners/ui/PartnerListWindow.h"

// "Customers".
class TDebitorenVerwaltung : public PartnerListWindow {
    Q_OBJECT
public:
    explicit TDebitorenVerwaltung(AppContext& app, QWidget* parent = nullptr)
        : PartnerListWindow(app, PartnerSide::Customer, parent), app_(app)
    {
    }

protected:
    PartnerEntryDialog* createEntryDialog() override { return new TDebiErfassung(app_, this); }

private:
    AppContext& app_;
};
