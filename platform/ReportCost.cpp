/*
 * Estimates, before anything is rendered, what a template would cost over given datasets. Parse
 * reads the Mustache text into a tree of sections. Each section counts its literal bytes and the
 * names it prints, and Parse refuses unreadable delimiters and nesting past kMaxSectionDepth.
 * Check then measures the datasets into a Shape: list sizes keyed by their path of list names, and
 * the widest printed value per name. A Walk multiplies the tree through these sizes and returns
 * the first fault, or an empty string when the cost stays within the limits.
 */
#include "platform/ReportCost.h"

#include "platform/Report.h"

#include <QStringList>
#include <algorithm>
#include <map>

namespace ReportCost {
namespace {
std::string trimmed(const std::string& s)
{
    // Whitespace here is spaces, tabs and line ends only; an all-blank string yields an empty
    // result.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

using Path = std::vector<std::string>;

// One list of the data under its path of list names from the top: its largest
// instance, and the most items all its instances below one item of the list
// above hold together.
struct ListShape {
    // Items in the biggest single instance; used when the list is entered from further out than
    // its own parent item.
    double largest = 0;
    // Items of all instances together under one item of the parent list; used when the list is
    // entered from that item.
    double family = 0;
};

// Upper bounds drawn from the data: list sizes by path, and value widths by name whatever the
// path.
struct Shape {
    std::map<Path, ListShape> lists;
    std::map<std::string, double> valueBytes;  // the longest value printed under a name

    void noteValue(const QString& name, double bytes)
    {
        double& v = valueBytes[name.toStdString()];
        v = std::max(v, bytes);
    }
};

std::string key(const QString& s) { return s.toStdString(); }

// Text fields are measured as their longest escaped UTF-8 length over all rows; money and its _Abs
// form are charged a fixed 32 bytes, integers and dates 20.
void noteFields(Shape& shape, const ReportDataset& ds)
{
    for (const ReportDataset::Field& f : ds.fields()) {
        switch (f.kind) {
        case ReportDataset::Kind::Text: {
            double longest = 0;
            for (int r = 0; r < ds.rowCount(); ++r)
                if (const ReportValue v = ds.value(r, f.alias); const auto* s = std::get_if<QString>(&v))
                    longest = std::max(longest, double(ReportEscape(*s).toUtf8().size()));
            shape.noteValue(f.alias, longest);
            break;
        }
        case ReportDataset::Kind::Money:
            for (const QString& suffix : {QString(), QStringLiteral("_Abs")})
                shape.noteValue(f.alias + suffix, 32);
            break;
        case ReportDataset::Kind::Integer:
        case ReportDataset::Kind::Date:
            shape.noteValue(f.alias, 20);
            break;
        }
    }
}

// The detail lists of the rows of ds, which sit in a list at path.
void noteRows(Shape& shape, const ReportDataset& ds, const Path& path)
{
    for (const ReportDataset::Detail& d : ds.details()) {
        // Counts detail rows per key value; detail keys 7, 7, 9 give {7: 2, 9: 1}.
        std::map<ReportValue, double> perKey;
        for (int r = 0; r < d.dataset->rowCount(); ++r)
            perKey[d.dataset->value(r, d.detailKey)] += 1;
        ListShape s;
        // For master keys 7, 7, 8 this gives largest 2 and family 4: a repeated master key counts
        // its details again, and a key without details adds nothing.
        for (int r = 0; r < ds.rowCount(); ++r) {
            const auto it = perKey.find(ds.value(r, d.masterKey));
            if (it == perKey.end())
                continue;
            s.largest = std::max(s.largest, it->second);
            s.family += it->second;
        }
        Path child = path;
        child.push_back(key(d.dataset->name()));
        // When the same path is reached again, each measure keeps its larger value instead of
        // being overwritten.
        ListShape& known = shape.lists[child];
        known.largest = std::max(known.largest, s.largest);
        known.family = std::max(known.family, s.family);
        noteFields(shape, *d.dataset);
        noteRows(shape, *d.dataset, child);
    }
}

void noteGroups(Shape& shape, const ReportDataset& ds)
{
    const auto& levels = ds.groupLevels();
    if (levels.empty())
        return;
    // Group aliases that are not fields still get width 0, so Walk charges nothing for them
    // instead of its default 20 bytes.
    for (const QStringList& level : levels)
        for (const QString& alias : level)
            if (ds.fieldIndex(alias) < 0)
                shape.noteValue(alias, 0);
    // The rows of each group at each level, by the keys of that level and the ones above.
    Path path{key(ds.name() + QStringLiteral("_Groups"))};
    // Level l keys a row by the first aliases of levels 0..l. With levels Region then City, the
    // rows (N,A), (N,A), (N,B), (S,A) give the level-1 groups (N,A): 2, (N,B): 1 and (S,A): 1.
    for (size_t l = 0; l < levels.size(); ++l) {
        std::map<std::vector<ReportValue>, double> members;
        std::map<std::vector<ReportValue>, std::map<ReportValue, int>> children;
        for (int r = 0; r < ds.rowCount(); ++r) {
            std::vector<ReportValue> k;
            for (size_t i = 0; i <= l; ++i)
                k.push_back(ds.value(r, levels[i].front()));
            members[k] += 1;
            if (l + 1 < levels.size())
                children[k][ds.value(r, levels[l + 1].front())] += 1;
        }
        // Only the outermost groups form a list directly under the top; its largest and family are
        // both the number of groups.
        if (l == 0)
            shape.lists[path] = {double(members.size()), double(members.size())};
        double largestGroup = 0;
        for (const auto& [k, n] : members)
            largestGroup = std::max(largestGroup, n);
        Path rows = path;
        rows.push_back("Rows");
        // At most the largest group's rows in one instance, and all of the dataset's rows across
        // all groups.
        shape.lists[rows] = {largestGroup, double(ds.rowCount())};
        noteRows(shape, ds, rows);
        // Largest is the most distinct next-level keys under one group, family their sum; in the
        // example, N has 2 and S has 1, giving {2, 3}.
        if (l + 1 < levels.size()) {
            double largestChildren = 0;
            double allChildren = 0;
            for (const auto& [k, c] : children) {
                largestChildren = std::max(largestChildren, double(c.size()));
                allChildren += double(c.size());
            }
            // The next level's Rows and Groups lists then nest under this Groups path.
            path.push_back("Groups");
            shape.lists[path] = {largestChildren, allChildren};
        }
    }
}

struct Frame {
    Path path;     // the list whose item is the innermost context
    double outer;  // how often the list's instances are entered
};

struct Walk {
    const Shape& shape;
    double bytes = 0;
    double iterations = 0;
    QString fault;

    double valueBytes(const std::string& name) const
    {
        const auto it = shape.valueBytes.find(name);
        // A name without a measured width, such as one no dataset offers, is charged 20 bytes.
        return it != shape.valueBytes.end() ? it->second : 20;
    }

    // mult is how often this body prints in all; its text and names are charged that many times
    // and the limits are checked before any child is walked.
    void body(const Section& s, double mult, const Frame& frame)
    {
        if (!fault.isEmpty())
            return;
        iterations += mult;
        bytes += mult * s.textBytes;
        for (const std::string& v : s.variables)
            bytes += mult * valueBytes(v);
        if (bytes > kMaxOutputBytes) {
            fault = QStringLiteral("the report would be larger than %1 MB.").arg(int(kMaxOutputBytes / 1024 / 1024));
            return;
        }
        if (iterations > kMaxIterations) {
            fault = QStringLiteral("its sections would repeat the rows more than %1 million times.").arg(int(kMaxIterations / 1e6));
            return;
        }
        for (const Section& c : s.children)
            section(c, mult, frame);
    }

    void section(const Section& s, double mult, const Frame& frame)
    {
        // A name is looked up in the innermost context first, then outwards.
        for (size_t n = frame.path.size() + 1; n-- > 0;) {
            Path q(frame.path.begin(), frame.path.begin() + std::ptrdiff_t(n));
            q.push_back(s.name);
            const auto it = shape.lists.find(q);
            if (it == shape.lists.end())
                continue;
            // A match that is a prefix of the frame path, such as {A} inside {A, B}, is a list
            // already being iterated.
            if (std::equal(q.begin(), q.end(), frame.path.begin(), frame.path.begin() + std::ptrdiff_t(std::min(q.size(), frame.path.size())))
                && q.size() <= frame.path.size()) {
                fault = QStringLiteral("the section \"%1\" opens inside itself.").arg(QString::fromStdString(s.name));
                return;
            }
            // An inverted section prints only when its list is empty, so it keeps the multiplier
            // and frame.
            if (s.inverted) {
                body(s, mult, frame);
                return;
            }
            // frame.outer * family ignores mult: the instances under all frame.outer entries
            // together hold no more than the family, so outer 1 and family 4 give 4 prints.
            if (n == frame.path.size()) {
                // The list of the item at hand: its instances split the family.
                body(s, frame.outer * it->second.family, Frame{q, frame.outer});
            } else {
                // A list further out: all of it again for each entry here.
                body(s, mult * it->second.largest, Frame{q, mult});
            }
            return;
        }
        // An object, a flag, a text or nothing: the body prints once at most.
        body(s, mult, frame);
    }
};
}  // namespace

QString Parse(const std::string& text, Section& root)
{
    // The stack holds the open sections with root at the bottom; a closing tag pops without
    // comparing names, and closers at the root are ignored.
    std::vector<Section*> stack{&root};
    std::string open = "{{";
    std::string close = "}}";
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find(open, pos);
        if (at == std::string::npos) {
            stack.back()->textBytes += double(text.size() - pos);
            break;
        }
        stack.back()->textBytes += double(at - pos);
        const size_t inner = at + open.size();
        // A triple tag ends with "}" before the close delimiter, and always counts as a printed
        // value.
        const bool triple = text.compare(inner, 1, "{") == 0;
        const std::string end = triple ? "}" + close : close;
        const size_t stop = text.find(end, inner + (triple ? 1 : 0));
        if (stop == std::string::npos)
            break;  // the template engine reports the unclosed tag
        const size_t from = inner + (triple ? 1 : 0);
        const std::string content = trimmed(text.substr(from, stop - from));
        pos = stop + end.size();
        // The tag's kind is the first character of its trimmed content; empty and triple tags
        // count as values.
        const char kind = triple || content.empty() ? 'v' : content[0];
        switch (kind) {
        case '=': {
            // New delimiters, "{{=<% %>=}}": the rest is read with them.
            std::string delimiters = content.substr(1);
            if (!delimiters.empty() && delimiters.back() == '=')
                delimiters.pop_back();
            delimiters = trimmed(delimiters);
            const size_t gap = delimiters.find_first_of(" \t");
            if (gap == std::string::npos)
                return QStringLiteral("it sets tag delimiters that cannot be read.");
            open = trimmed(delimiters.substr(0, gap));
            close = trimmed(delimiters.substr(gap));
            if (open.empty() || close.empty())
                return QStringLiteral("it sets tag delimiters that cannot be read.");
            break;
        }
        case '#':
        case '^': {
            Section s;
            s.name = trimmed(content.substr(1));
            s.inverted = kind == '^';
            stack.back()->children.push_back(std::move(s));
            stack.push_back(&stack.back()->children.back());
            // The depth is the number of open sections above the root, checked right after each
            // opening.
            if (int(stack.size()) - 1 > kMaxSectionDepth)
                return QStringLiteral("its sections nest deeper than %1 levels.").arg(kMaxSectionDepth);
            break;
        }
        case '/':
            if (stack.size() > 1)
                stack.pop_back();
            break;
        case '!':
        case '>':
            break;  // comments, and partials, which print nothing here
        case '&':
            stack.back()->variables.push_back(trimmed(content.substr(1)));
            break;
        default:
            // Any other tag is a printed name, looked up later by its whole trimmed text.
            stack.back()->variables.push_back(content);
            break;
        }
    }
    // Sections still open at the end of the text are kept as they are.
    return QString();
}

// Each dataset is a list at the top under its own name, with a single instance holding all its
// rows; PrintDate is charged 10 bytes.
QString Check(const Section& root, const std::vector<std::shared_ptr<const ReportDataset>>& datasets)
{
    Shape shape;
    shape.noteValue(QStringLiteral("PrintDate"), 10);
    for (const auto& ds : datasets) {
        const Path rows{key(ds->name())};
        shape.lists[rows] = {double(ds->rowCount()), double(ds->rowCount())};
        noteFields(shape, *ds);
        noteRows(shape, *ds, rows);
        noteGroups(shape, *ds);
    }
    // The walk starts at the root with one print and an empty frame whose outer is 1.
    Walk walk{shape, 0, 0, QString()};
    walk.body(root, 1, Frame{{}, 1});
    return walk.fault;
}
}  // namespace ReportCost
