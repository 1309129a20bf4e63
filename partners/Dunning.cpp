#include "partners/Dunning.h"

#include "data/ContoCollection.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Keys.h"
#include "ledger/OpenItems.h"
#include "partners/OpenItemDesk.h"
#include "platform/AppContext.h"
#include "platform/IconStore.h"
#include "platform/ReportDatasets.h"
#include "platform/ReportViewer.h"
#include "platform/Ui.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------- escalation

// The items the escalation marks: a reminder date that has come (a valid date;
// the index on it finds them without reading the others), a status the run may
// mark (open, rest, credit, other origin, reminded) and an amount still open.
const QString kDueItems = QStringLiteral(
    "MahnDatum IS NOT NULL AND MahnDatum <> '' AND MahnDatum <= :today AND date(MahnDatum) IS MahnDatum"
    " AND Status_Sign IN ('A', 'R', 'U', 'F', 'G') AND OffenerBetrag > 0");

// Partner numbers as one bound value: a JSON array that json_each() unpacks.
QString numberArray(const std::vector<int>& numbers)
{
    QString out;
    out.reserve(int(numbers.size()) * 7 + 2);
    out += QLatin1Char('[');
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(numbers[i]);
    }
    out += QLatin1Char(']');
    return out;
}

// What the escalation of one side is to do: the partners whose due items it
// changes, the partners it leaves out, and the counts.
struct SidePlan {
    PartnerSide side;
    std::vector<int> reminding, skipped;
    int items = 0, atLast = 0;
};

// One pass over the due items of a side gives their partners, checked against
// the chart cache (days to the first reminder).
SidePlan planSide(AppContext& app, PartnerSide side, const TContoCollection& cache)
{
    const OpenItemTables& t = OpenItemTablesOf(side);
    SidePlan plan{side, {}, {}, 0, 0};
    Query q(app.UniDBConnection1, QStringLiteral("SELECT %1 AS Partner, count(*) AS N, sum(coalesce(Mahnstufe, 0) >= 3) AS AtLast"
                                                 " FROM %2 WHERE %3 GROUP BY %1")
                                      .arg(t.partnerKey, t.items, kDueItems));
    q.bind(QStringLiteral("today"), app.today());
    while (q.next()) {
        const int partner = q.toInt(QStringLiteral("Partner"));
        const KontoPtr k = side == PartnerSide::Customer ? cache.FindDebitorKonto(partner) : cache.FindKreditorKonto(partner);
        if (k && k->MahnTage > 0) {
            plan.reminding.push_back(partner);
            plan.items += q.toInt(QStringLiteral("N"));
            plan.atLast += q.toInt(QStringLiteral("AtLast"));
        } else {
            plan.skipped.push_back(partner);
        }
    }
    return plan;
}

// Steps of a side: one statement marks the partners that remind, one changes their items.
constexpr int kStepsPerSide = 2;

// Escalates the items of one side as planned; adds what it did to result and
// counts the items already at the last level. `before` hears of each step.
void escalateSide(AppContext& app, const SidePlan& plan, EscalationResult& result, int& atMaximum,
                  const std::function<void(int)>& before)
{
    if (plan.reminding.empty())
        return;
    const OpenItemTables& t = OpenItemTablesOf(plan.side);
    Connection& db = app.UniDBConnection1;
    const QByteArray dueIcon = StatusIconBytes(app.StartDir, StatusIcon::Due);
    before(0);
    // A partner marked at an earlier opening keeps its row as it is.
    Query mark(db, QStringLiteral("UPDATE %1 SET StatusMahnen = :icon WHERE %2 IN (SELECT value FROM json_each(:partners))"
                                  " AND StatusMahnen IS NOT :icon")
                       .arg(t.partners, t.partnerKey));
    mark.bind(QStringLiteral("icon"), dueIcon);
    mark.bind(QStringLiteral("partners"), numberArray(plan.reminding));
    mark.exec();

    before(1);
    // The partners that do not remind are excluded rather than the others
    // listed, so that the condition never leads SQLite to walk every item of
    // each partner: the reminder-date index keeps choosing the rows.
    // A level of 3 (or more, from carried data) stays as it is.
    Query upd(db, QStringLiteral("UPDATE %1 SET Status = :icon, Status_Sign = :sign, MahnDatum = date(MahnDatum, :shift),"
                                 " Mahnstufe = CASE WHEN coalesce(Mahnstufe, 0) >= 3 THEN Mahnstufe"
                                 " ELSE max(coalesce(Mahnstufe, 0) + 1, 1) END"
                                 " WHERE %2 AND %3 NOT IN (SELECT value FROM json_each(:skipped))")
                      .arg(t.items, kDueItems, t.partnerKey));
    upd.bind(QStringLiteral("icon"), dueIcon);
    upd.bind(QStringLiteral("sign"), StatusLetter(ItemStatus::Due));
    upd.bind(QStringLiteral("shift"), QString::asprintf("%+d days", app.AktBuchhaltung.MahnTage2));
    upd.bind(QStringLiteral("today"), app.today());
    upd.bind(QStringLiteral("skipped"), numberArray(plan.skipped));
    upd.exec();

    result.items += plan.items;
    result.partners += int(plan.reminding.size());
    atMaximum += plan.atLast;
}

// ---------------------------------------------------------------- reminder run

// The order of a customer's reminder: highest level first, then by document date.
void sortForReminder(std::vector<OpenItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const OpenItem& a, const OpenItem& b) {
        const int la = ReminderLevel(a.Mahnstufe), lb = ReminderLevel(b.Mahnstufe);
        if (la != lb)
            return la > lb;
        return a.BelegDatum < b.BelegDatum;
    });
}

const QString kDueItemColumns = QStringLiteral("OP_Nr, Beleg, BelegDatum, MahnDatum, Mahnstufe, Text1, OffenerBetrag");

// QryMofDebitor: the customer's due items in the order of the reminder.
std::vector<OpenItem> dueItemsOf(Connection& db, int customer)
{
    Query q(db, QStringLiteral("SELECT %1 FROM DEBITOREN_OP WHERE Debitor_Nr = :D_Nr AND Status_Sign = :M"
                               " ORDER BY Mahnstufe DESC, BelegDatum ASC, OP_Nr")
                    .arg(kDueItemColumns));
    q.bind(QStringLiteral("D_Nr"), customer);
    q.bind(QStringLiteral("M"), StatusLetter(ItemStatus::Due));
    std::vector<OpenItem> out;
    while (q.next())
        out.push_back(ReadOpenItem(q, PartnerSide::Customer));
    return out;
}

// The chosen items of the customer that are due, in the order of the reminder.
std::vector<OpenItem> chosenDueItems(Connection& db, int customer, const std::vector<int>& items)
{
    Query q(db, QStringLiteral("SELECT %1 FROM DEBITOREN_OP WHERE OP_Nr = :n AND Debitor_Nr = :D_Nr AND Status_Sign = :M")
                    .arg(kDueItemColumns));
    q.bind(QStringLiteral("D_Nr"), customer);
    q.bind(QStringLiteral("M"), StatusLetter(ItemStatus::Due));
    std::vector<OpenItem> out;
    for (int op : items) {
        q.reset();
        q.bind(QStringLiteral("n"), op);
        if (q.next())
            out.push_back(ReadOpenItem(q, PartnerSide::Customer));
    }
    sortForReminder(out);
    return out;
}

// Writes the reminder of one customer: its MAHNUNG row, its levels and positions,
// the items' reminded marks and the sums.
class ReminderWriter {
public:
    explicit ReminderWriter(AppContext& app)
        : app_(app),
          db_(app.UniDBConnection1),
          remindedIcon_(StatusIconBytes(app.StartDir, StatusIcon::Reminded)),
          markItem_(db_, QStringLiteral("UPDATE DEBITOREN_OP SET Status = :icon, Status_Sign = :G WHERE OP_Nr = :n")),
          position_(db_, QStringLiteral("INSERT INTO MahnungPositionen (MAHNSTUFE_ID, OffenerBetrag, Beleg, BelegDatum, MahnDatum, Text1)"
                                        " VALUES (:id, :b, :beleg, :bd, :md, :t)")),
          level_(db_, QStringLiteral("INSERT INTO MAHNUNGSTUFEN (ID, Debitor_Nr, Mahnstufe, Mahntext, Mahnkosten) VALUES (:id, :d, :l, :t, :k)")),
          ids_(db_)
    {
        markItem_.bind(QStringLiteral("icon"), remindedIcon_);
        markItem_.bind(QStringLiteral("G"), StatusLetter(ItemStatus::Reminded));
    }

    // The MAHNUNG row from the customer's address; a NULL column gives an empty text.
    void insertCustomer(int customer)
    {
        Query c(db_, QStringLiteral("SELECT Anrede, Vorname, Name, VName, Strasse, PLZ, Ort, Land, Waehrung FROM DEBITOREN WHERE Debitor_Nr = :n"));
        c.bind(QStringLiteral("n"), customer);
        const bool found = c.next();
        RowValues row{{QStringLiteral("Debitor_Nr"), customer}};
        for (const char* col : {"Anrede", "Vorname", "Name", "VName", "Strasse", "PLZ", "Ort", "Land", "Waehrung"}) {
            const QString name = QString::fromLatin1(col);
            row.push_back({name, found ? c.text(name) : QString()});
        }
        InsertRow(db_, QStringLiteral("MAHNUNG"), row);
    }

    // One item of the customer's reminder; items arrive in the order of the reminder.
    void addItem(int customer, const OpenItem& item)
    {
        markItem_.reset();
        markItem_.bind(QStringLiteral("n"), item.OP_Nr);
        markItem_.exec();

        const TAktBuchhaltung& books = app_.AktBuchhaltung;
        // The day the item was escalated.
        const QDate due = item.MahnDatum.isValid() ? item.MahnDatum.addDays(-books.MahnTage2) : QDate();
        if (books.Verzugszins > 0 && due.isValid())
            interest_ += BerechneVerzugsZins(due, app_.today(), item.OffenerBetrag, books.Verzugszins);

        const int level = ReminderLevel(item.Mahnstufe);
        if (level != previousLevel_) {
            const TMRecord& m = books.Mahnungen[size_t(level)];
            const Money fee = m.Mahnkosten > Money() ? m.Mahnkosten : Money();
            fees_ += fee;
            levelId_ = ids_.next(QStringLiteral("MAHNUNGSTUFEN"));
            level_.reset();
            level_.bind(QStringLiteral("id"), levelId_);
            level_.bind(QStringLiteral("d"), customer);
            level_.bind(QStringLiteral("l"), level);
            level_.bind(QStringLiteral("t"), m.Text.isEmpty() ? SqlValue() : SqlValue(m.Text));
            level_.bind(QStringLiteral("k"), fee);
            level_.exec();
        }
        position_.reset();
        position_.bind(QStringLiteral("id"), levelId_);
        position_.bind(QStringLiteral("b"), item.OffenerBetrag);
        position_.bind(QStringLiteral("beleg"), item.Beleg);
        position_.bind(QStringLiteral("bd"), item.BelegDatum);
        position_.bind(QStringLiteral("md"), due);
        position_.bind(QStringLiteral("t"), item.Text1.isEmpty() ? SqlValue() : SqlValue(item.Text1));
        position_.exec();

        sum_ += item.OffenerBetrag;
        previousLevel_ = level;
    }

    // QryUpdVerzugszinsDebitor; starts the next customer afresh.
    void finishCustomer(int customer)
    {
        db_.exec(QStringLiteral("UPDATE MAHNUNG SET SumDebitorBetrag = :s, Verzugszins = :z WHERE Debitor_Nr = :Debitor_Nr"),
                 {{QStringLiteral("s"), fees_ + sum_ + interest_},
                  {QStringLiteral("z"), interest_},
                  {QStringLiteral("Debitor_Nr"), customer}});
        previousLevel_ = 0;
        levelId_ = 0;
        fees_ = sum_ = interest_ = Money();
    }

private:
    AppContext& app_;
    Connection& db_;
    QByteArray remindedIcon_;
    Query markItem_;
    Query position_;
    Query level_;
    NextIdQuery ids_;
    int previousLevel_ = 0;
    int levelId_ = 0;
    Money fees_, sum_, interest_;
};

void setReminderIcon(AppContext& app, int customer, StatusIcon icon)
{
    SetPartnerIcons(app.UniDBConnection1, PartnerSide::Customer, customer, std::nullopt, icon, app.StartDir);
}

// The shortest decimal text of a percentage, read as long double: 5.1 is 5.1,
// not the binary double nearest to it.
long double shortestDecimal(double v)
{
    const QByteArray text = QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    return std::strtold(text.constData(), nullptr);
}

}  // namespace

EscalationResult SetStatiOP(AppContext& app, const EscalationProgress& progress)
{
    EscalationResult result;
    int atMaximum = 0;
    const TContoCollection* cache = app.cache();
    if (!cache)
        return result;
    {
        Transaction tx(app.UniDBConnection1);
        // Customers first, then suppliers; both counted before anything changes,
        // so that a long run says so from its first step.
        const SidePlan plans[] = {planSide(app, PartnerSide::Customer, *cache), planSide(app, PartnerSide::Supplier, *cache)};
        std::vector<const SidePlan*> toRun;
        for (const SidePlan& p : plans)
            if (!p.reminding.empty())
                toRun.push_back(&p);
        const int steps = kStepsPerSide * int(toRun.size());
        const bool told = progress.step && plans[0].items + plans[1].items > progress.quietItems;
        // The window goes however the run ends.
        struct Over {
            const std::function<void(int, int)>* step;
            int steps;
            ~Over()
            {
                if (step)
                    (*step)(steps, steps);
            }
        } over{told ? &progress.step : nullptr, steps};
        for (size_t i = 0; i < toRun.size(); ++i)
            escalateSide(app, *toRun[i], result, atMaximum, [&](int step) {
                if (told)
                    progress.step(kStepsPerSide * int(i) + step, steps);
            });
        tx.commit();
    }
    for (int i = 0; i < atMaximum; ++i)
        app.ui->ShowMessage(kMaxReminderLevelMessage);
    return result;
}

Money BerechneVerzugsZins(const QDate& Mahndatum, const QDate& ActDatum, Money Betrag, double Verzugszins)
{
    if (!Mahndatum.isValid() || !ActDatum.isValid())
        return Money();
    const long double years = static_cast<long double>(Mahndatum.daysTo(ActDatum)) / 360.0L;
    const long double factor = std::pow(1.0L + shortestDecimal(Verzugszins) / 100.0L, years) - 1.0L;
    const long double raw = static_cast<long double>(Betrag.raw()) * factor;
    if (!std::isfinite(raw) || std::fabs(raw) >= static_cast<long double>(Money::MaxRaw))
        throw MoneyOverflow();
    // The default rounding mode rounds ties to even.
    return Money::fromRaw(static_cast<std::int64_t>(std::nearbyint(raw)));
}

int ReminderLevel(int Mahnstufe) { return std::clamp(Mahnstufe, 1, 3); }

int StageReminders(AppContext& app, const ReminderSelection& selection)
{
    Connection& db = app.UniDBConnection1;
    Transaction tx(db);
    // Rows of an earlier run would otherwise print again under the same customer.
    db.exec(QStringLiteral("DELETE FROM MAHNUNG"));
    db.exec(QStringLiteral("DELETE FROM MAHNUNGSTUFEN"));
    db.exec(QStringLiteral("DELETE FROM MahnungPositionen"));
    ReminderWriter writer(app);
    int customers = 0;
    if (!selection.customers.empty()) {
        for (int customer : selection.customers) {
            setReminderIcon(app, customer, StatusIcon::Nothing);
            writer.insertCustomer(customer);
            ++customers;
            for (const OpenItem& item : dueItemsOf(db, customer))
                writer.addItem(customer, item);
            writer.finishCustomer(customer);
        }
    } else if (!selection.items.empty()) {
        const std::vector<OpenItem> items = chosenDueItems(db, selection.customer, selection.items);
        if (!items.empty()) {
            writer.insertCustomer(selection.customer);
            ++customers;
            for (const OpenItem& item : items)
                writer.addItem(selection.customer, item);
            if (!PartnerHasItem(db, PartnerSide::Customer, selection.customer, ItemStatus::Due))
                setReminderIcon(app, selection.customer, StatusIcon::Nothing);
            writer.finishCustomer(selection.customer);
        }
    }
    tx.commit();
    return customers;
}

std::vector<std::shared_ptr<const ReportDataset>> ReminderDatasets::All(AppContext& app)
{
    Connection& db = app.UniDBConnection1;
    auto positions = ReportDatasets::ReminderPositionsDataSet(db);
    auto levels = ReportDatasets::DSReminderLevel(db, positions);
    auto reminders = ReportDatasets::DSReminder(db, levels);
    return {ReportDatasets::BH(app.dm()), reminders, levels, positions};
}

bool PrintReminders(AppContext& app, ReportViewer& viewer, const ReminderOutput& output)
{
    const QString path = output.Ind ? output.DesignDatei : app.StartDir + QLatin1Char('/') + kReminderTemplate;
    try {
        LoadAndShowReport(viewer, QStringLiteral("MahnungReport"), path, ReminderDatasets::All(app), app.today());
        return true;
    } catch (const ReportError& e) {
        // The delivered template reports what is wrong with it; a design of the user's own only that it is not right.
        app.ui->ShowMessage(output.Ind ? kWrongReminderReportMessage : e.message());
        return false;
    }
}

void RunReminders(AppContext& app, ReportViewer& viewer, const ReminderSelection& selection, const ReminderOutput& output)
{
    if (selection.empty())
        return;
    StageReminders(app, selection);
    PrintReminders(app, viewer, output);
}
