#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

class ReportDataset;

// What a report template may cost. A template is data from outside (a design
// file of the user's own): its sections nest only so deep, no list section opens
// inside a section of the same list (which would repeat the whole list for each
// of its rows, again and again), and what it would print is bounded before any of
// it is rendered.
namespace ReportCost {
inline constexpr int kMaxSectionDepth = 16;
inline constexpr double kMaxOutputBytes = 50.0 * 1024 * 1024;
// Entries into section bodies, also of bodies that print nothing.
inline constexpr double kMaxIterations = 20'000'000;
inline constexpr int kMaxPages = 5000;

// The sections of a template as they nest, with what each body prints itself.
struct Section {
    std::string name;
    bool inverted = false;
    double textBytes = 0;
    std::vector<std::string> variables;
    std::vector<Section> children;
};

// Reads the section tree of a template, following changes of the tag delimiters
// as the template engine does; returns what is wrong with it (nesting too deep,
// delimiters that cannot be read), or an empty text.
QString Parse(const std::string& text, Section& root);

// What rendering the template over the datasets would cost at most; returns the
// reason it would cost too much, or an empty text.
QString Check(const Section& root, const std::vector<std::shared_ptr<const ReportDataset>>& datasets);
}  // namespace ReportCost
