#pragma once

#include <QString>

class TBuchungsErfassung;

// Where the Save of the posting engine hands over to the open-item bookkeeping of
// customers and suppliers. The engine calls the hook inside the Save's
// transaction; whatever the hook writes is rolled back with the entry when the
// entry is refused or fails. This base keeps no open items; the engine keeps them
// through OpenItemPosting unless a caller sets another hook.
class OpenItemHook {
public:
    enum class Path {
        Payment,  // a customer credited or a supplier debited: settle the item named in eOPBeleg_Nr
        NewItem,  // a customer debited or a supplier credited: create or top up the item of eBeleg_Nr
    };

    struct Decision {
        enum Kind {
            Continue,  // write the entry's own journal and ledger rows
            Booked,    // the hook booked the entry itself; the Save ends as posted
            Refused,   // nothing of the entry stays; the engine shows `message` unless the
                       // hook already showed it through engine.ShowMessage()
        } kind = Continue;
        QString message;
        int Buchung_Nr = 0;  // Booked: the payment booking the Save reports
    };

    virtual ~OpenItemHook() = default;

    // Before the VAT split: find the open item a payment names.
    virtual void lookupItem(TBuchungsErfassung& engine) { (void)engine; }

    // After the VAT split and the amounts, before the journal row: the payment
    // path or the new-item path. Not called for entries against an
    // opening-balance account.
    virtual Decision beforeJournal(TBuchungsErfassung& engine, Path path)
    {
        (void)engine;
        (void)path;
        return {};
    }
};
