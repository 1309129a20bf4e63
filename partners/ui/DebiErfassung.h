/*
 * The partner entry dialog fixed to the customer side; only its side and object name differ.
 */
#pragma once

#include "partners/ui/PartnerEntryDialog.h"

// "Customer entry".
class TDebiErfassung : public PartnerEntryDialog {
    Q_OBJECT
public:
    explicit TDebiErfassung(AppContext& app, QWidget* parent = nullptr) : PartnerEntryDialog(app, PartnerSide::Customer, parent)
    {
        setObjectName(QStringLiteral("DebiErfassung"));
    }
};
