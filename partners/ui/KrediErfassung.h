/*
 * The partner entry dialog fixed to the supplier side; only its side and object name differ.
 */
#pragma once

#include "partners/ui/PartnerEntryDialog.h"

// "Supplier entry".
class TKrediErfassung : public PartnerEntryDialog {
    Q_OBJECT
public:
    explicit TKrediErfassung(AppContext& app, QWidget* parent = nullptr) : PartnerEntryDialog(app, PartnerSide::Supplier, parent)
    {
        setObjectName(QStringLiteral("KrediErfassung"));
    }
};
