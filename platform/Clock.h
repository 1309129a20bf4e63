#pragma once

#include <QDate>

// "Today" for every date the program writes; tests fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

class SystemClock : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDate d) : day_(d) {}
    QDate today() const override { return day_; }
    void set(QDate d) { day_ = d; }

private:
    QDate day_;
};
