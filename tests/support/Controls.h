#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

// The control of a window with that object name, as the tests drive it; a missing
// control is a failure of the test that asked for it.
template <class W>
W* child(QObject* parent, const char* name)
{
    W* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}
