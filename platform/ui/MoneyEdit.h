#pragma once

#include "data/Money.h"

#include <QLineEdit>
#include <optional>

// Currency editor: right-aligned, two decimals with thousands separators once
// the user leaves it, any readable amount while typing. It can be empty.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // 0 when empty or unreadable.
    Money value() const;
    void setValue(Money value);
    // True when the field holds no amount (cleared, never set, or text that is no amount).
    bool isEmpty() const;
    // Why the text typed is no amount ("12..5": more than one decimal mark); empty
    // when the field holds an amount or nothing at all. The text stays as typed
    // and the field is marked, so that it is corrected, never read as another number.
    const QString& refusal() const { return refusal_; }
    // The message an action shows when it stops at this field.
    QString refusalMessage() const;
    void clearValue();
    // Read-only and shown on the window colour, for the balance and VAT displays.
    void setReadOnlyLook(bool on);
    bool readOnlyLook() const { return readOnlyLook_; }
    // The message shown when typed or pasted text was refused because the
    // amount would be beyond the range of amounts; empty when none was.
    const QString& lastRefusal() const { return lastRefusal_; }

signals:
    // The amount or its emptiness changed, by typing or by setValue/clearValue.
    void valueChanged(Money value);
    // Input was refused as too large; the text keeps its previous amount.
    void inputRefused(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void reformat();
    void refuseTooLarge();
    friend class AmountValidator;

    void setRefusal(const QString& reason);

    std::optional<Money> current_;
    QString refusal_;
    bool readOnlyLook_ = false;
    bool settingText_ = false;
    QString lastRefusal_;
};

class Ui;
// Before an action writes anything: the first amount field of `window` whose
// text is no amount gets the focus and its message is shown; true then, and the
// action stops.
bool RefuseUnreadAmounts(QWidget* window, Ui& ui);
