#pragma once

#include <QString>
#include <algorithm>
#include <cstddef>
#include <vector>

// The order of every sorted picker: case-insensitive, then case-sensitive, and
// items with the same text keep the order they were added in.
inline bool PickerTextLess(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// One item of a picker: its text and the object attached to it.
template <class Obj>
struct PickItem {
    QString text;
    Obj object{};
};

// The item list of a picker, kept in picker order by the item's text member (or
// in the order added). Adding only appends; the list puts the new items in place
// once, the next time it is read, so filling it with n items costs n log n, not
// n^2. A tracked index (the picker's selection) follows its item.
template <class Item, QString Item::*Text = &Item::text>
class SortedItems {
public:
    explicit SortedItems(bool sorted = true) : sorted_(sorted) {}

    bool sorted() const { return sorted_; }
    void clear()
    {
        items_.clear();
        settledCount_ = 0;
    }
    // Appends an item; it takes its place when the list is next read.
    void add(Item item)
    {
        items_.push_back(std::move(item));
        if (!sorted_)
            settledCount_ = items_.size();
    }
    // Takes items that stand in picker order already (a list sorted elsewhere by
    // the same order); nothing is sorted again.
    void assignInOrder(std::vector<Item> items)
    {
        items_ = std::move(items);
        settledCount_ = items_.size();
    }
    // The items in picker order; settles pending additions first.
    const std::vector<Item>& items(int& tracked) const
    {
        settle(tracked);
        return items_;
    }
    int count() const { return int(items_.size()); }
    // First item with exactly this text (case-sensitive), -1 when absent.
    int indexOf(const QString& text, int& tracked) const
    {
        settle(tracked);
        if (!sorted_) {
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].*Text == text)
                    return int(i);
            return -1;
        }
        auto it = std::lower_bound(items_.begin(), items_.end(), text,
                                   [](const Item& item, const QString& t) { return PickerTextLess(item.*Text, t); });
        for (; it != items_.end() && !PickerTextLess(text, (*it).*Text); ++it)
            if ((*it).*Text == text)
                return int(it - items_.begin());
        return -1;
    }

private:
    // Sorts the items added since the last read and merges them in; equal texts
    // keep the order added, and the tracked index moves with its item.
    void settle(int& tracked) const
    {
        if (settledCount_ == items_.size())
            return;
        auto& v = const_cast<std::vector<Item>&>(items_);
        const bool keep = tracked >= 0 && tracked < int(settledCount_);
        QString keptText;
        std::size_t sameBefore = 0;  // items with the kept text in front of it
        if (keep) {
            keptText = v[std::size_t(tracked)].*Text;
            for (int i = tracked - 1; i >= 0 && v[std::size_t(i)].*Text == keptText; --i)
                ++sameBefore;
        }
        auto less = [](const Item& a, const Item& b) { return PickerTextLess(a.*Text, b.*Text); };
        const auto mid = v.begin() + std::ptrdiff_t(settledCount_);
        std::stable_sort(mid, v.end(), less);
        std::inplace_merge(v.begin(), mid, v.end(), less);
        settledCount_ = v.size();
        if (keep) {
            // Earlier items come first among equals, so the kept item is the
            // (sameBefore + 1)-th item with its text.
            auto it = std::lower_bound(v.begin(), v.end(), keptText,
                                       [](const Item& item, const QString& t) { return PickerTextLess(item.*Text, t); });
            tracked = int(it - v.begin()) + int(sameBefore);
        }
    }

    std::vector<Item> items_;
    mutable std::size_t settledCount_ = 0;
    bool sorted_;
};
