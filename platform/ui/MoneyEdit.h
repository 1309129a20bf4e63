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
    // True when the field holds no amount (cleared, or never set).
    bool isEmpty() const;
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

    std::optional<Money> current_;
    bool readOnlyLook_ = false;
    bool settingText_ = false;
    QString lastRefusal_;
};
