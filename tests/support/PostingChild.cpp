// A process that posts entries into a set of books, one committed entry at a
// time, and reports on standard output when it begins and after each committed
// entry (the crash tests' protocol, support/CrashChild.h). The crash test kills
// it at a drawn entry and checks what it left.
//
// Usage: merovant_posting_child <books file> <number of entries>

#include "books/ChartCache.h"
#include "support/CrashChild.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "support/ScriptedUi.h"
#include "posting/BuchungsErfassung.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <books file> <entries>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int entries = std::atoi(argv[2]);

    ScriptedUi ui;
    FixedClock clock(QDate(2026, 12, 16));
    ResetApp(Paths{}, &ui, &clock);
    AppContext& app = App();
    app.UniDBConnection1.open(path);
    app.AktBuchhaltung.DBPath = path;
    app.AktBuchhaltung.BasisWaehrung = QStringLiteral("CHF");
    LoadInCS(app);
    LoadInEroeffnungList(app);

    auto engine = std::make_unique<TBuchungsErfassung>(app);
    engine->cxCheckBox1.Checked = false;
    engine->Init();
    engine->FormShow();
    ReportToParent(QStringLiteral("begin"));
    for (int i = 1; i <= entries; ++i) {
        TBuchungsErfassung::Entry e;
        e.BelegDatum = QDate(2026, 1 + i % 12, 1 + i % 28);
        e.Text = QStringLiteral("Entry %1").arg(i);
        e.SollKonto_Nr = 1000;
        e.HabenKonto_Nr = 3200;
        e.Beleg_Nr = QStringLiteral("C-%1").arg(i);
        e.BasisBetrag = Money::fromCents(100 + i);
        // Every other entry splits off its VAT, so bookings of two and of three rows mix.
        if (i % 2 == 0)
            e.MwSt_Code = QStringLiteral("UN81");
        if (!engine->post(e).posted) {
            std::fprintf(stderr, "entry %d refused: %s\n", i, qUtf8Printable(engine->lastResult().message));
            return 1;
        }
        ReportToParent(QString::number(i));
    }
    engine.reset();
    ResetApp(Paths{}, nullptr, nullptr);
    return 0;
}
