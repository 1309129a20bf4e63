#include "platform/ui/MoneyEdit.h"

#include "platform/ui/Formats.h"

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
    const std::optional<Money> parsed = ParseMoney(text);
    // Text that is not (yet) an amount, like a lone "-", keeps the last amount.
    if (!parsed && !text.trimmed().isEmpty())
        return;
    if (parsed == current_)
        return;
    current_ = parsed;
    emit valueChanged(value());
}

void MoneyEdit::refuseTooLarge()
{
    lastRefusal_ = MoneyTooLargeMessage();
    QToolTip::showText(mapToGlobal(rect().bottomLeft()), lastRefusal_, this);
    emit inputRefused(lastRefusal_);
}

void MoneyEdit::reformat()
{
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
