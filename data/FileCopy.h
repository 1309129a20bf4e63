#pragma once

#include <QString>

// Byte copy of a file through a temporary file in the destination folder that
// replaces the destination only when the whole copy succeeded, so a failed copy
// never leaves a partial file behind. True on success.
bool CopyFile(const QString& source, const QString& destination);
