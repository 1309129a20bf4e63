#include "platform/ui/MoneyEdit.h"

#include "platform/ui/Formats.h"
#include "platform/Ui.h"

#include <QFocusEvent>
#include <QRegularExpressionValidator>
#include <QToolTip>

// Only what an amount can be made of, and only amounts within the range; the
// rest is refused at the keyboard and on paste.
class AmountValidator : public QRegularExpressionValidator {
public:
    explicit AmountValidator(MoneyEdit* edit)
        : QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[-+]?[0-9'\u2019 .,]*$")), edit), edit_(edit)
    {
    }
    State validate(QString& input, int& pos) const override
    {
        const State s = QRegularExpressionValidator::validate(input, pos);
        if (s != Invalid && Money::read(input).status == ParsedMoney::TooLarge) {
            edit_->refuseTooLarge();
            return Invalid;
        }
        return s;
    }

private:
    MoneyEdit* edit_;
};

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new AmountValidator(this));
    connect(this, &QLineEdit::textChanged, this, &MoneyEdit::onTextChanged);
}

Money MoneyEdit::value() const { return current_.value_or(Money()); }

bool MoneyEdit::isEmpty() const { return !current_.has_value(); }

void MoneyEdit::setValue(Money value)
{
    settingText_ = true;
    setText(FormatMoney(value));
    settingText_ = false;
    setRefusal(QString());
    const bool changed = current_ != value;
    current_ = value;
    if (changed)
        emit valueChanged(value);
}

void MoneyEdit::clearValue()
{
    settingText_ = true;
    QLineEdit::clear();
    settingText_ = false;
    setRefusal(QString());
    const bool changed = current_.has_value();
    current_.reset();
    if (changed)
        emit valueChanged(Money());
}

void MoneyEdit::setReadOnlyLook(bool on)
{
    readOnlyLook_ = on;
    setReadOnly(on);
    setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Base, on ? p.color(QPalette::Window) : QColor(Qt::white));
    setPalette(p);
}

void MoneyEdit::onTextChanged(const QString& text)
{
    if (settingText_)
        return;
    const ParsedMoney read = Money::read(text);
    // Text that is no amount (yet), like "12..5" or a lone "-", holds none: the
    // field shows so, and no earlier amount stays behind it.
    const QString refusal =
        read.status == ParsedMoney::Unreadable || read.status == ParsedMoney::TooLarge ? read.reason : QString();
    const std::optional<Money> parsed = read.ok() ? std::optional<Money>(read.value) : std::nullopt;
    if (parsed != current_) {
        current_ = parsed;
        emit valueChanged(value());
    }
    // After the window's own reaction to the change, which may colour the field.
    setRefusal(refusal);
}

void MoneyEdit::setRefusal(const QString& reason)
{
    if (reason == refusal_)
        return;
    refusal_ = reason;
    // The mark of a field that holds no amount: the colour of a field to correct
    // and the reason as its tooltip.
    setProperty("noAmount", !reason.isEmpty());
    setToolTip(reason.isEmpty() ? QString() : refusalMessage());
    QPalette p = palette();
    p.setColor(QPalette::Base, !reason.isEmpty() ? QColor(255, 205, 205)
                               : readOnlyLook_   ? p.color(QPalette::Window)
                                                 : QColor(Qt::white));
    setPalette(p);
}

QString MoneyEdit::refusalMessage() const
{
    const QString name = accessibleName().isEmpty() ? objectName() : accessibleName();
    return QStringLiteral("\"%1\" is no amount: %2. Please correct the field \"%3\".").arg(text().trimmed(), refusal_, name);
}

bool RefuseUnreadAmounts(QWidget* window, Ui& ui)
{
    for (MoneyEdit* e : window->findChildren<MoneyEdit*>()) {
        if (e->refusal().isEmpty() || !e->isEnabled() || e->isReadOnly())
            continue;
        e->setFocus();
        ui.ShowMessage(e->refusalMessage());
        return true;
    }
    return false;
}

void MoneyEdit::refuseTooLarge()
{
    lastRefusal_ = MoneyTooLargeMessage();
    QToolTip::showText(mapToGlobal(rect().bottomLeft()), lastRefusal_, this);
    emit inputRefused(lastRefusal_);
}

void MoneyEdit::reformat()
{
    // Text that is no amount stays as typed, to be corrected.
    if (!refusal_.isEmpty())
        return;
    settingText_ = true;
    if (current_)
        setText(FormatMoney(*current_));
    else
        QLineEdit::clear();
    settingText_ = false;
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    reformat();
    QLineEdit::focusOutEvent(event);
}
