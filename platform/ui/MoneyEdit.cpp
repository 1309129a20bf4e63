#include "platform/ui/MoneyEdit.h"

#include "platform/ui/Formats.h"

#include <QFocusEvent>
#include <QRegularExpressionValidator>

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only what an amount can be made of; the rest is refused at the keyboard.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[-+]?[0-9'\u2019 .,]*$")), this));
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
