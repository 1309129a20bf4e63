#pragma once

#include "platform/ui/Formats.h"

#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;

// A date editor that may be empty: typed text (the forms ParseDate reads, a
// missing year taken from the books' period) or a calendar popup from the button
// at its right edge. Text that is no date stays when the user moves on and is
// marked like a missing required value.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // Invalid when empty or unreadable.
    QDate date() const { return date_; }
    void setDate(const QDate& date);
    // Empties the field (hides QLineEdit::clear so the date follows).
    void clear();
    bool isEmpty() const { return !date_.isValid(); }
    // Text is there but reads as no date.
    bool isUnreadable() const;

    // The period whose year a date typed without one takes.
    void setPeriod(const DatePeriod& period) { period_ = period; }

    // Opens the calendar popup (the button does the same).
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

signals:
    void dateChanged(const QDate& date);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void setDateInternal(const QDate& date, bool rewriteText);

    QDate date_;
    DatePeriod period_;
    QAction* popupAction_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QWidget* popup_ = nullptr;
    bool settingText_ = false;
};
