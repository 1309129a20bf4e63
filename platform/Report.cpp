#include "platform/Report.h"

#include "platform/AmountText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <kainjow/mustache.hpp>
#include <deque>
#include <map>
#include <set>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace {
using MData = kainjow::mustache::data;

std::string utf8(const QString& s) { return s.toStdString(); }

// Sets a member by moving the value in: set() would copy whole row lists.
void put(MData& obj, const char* key, MData&& value) { obj[key] = std::move(value); }
void put(MData& obj, const QString& key, MData&& value) { obj[utf8(key)] = std::move(value); }

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

Money moneyOf(const ReportValue& v)
{
    if (const Money* m = std::get_if<Money>(&v))
        return *m;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return Money::fromRaw(*i);
    return Money();
}

Money checkedAdd(Money a, Money b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &r))
        throw std::overflow_error("report sum out of range");
    return Money::fromRaw(r);
}

QString plainText(const ReportValue& v)
{
    struct {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(std::int64_t i) const { return QString::number(i); }
        QString operator()(Money m) const { return SwissAmount(m); }
        QString operator()(const QDate& d) const { return dateText(d); }
        QString operator()(const QString& s) const { return s; }
    } visit;
    return std::visit(visit, v);
}

// The names a template uses: a value under any other name can never print, so
// it is never made (a long report's rows would otherwise carry every field).
struct UsedNames {
    std::unordered_set<std::string> names;
    bool has(const QString& name) const { return names.count(utf8(name)) > 0; }
    bool anyOf(const ReportDataset::Field& f) const
    {
        return has(f.alias) || (f.kind == ReportDataset::Kind::Money &&
                                (has(f.alias + QStringLiteral("_Abs")) || has(f.alias + QStringLiteral("_Negative"))));
    }
};

void collectNames(const ReportCost::Section& s, std::unordered_set<std::string>& out)
{
    auto add = [&](const std::string& name) {
        out.insert(name);
        // A dotted name looks up each of its parts.
        size_t from = 0;
        for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', from)) {
            out.insert(name.substr(from, dot - from));
            from = dot + 1;
        }
        out.insert(name.substr(from));
    };
    add(s.name);
    for (const std::string& v : s.variables)
        add(v);
    for (const ReportCost::Section& c : s.children)
        collectNames(c, out);
}

// Whether a tag of the template can reach a dataset's rows from the top level. A
// dataset that is also the detail of another (the ledger rows of the account
// card) is named in the sections of its master, where the name means the
// master row's own rows, count and total; the whole list is needed only when
// it is named outside them (its groups hang at the top level only).
bool reachedFromTop(const ReportCost::Section& s, const std::string& name, const std::set<std::string>& masters, bool inMaster)
{
    auto reaches = [&](const std::string& tag) {
        const std::string first = tag.substr(0, tag.find('.'));
        if (first == name + "_Groups")
            return true;
        return !inMaster && (first == name || first == name + "_Count" || first == name + "_Total");
    };
    for (const std::string& v : s.variables)
        if (reaches(v))
            return true;
    for (const ReportCost::Section& c : s.children) {
        if (reaches(c.name))
            return true;
        if (reachedFromTop(c, name, masters, inMaster || masters.count(c.name) > 0))
            return true;
    }
    return false;
}

// The datasets that hold each dataset as their detail rows, at any depth.
void collectMasters(const ReportDataset& ds, std::map<std::string, std::set<std::string>>& out)
{
    for (const ReportDataset::Detail& d : ds.details()) {
        out[utf8(d.dataset->name())].insert(utf8(ds.name()));
        collectMasters(*d.dataset, out);
    }
}

void putMoney(MData& obj, const QString& alias, std::optional<Money> m, const UsedNames& used)
{
    if (used.has(alias))
        put(obj, alias, MData(m ? utf8(SwissAmount(*m)) : std::string()));
    const Money cents = m ? m->roundedToCents() : Money();
    if (const QString abs = alias + QStringLiteral("_Abs"); used.has(abs))
        put(obj, abs, MData(m ? utf8(SwissAmount(cents < Money() ? -cents : cents)) : std::string()));
    if (const QString negative = alias + QStringLiteral("_Negative"); used.has(negative))
        put(obj, negative, MData(cents < Money() ? MData::type::bool_true : MData::type::bool_false));
}

void putValue(MData& obj, const ReportDataset::Field& f, const ReportValue& v, const UsedNames& used)
{
    if (f.kind == ReportDataset::Kind::Money) {
        putMoney(obj, f.alias, std::holds_alternative<std::monostate>(v) ? std::nullopt : std::optional<Money>(moneyOf(v)), used);
        return;
    }
    if (used.has(f.alias))
        put(obj, f.alias, MData(utf8(ReportEscape(plainText(v)))));
}

// The sums of the money fields over some rows, as a template object.
MData totals(const ReportDataset& ds, const std::vector<int>& rows, const UsedNames& used)
{
    MData obj(MData::type::object);
    for (int fi = 0; fi < int(ds.fields().size()); ++fi) {
        const ReportDataset::Field& f = ds.fields()[size_t(fi)];
        if (f.kind != ReportDataset::Kind::Money || !used.anyOf(f))
            continue;
        Money sum;
        for (int r : rows)
            sum = checkedAdd(sum, moneyOf(ds.at(r, fi)));
        putMoney(obj, f.alias, sum, used);
    }
    put(obj, "Count", MData(std::to_string(rows.size())));
    return obj;
}

std::vector<int> allRows(const ReportDataset& ds)
{
    std::vector<int> rows(size_t(ds.rowCount()));
    for (int i = 0; i < ds.rowCount(); ++i)
        rows[size_t(i)] = i;
    return rows;
}

// The template's view of the datasets. A list of rows holds one placeholder a
// row; the row's values (and its detail rows' placeholders) are made when the
// template enters the row and dropped when it leaves it, so that a long report
// never holds the template data of all its rows at once.
class RowContext : public kainjow::mustache::context<std::string> {
public:
    explicit RowContext(const UsedNames& used) : used_(used) {}

    // The list of these rows; rows must outlive the rendering.
    MData rowList(const ReportDataset& ds, const std::vector<int>& rows)
    {
        MData list(MData::type::list);
        if (rows.empty())
            return list;
        // The library hands out its list only as const; the vector itself is ours to fill.
        auto& items = const_cast<kainjow::mustache::basic_list<std::string>&>(list.list_value());
        items.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            items.emplace_back(MData::type::bool_true);
        // The placeholders stay where they are when the list is moved into its place.
        const MData* first = items.data();
        lists_.emplace(first, Source{first + items.size(), &ds, &rows});
        if (!owned_.empty())
            owned_.back().lists.push_back(first);
        return list;
    }
    // Row lists built here hold their row numbers for as long as the rendering.
    const std::vector<int>& keep(std::vector<int>&& rows) { return kept_.emplace_back(std::move(rows)); }

    void push(const MData* data) override
    {
        const MData* row = data;
        owned_.push_back({});
        if (const auto it = sourceOf(data); it != lists_.end()) {
            const int r = (*it->second.rows)[size_t(data - it->first)];
            owned_.back().row = std::make_unique<MData>(MData::type::object);
            fill(*owned_.back().row, *it->second.ds, r);
            row = owned_.back().row.get();
        }
        kainjow::mustache::context<std::string>::push(row);
    }
    void pop() override
    {
        kainjow::mustache::context<std::string>::pop();
        for (const MData* list : owned_.back().lists)
            lists_.erase(list);
        owned_.pop_back();
    }

private:
    struct Source {
        const MData* end;
        const ReportDataset* ds;
        const std::vector<int>* rows;
    };
    struct Pushed {
        std::unique_ptr<MData> row;       // the row made for this entry, if it is one
        std::vector<const MData*> lists;  // the row lists made with it
    };
    using Lists = std::map<const MData*, Source, std::less<const MData*>>;

    // The values of a row and, for each detail dataset, its rows under the row.
    void fill(MData& obj, const ReportDataset& ds, int r)
    {
        for (int fi = 0; fi < int(ds.fields().size()); ++fi)
            putValue(obj, ds.fields()[size_t(fi)], ds.at(r, fi), used_);
        static const std::vector<int> none;
        for (const ReportDataset::Detail& d : ds.details()) {
            const auto& byKey = detailIndex(d);
            const auto it = byKey.find(ds.value(r, d.masterKey));
            const std::vector<int>& rows = it == byKey.end() ? none : it->second;
            const QString name = d.dataset->name();
            put(obj, name, rowList(*d.dataset, rows));
            put(obj, name + QStringLiteral("_Total"), totals(*d.dataset, rows, used_));
            put(obj, name + QStringLiteral("_Count"), MData(std::to_string(rows.size())));
        }
    }
    // The rows of a detail dataset by their link value, made once.
    const std::map<ReportValue, std::vector<int>>& detailIndex(const ReportDataset::Detail& d)
    {
        auto [it, made] = details_.try_emplace(std::make_pair(d.dataset.get(), d.detailKey));
        if (made)
            for (int r = 0; r < d.dataset->rowCount(); ++r)
                it->second[d.dataset->value(r, d.detailKey)].push_back(r);
        return it->second;
    }
    // The row list whose placeholder data is, or the end.
    Lists::const_iterator sourceOf(const MData* data) const
    {
        auto it = lists_.upper_bound(data);
        if (it == lists_.begin())
            return lists_.end();
        --it;
        return std::less<const MData*>()(data, it->second.end) ? it : lists_.end();
    }

    const UsedNames& used_;
    Lists lists_;
    std::vector<Pushed> owned_;
    std::deque<std::vector<int>> kept_;
    std::map<std::pair<const ReportDataset*, QString>, std::map<ReportValue, std::vector<int>>> details_;
};

MData groups(const ReportDataset& ds, RowContext& context, const std::vector<int>& rows, size_t level, const UsedNames& used)
{
    const QStringList& fields = ds.groupLevels()[level];
    std::map<ReportValue, std::vector<int>> byKey;
    for (int r : rows)
        byKey[ds.value(r, fields.front())].push_back(r);
    MData list(MData::type::list);
    auto& items = const_cast<kainjow::mustache::basic_list<std::string>&>(list.list_value());
    // Reserved: the library's values are copied, not moved, when a list grows,
    // and a copy would put the rows' placeholders elsewhere.
    items.reserve(byKey.size());
    for (auto& [key, group] : byKey) {
        const std::vector<int>& members = context.keep(std::move(group));
        MData node(MData::type::object);
        for (const QString& alias : fields) {
            const int fi = ds.fieldIndex(alias);
            if (fi >= 0)
                putValue(node, ds.fields()[size_t(fi)], ds.value(members.front(), alias), used);
        }
        put(node, "Total", totals(ds, members, used));
        put(node, "Count", MData(std::to_string(members.size())));
        put(node, "Rows", context.rowList(ds, members));
        if (level + 1 < ds.groupLevels().size())
            put(node, "Groups", groups(ds, context, members, level + 1, used));
        items.push_back(std::move(node));
    }
    return list;
}

// The HTML as the template engine writes it, gathered into pieces of some
// kilobytes for out, refused as soon as it grows larger than a report may be.
// The engine writes whole texts (a run of the template, a value), so a piece
// never ends inside a character.
struct HtmlOut {
    const std::function<void(QStringView)>& out;
    const QString& path;
    double bytes = 0;
    std::string pending{};
    HtmlOut& operator<<(const std::string& s)
    {
        bytes += double(s.size());
        if (bytes > ReportCost::kMaxOutputBytes)
            throw ReportError(ReportError::Kind::Broken, path,
                              QStringLiteral("the report would be larger than %1 MB.").arg(int(ReportCost::kMaxOutputBytes / 1024 / 1024)));
        pending += s;
        if (pending.size() >= 32 * 1024)
            flush();
        return *this;
    }
    void flush()
    {
        if (pending.empty())
            return;
        out(QString::fromUtf8(pending.data(), qsizetype(pending.size())));
        pending.clear();
    }
};

// Where a report's body starts and ends, found as its text goes by: the body
// starts after the first "<body" tag's ">", and ends at the last "</body".
// Keeps the text before the body and from the last "</body" on.
class BodyFinder {
public:
    void feed(QStringView s)
    {
        const qsizetype at = total_;
        total_ += s.size();
        if (bodyStart_ < 0) {
            const qsizetype from = std::max<qsizetype>(0, pre_.size() - 5);
            pre_ += s;
            if (bodyOpen_ < 0)
                bodyOpen_ = pre_.indexOf(QLatin1String("<body"), from, Qt::CaseInsensitive);
            if (bodyOpen_ >= 0) {
                const qsizetype close = pre_.indexOf(QLatin1Char('>'), std::max(bodyOpen_, from));
                if (close >= 0) {
                    bodyStart_ = close + 1;
                    pre_.truncate(bodyStart_);
                }
            }
        }
        if (end_ >= 0)
            foot_ += s;
        // An end tag may start in the text before this piece.
        const QString window = tail_ + s.toString();
        const qsizetype windowAt = at - tail_.size();
        if (const qsizetype i = window.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive); i >= 0 && windowAt + i > end_) {
            end_ = windowAt + i;
            foot_ = window.mid(i);
        }
        tail_ = window.right(5);
    }
    // The parts once the whole text has gone by; false when there is no body
    // tag, and then the whole text is kept.
    bool finish(QString& head, QString& foot, qsizetype& bodyStart, qsizetype& bodyEnd)
    {
        // Without a body tag (or its ">") the whole text is the body.
        if (bodyStart_ < 0) {
            bodyStart = 0;
            head.clear();
        } else {
            bodyStart = bodyStart_;
            head = pre_;
        }
        if (end_ < bodyStart) {
            bodyEnd = total_;
            foot.clear();
        } else {
            bodyEnd = end_;
            foot = foot_;
        }
        return bodyStart_ >= 0;
    }
    // The whole text when finish found no body.
    const QString& kept() const { return pre_; }

private:
    qsizetype total_ = 0;
    QString pre_;
    qsizetype bodyOpen_ = -1, bodyStart_ = -1;
    qsizetype end_ = -1;
    QString foot_, tail_;
};

std::optional<QString> firstTitle(const QString& html)
{
    static const QRegularExpression titleTag(QStringLiteral("<title>([^<]*)</title>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = titleTag.match(html);
    return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
}

bool looksLikeHtml(const QString& text)
{
    return text.contains(QStringLiteral("<html"), Qt::CaseInsensitive);
}
}  // namespace

ReportError::ReportError(Kind kind, const QString& path, const QString& detail)
    : std::runtime_error((path + QStringLiteral(": ") + detail).toStdString()), kind_(kind), path_(path), detail_(detail)
{
}

QString ReportError::message() const
{
    if (kind_ == Kind::Missing)
        return QStringLiteral("Cannot open the report template \"%1\": %2").arg(path_, detail_);
    return QStringLiteral("The file \"%1\" is not a report template: %2").arg(path_, detail_);
}

ReportDataset::ReportDataset(QString name, std::vector<Field> fields) : name_(std::move(name)), fields_(std::move(fields)) {}

int ReportDataset::fieldIndex(const QString& alias) const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].alias.compare(alias, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

namespace {
// A text's place: its block, its start in the block and its length, 16 bits each.
constexpr qsizetype kTextBlock = 1 << 16;
constexpr std::int64_t kLow16 = 0xFFFF;
}  // namespace

void ReportDataset::addRow(std::vector<ReportValue> values)
{
    values.resize(fields_.size());
    for (ReportValue& v : values) {
        Cell kind = Cell::Empty;
        std::int64_t cell = 0;
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            kind = Cell::Integer;
            cell = *i;
        } else if (const auto* m = std::get_if<Money>(&v)) {
            kind = Cell::Money;
            cell = m->raw();
        } else if (const auto* d = std::get_if<QDate>(&v)) {
            kind = Cell::Date;
            cell = d->toJulianDay();
        } else if (auto* t = std::get_if<QString>(&v)) {
            if (t->size() < kTextBlock) {
                if (texts_.empty() || texts_.back().size() + t->size() >= kTextBlock) {
                    texts_.emplace_back();
                    texts_.back().reserve(kTextBlock);
                }
                QString& block = texts_.back();
                kind = Cell::Text;
                cell = (std::int64_t(texts_.size() - 1) << 32) | (std::int64_t(block.size()) << 16) | std::int64_t(t->size());
                block += *t;
            } else {
                kind = Cell::LongText;
                cell = std::int64_t(longTexts_.size());
                longTexts_.push_back(std::move(*t));
            }
        }
        kinds_.push_back(kind);
        cells_.push_back(cell);
    }
    ++rows_;
}

ReportValue ReportDataset::at(int row, int field) const
{
    const size_t i = size_t(row) * fields_.size() + size_t(field);
    const std::int64_t cell = cells_[i];
    switch (kinds_[i]) {
    case Cell::Empty:
        return {};
    case Cell::Integer:
        return cell;
    case Cell::Money:
        return Money::fromRaw(cell);
    case Cell::Date:
        return QDate::fromJulianDay(cell);
    case Cell::Text:
        return texts_[size_t(cell >> 32)].mid(qsizetype((cell >> 16) & kLow16), qsizetype(cell & kLow16));
    case Cell::LongText:
        return longTexts_[size_t(cell)];
    }
    return {};
}

ReportValue ReportDataset::value(int row, const QString& alias) const
{
    const int fi = fieldIndex(alias);
    if (fi < 0 || row < 0 || row >= rowCount())
        return {};
    return at(row, fi);
}

void ReportDataset::addDetail(std::shared_ptr<const ReportDataset> detail, QString masterKey, QString detailKey)
{
    details_.push_back({std::move(detail), std::move(masterKey), std::move(detailKey)});
}

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile())
        throw ReportError(ReportError::Kind::Missing, path, QStringLiteral("the file does not exist."));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(ReportError::Kind::Missing, path, f.errorString());
    // A report layout is a few kilobytes; a file this large is something else,
    // and laying it out alone would take minutes.
    constexpr qint64 kMaxTemplateBytes = 1024 * 1024;
    if (f.size() > kMaxTemplateBytes)
        throw ReportError(ReportError::Kind::Broken, path, QStringLiteral("the file is too large for a report template."));
    const QByteArray bytes = f.readAll();
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError())
        throw ReportError(ReportError::Kind::Broken, path, QStringLiteral("it is not UTF-8 text."));
    return fromText(text, path);
}

ReportTemplate ReportTemplate::fromText(const QString& text, const QString& origin)
{
    if (!looksLikeHtml(text))
        throw ReportError(ReportError::Kind::Broken, origin, QStringLiteral("it holds no HTML."));
    ReportTemplate t;
    t.path_ = origin;
    t.text_ = text.toStdString();
    // Before the template engine reads it: the engine follows the nesting as deep as it goes.
    if (const QString fault = ReportCost::Parse(t.text_, t.sections_); !fault.isEmpty())
        throw ReportError(ReportError::Kind::Broken, origin, fault);
    kainjow::mustache::mustache m(t.text_);
    if (!m.is_valid())
        throw ReportError(ReportError::Kind::Broken, origin, QString::fromStdString(m.error_message()));
    return t;
}

QString ReportTemplate::render(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info) const
{
    QString html;
    write(datasets, info, [&html](QStringView piece) { html += piece; });
    return html;
}

void ReportTemplate::write(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info,
                           const std::function<void(QStringView)>& out) const
{
    if (const QString fault = ReportCost::Check(sections_, datasets); !fault.isEmpty())
        throw ReportError(ReportError::Kind::Broken, path_, fault);
    writeGuarded(datasets, info, out);
}

void ReportTemplate::writeGuarded(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info,
                                  const std::function<void(QStringView)>& out) const
{
    try {
        writeChecked(datasets, info, out);
    } catch (const ReportError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ReportError(ReportError::Kind::Broken, path_, QStringLiteral("the report needs more memory than there is."));
    } catch (const std::exception& e) {
        throw ReportError(ReportError::Kind::Broken, path_, QStringLiteral("it cannot be printed: %1.").arg(QString::fromUtf8(e.what())));
    }
}

ReportHtml ReportTemplate::prepare(std::vector<std::shared_ptr<const ReportDataset>> datasets, const ReportInfo& info) const
{
    // The cost is the same each time: the template and the datasets do not change.
    if (const QString fault = ReportCost::Check(sections_, datasets); !fault.isEmpty())
        throw ReportError(ReportError::Kind::Broken, path_, fault);
    auto self = std::make_shared<const ReportTemplate>(*this);
    return ReportHtml([self, datasets = std::move(datasets), info](const std::function<void(QStringView)>& out) {
        self->writeGuarded(datasets, info, out);
    });
}

void ReportTemplate::writeChecked(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info,
                                  const std::function<void(QStringView)>& out) const
{
    kainjow::mustache::mustache m(text_);
    // Values are escaped when they enter the data, so that triple-brace tags
    // print them escaped too.
    m.set_custom_escape([](const std::string& s) { return s; });
    UsedNames used;
    collectNames(sections_, used.names);
    MData root(MData::type::object);
    put(root, "PrintDate", MData(utf8(dateText(info.printDate))));
    std::map<std::string, std::set<std::string>> masters;
    for (const auto& ds : datasets)
        collectMasters(*ds, masters);
    RowContext context(used);
    for (const auto& ds : datasets) {
        // The ledger rows of the card report are reached under their accounts.
        if (const auto it = masters.find(utf8(ds->name()));
            it != masters.end() && !reachedFromTop(sections_, it->first, it->second, false))
            continue;
        const std::vector<int>& rows = context.keep(allRows(*ds));
        const QString n = ds->name();
        if (!ds->groupLevels().empty())
            put(root, n + QStringLiteral("_Groups"), groups(*ds, context, rows, 0, used));
        put(root, n, context.rowList(*ds, rows));
        put(root, n + QStringLiteral("_Count"), MData(std::to_string(rows.size())));
        put(root, n + QStringLiteral("_Total"), totals(*ds, rows, used));
    }
    context.push(&root);
    HtmlOut html{out, path_};
    m.render(context, html);
    if (!m.is_valid())
        throw ReportError(ReportError::Kind::Broken, path_, QString::fromStdString(m.error_message()));
    html.flush();
}

ReportHtml::ReportHtml(const QString& html) : whole_(html)
{
    const qsizetype open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    bodyStart_ = open < 0 ? 0 : html.indexOf(QLatin1Char('>'), open) + 1;
    bodyEnd_ = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    if (bodyEnd_ < bodyStart_)
        bodyEnd_ = html.size();
    head_ = html.left(bodyStart_);
    foot_ = html.mid(bodyEnd_);
}

ReportHtml::ReportHtml(Writer writer)
{
    BodyFinder finder;
    writer([&finder](QStringView piece) { finder.feed(piece); });
    // A text without a body tag is kept whole: its parts are found as in any held text.
    if (!finder.finish(head_, foot_, bodyStart_, bodyEnd_)) {
        *this = ReportHtml(finder.kept());
        return;
    }
    write_ = std::move(writer);
}

void ReportHtml::writeBody(const std::function<void(QStringView)>& out) const
{
    if (!write_) {
        if (bodyEnd_ > bodyStart_)
            out(QStringView(whole_).mid(bodyStart_, bodyEnd_ - bodyStart_));
        return;
    }
    qsizetype at = 0;
    write_([&](QStringView piece) {
        const qsizetype from = std::max(at, bodyStart_), to = std::min(at + piece.size(), bodyEnd_);
        if (to > from)
            out(piece.mid(from - at, to - from));
        at += piece.size();
    });
}

QString ReportHtml::text() const
{
    if (!write_)
        return whole_;
    QString html;
    write_([&html](QStringView piece) { html += piece; });
    return html;
}

QString ReportHtml::title() const
{
    if (!write_)
        return firstTitle(whole_).value_or(QString());
    // A title in the head is the first one of the text.
    if (const std::optional<QString> t = firstTitle(head_))
        return *t;
    return firstTitle(text()).value_or(QString());
}

QString ReportEscape(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    // A text of several lines (a reminder text, an address) prints them as lines.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    out.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}
