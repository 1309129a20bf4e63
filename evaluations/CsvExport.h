#pragma once

#include "data/Money.h"

#include <QDate>
#include <QLocale>
#include <QString>

struct AppContext;

// The export of all bookings to "Bookings.csv" and all accounts to "Accounts.csv"
// in the data folder: ";"-separated UTF-8 with a byte-order mark and CR LF, a
// header line, dates and amounts in the locale's text form. Each file is written
// under a temporary name and renamed over the old one only when complete.
class CsvExport {
public:
    explicit CsvExport(AppContext& app, QLocale locale = QLocale()) : app_(app), locale_(std::move(locale)) {}

    // Writes the ticked files. Returns an empty text, or the message naming the
    // file that could not be written (the old file then stays as it was).
    QString run(bool transactions, bool accounts);

    QString bookingsPath() const;
    QString accountsPath() const;

    // The locale's short date with a four-digit year; an amount with the locale's
    // decimal separator, no thousands separator, two decimals or up to four when
    // it has them.
    QString dateText(const QDate& d) const;
    QString amountText(Money m) const;

private:
    QString writeBookings(const QString& path) const;
    QString writeAccounts(const QString& path) const;

    AppContext& app_;
    QLocale locale_;
};
