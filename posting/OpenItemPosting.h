#pragma once

#include "data/Money.h"
#include "posting/OpenItemHook.h"

#include <QDate>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class TKonto;

// One VAT part of a merged open item: the VAT account and the VAT its discount
// carries.
struct TS_OPMerged {
    int MwStKonto_Nr = 0;
    QString MwStKonto_Name;
    Money MwSt_Value;
};

// The posting engine's bookkeeping of customers' and suppliers' open items: an
// invoice or credit note creates or tops up the partner's item, a payment that
// names an item settles it with cash discount and exchange difference and books
// payment, discount, the discount's VAT and the exchange difference itself, and
// a payment without an item records an advance. Everything runs inside the
// engine's transaction for the entry, so a refusal or a failure leaves no row.
class OpenItemPosting : public OpenItemHook {
public:
    OpenItemPosting();
    ~OpenItemPosting() override;

    void lookupItem(TBuchungsErfassung& engine) override;
    Decision beforeJournal(TBuchungsErfassung& engine, Path path) override;

    // The item a payment names, as the lookup found it.
    struct FoundItem {
        int OP_Nr = 0;
        int Partner_Nr = 0;
        QString Name;
        QDate BelegDatum;
        Money A;   // OffenerBetrag, in the item's currency
        Money AB;  // OffenerBasisBetrag
        QDate SkontoDatum;
        double Skontosatz = 0.0;  // the partner's current discount rate
        QString Waehrung;         // the partner's currency
        double P = 0.0;           // MwSt_Prozent
        int MwSt_Konto_Nr = 0;
        QString MwStKonto_Name;
        int VSt_Konto_Nr = 0;
        QString VStKonto_Name;
        QString Status_Sign;
        bool S_MwSt = false;
    };
    const std::optional<FoundItem>& found() const { return found_; }
    // The VAT parts of the item found; cleared before every lookup.
    const std::array<TS_OPMerged, 6>& merged() const { return merged_; }

private:
    struct Statements;
    struct Payment;
    Statements& statements(TBuchungsErfassung& e);

    Decision payment(TBuchungsErfassung& e);
    Decision settle(TBuchungsErfassung& e, Payment& p);
    Decision moneyAccountOutside(TBuchungsErfassung& e, Payment& p);
    Decision newItem(TBuchungsErfassung& e);
    void advance(TBuchungsErfassung& e, const TKonto& partner);
    void insertItem(TBuchungsErfassung& e, bool customer, const TKonto& partner, Money base, Money amount,
                    bool withVat);
    void bookExchangeDifference(TBuchungsErfassung& e, Payment& p);
    int bookPaymentCases(TBuchungsErfassung& e, Payment& p, bool* endsAtOnce);
    void bookMergedVatParts(TBuchungsErfassung& e, Payment& p);
    void correctVat(TBuchungsErfassung& e, Payment& p, int paymentNr);
    void updateStatusIcons(TBuchungsErfassung& e, bool customer, int partnerNr);

    std::optional<FoundItem> found_;
    std::array<TS_OPMerged, 6> merged_{};
    std::unique_ptr<Statements> statements_;
};
