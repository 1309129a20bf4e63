#pragma once

#include <QString>

// True when `name` (already trimmed by the caller) can stand as one file name in a
// folder: not empty, not "." or "..", valid Unicode, without path separators and
// without control or invisible formatting characters that change how it reads.
bool IsPlainFileName(const QString& name);
