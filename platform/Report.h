#pragma once

#include "data/Money.h"
#include "platform/ReportCost.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

// A failure to load a report template: the file is missing or unreadable, or it
// is not a template this program can print (not HTML, broken sections).
class ReportError : public std::runtime_error {
public:
    enum class Kind { Missing, Broken };
    ReportError(Kind kind, const QString& path, const QString& detail);
    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }
    // The text shown to the person: names the file and what is wrong with it.
    QString message() const;

private:
    Kind kind_;
    QString path_;
    QString detail_;
};

// One value of a report field; the field's kind says how it prints.
using ReportValue = std::variant<std::monostate, std::int64_t, Money, QDate, QString>;

// A named dataset as templates see it: fields under their aliases, rows in the
// order the dataset delivers them, optional group levels and detail datasets.
class ReportDataset {
public:
    enum class Kind { Text, Integer, Money, Date };
    struct Field {
        QString alias;
        Kind kind;
    };

    ReportDataset(QString name, std::vector<Field> fields);

    const QString& name() const { return name_; }
    const std::vector<Field>& fields() const { return fields_; }
    int fieldIndex(const QString& alias) const;  // -1 when absent

    // Values in field order; missing trailing values stay empty.
    void addRow(std::vector<ReportValue> values);
    int rowCount() const { return rows_; }
    ReportValue value(int row, const QString& alias) const;
    // The value of field number `field` (in field order) of a row.
    ReportValue at(int row, int field) const;

    // Group levels, outermost first. The first alias of a level is its key; the
    // others are printed in its header. Groups are ordered by key.
    void setGroupLevels(std::vector<QStringList> levels) { levels_ = std::move(levels); }
    const std::vector<QStringList>& groupLevels() const { return levels_; }

    // Rows of detail whose detailKey equals a row's masterKey sit under that row.
    void addDetail(std::shared_ptr<const ReportDataset> detail, QString masterKey, QString detailKey);
    struct Detail {
        std::shared_ptr<const ReportDataset> dataset;
        QString masterKey;
        QString detailKey;
    };
    const std::vector<Detail>& details() const { return details_; }

private:
    QString name_;
    std::vector<Field> fields_;
    // The cells row by row, each as its kind and eight bytes: the number, the
    // amount's raw value, the date's day number, or where its text is; a long
    // report's rows are most of its memory. They grow in blocks, never by
    // doubling. The texts follow one another in blocks of 64K characters; a
    // longer text is kept on its own.
    enum class Cell : std::uint8_t { Empty, Integer, Money, Date, Text, LongText };
    int rows_ = 0;
    std::deque<Cell> kinds_;
    std::deque<std::int64_t> cells_;
    std::vector<QString> texts_;
    std::vector<QString> longTexts_;
    std::vector<QStringList> levels_;
    std::vector<Detail> details_;
};

// What the template knows besides its datasets.
struct ReportInfo {
    QDate printDate;
};

class ReportHtml;

// A report template: HTML with Mustache sections over the datasets. A template is
// data only: it can neither run code nor read files (no partials, no lambdas;
// the document it becomes loads no resources), and every value it prints is
// HTML-escaped, also in triple-brace tags. What it may cost is bounded (see
// ReportCost): a template that nests too deep, opens a list inside itself or
// would print too much is refused with the reason before anything is rendered.
//
// What a template sees, for a dataset named N:
//   {{#N}} ... {{/N}}         every row; a field by its alias, {{Account_No}}
//   {{N_Count}}               the number of rows
//   {{#N_Total}}..{{/N_Total}} the sums of the money fields over all rows
//   {{#N_Groups}}             the outermost groups, each with its header fields,
//       {{#Total}}, {{#Groups}} (the next level), {{#Rows}} (its rows), {{Count}}
//   in a row, every detail dataset D as {{#D}} with its rows and {{#D_Total}}.
// A money field F also offers F_Abs (without sign) and the section F_Negative.
// Top level: {{PrintDate}}.
class ReportTemplate {
public:
    // Throws ReportError: Missing for a file that is not there or cannot be read,
    // Broken for one that is not a report template.
    static ReportTemplate load(const QString& path);
    // Throws ReportError(Broken) with origin as its path.
    static ReportTemplate fromText(const QString& text, const QString& origin);

    const QString& path() const { return path_; }
    // The HTML of the report. Throws ReportError(Broken) when the template would
    // cost too much over these datasets, and for every failure while rendering.
    QString render(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info) const;
    // The same HTML, handed to out piece by piece as it is written, so that it
    // need not be held whole. Throws as render does.
    void write(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info,
               const std::function<void(QStringView)>& out) const;
    // The report ready to print: written once here, so that whatever would make
    // it fail throws now, as render does, and written again each time it is
    // printed. The datasets are kept with it.
    ReportHtml prepare(std::vector<std::shared_ptr<const ReportDataset>> datasets, const ReportInfo& info) const;

private:
    ReportTemplate() = default;
    // write, without the check of the cost.
    void writeGuarded(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info,
                      const std::function<void(QStringView)>& out) const;
    void writeChecked(const std::vector<std::shared_ptr<const ReportDataset>>& datasets, const ReportInfo& info,
                      const std::function<void(QStringView)>& out) const;
    QString path_;
    std::string text_;
    ReportCost::Section sections_;
};

// The HTML of a report: a text held whole, or written again from its template
// and datasets each time it is asked for, so that printing a long report never
// holds its whole text. Its parts are those a printer lays out: the head (up to
// and with the body's opening tag), the body, and the foot (from the last
// "</body" on).
class ReportHtml {
public:
    using Writer = std::function<void(const std::function<void(QStringView)>&)>;
    ReportHtml() = default;
    // A text held whole (a grid's print, a test's report); implicit, as a text is one.
    ReportHtml(const QString& html);
    // The text that writer hands to its argument in pieces, as often as it is
    // called; it is called once here to find the parts, and what it throws
    // goes to the caller.
    explicit ReportHtml(Writer writer);

    const QString& head() const { return head_; }
    const QString& foot() const { return foot_; }
    // Hands the body to out in pieces, in order.
    void writeBody(const std::function<void(QStringView)>& out) const;
    // The whole text.
    QString text() const;
    // The text of the first <title> element; empty when there is none.
    QString title() const;

private:
    QString whole_;  // a text held whole
    Writer write_;   // else the writer of the whole text
    QString head_, foot_;
    qsizetype bodyStart_ = 0, bodyEnd_ = 0;  // the body's place in the whole text
};

// Escapes the five characters HTML gives meaning to; line breaks become breaks.
QString ReportEscape(const QString& text);
