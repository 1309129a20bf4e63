/*
 * A line edit that holds an optional date. Typing is limited by a validator, each keystroke is
 * parsed with ParseDate against period_ into date_, and a trailing action opens a calendar popup
 * whose pick is written back as text. setDateInternal is the only place that changes date_ and
 * emits dateChanged. settingText_ keeps text the code writes itself from being parsed again.
 */
#include "platform/ui/DateEdit.h"

#include "platform/ui/Formats.h"
#include "platform/ui/Skin.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Paints the button's icon at run time, so no image file is needed: a rounded frame, a filled top
// band and a two-by-three grid of small squares.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 90, 120), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 2, 2);
    p.fillRect(QRectF(2, 3, 12, 3), QColor(70, 110, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(4 + c * 3.2, 8 + r * 3, 2, 2));
    return QIcon(pm);
}
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    // Allows digits, dots and hyphens up to ten characters, enough for the longest forms ParseDate
    // reads, dd.mm.yyyy and yyyy-mm-dd.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9.\\-]{0,10}$")), this));
    setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
    popupAction_ = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    popupAction_->setObjectName(QStringLiteral("calendarButton"));
    popupAction_->setToolTip(tr("Calendar"));
    popupAction_->setText(tr("Open calendar"));
    connect(popupAction_, &QAction::triggered, this, &DateEdit::showCalendar);
    // QLineEdit shows the action through a tool button it creates; that button gets the action's
    // text as its accessible name.
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->defaultAction() == popupAction_)
            b->setAccessibleName(popupAction_->text());

    popup_ = new QWidget(this, Qt::Popup);
    auto* lay = new QVBoxLayout(popup_);
    lay->setContentsMargins(0, 0, 0, 0);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setGridVisible(true);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    lay->addWidget(calendar_);
    // A click or Enter in the calendar closes the popup, writes the date as text, returns focus
    // and emits editingFinished, the way a typed date ends.
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
        popup_->hide();
        setDateInternal(d, true);
        setFocus();
        emit editingFinished();
    });
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
        popup_->hide();
        setDateInternal(d, true);
        setFocus();
        emit editingFinished();
    });
    connect(this, &QLineEdit::textChanged, this, &DateEdit::onTextChanged);
}

void DateEdit::setDate(const QDate& date) { setDateInternal(date, true); }

void DateEdit::clear() { setDateInternal(QDate(), true); }

void DateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    calendar_->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus();
}

void DateEdit::setDateInternal(const QDate& date, bool rewriteText)
{
    const QDate d = date.isValid() ? date : QDate();
    if (rewriteText) {
        settingText_ = true;
        setText(FormatDate(d));
        settingText_ = false;
    }
    // dateChanged fires only on a real change, so rewriting the same date, or the standard form of
    // a typed one, stays silent.
    if (d == date_)
        return;
    date_ = d;
    emit dateChanged(date_);
}

void DateEdit::onTextChanged(const QString& text)
{
    if (settingText_)
        return;
    // While typing, an incomplete date means no date yet.
    setDateInternal(ParseDate(text, period_), false);
    if (IsMarkedRequired(this) && !isUnreadable() && date_.isValid())
        MarkRequired(this, false);
}

bool DateEdit::isUnreadable() const { return !text().trimmed().isEmpty() && !date_.isValid(); }

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    // Leaving shows the date in its standard form; text that is no date stays, marked.
    if (event->reason() != Qt::PopupFocusReason) {
        if (isUnreadable()) {
            MarkRequired(this, true);
        } else {
            settingText_ = true;
            setText(FormatDate(date_));
            settingText_ = false;
        }
    }
    QLineEdit::focusOutEvent(event);
}
