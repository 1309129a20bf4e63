#pragma once

#include <functional>

class Connection;

// Told before each index is built (done of count) and once more when all are
// (count of count); never told when nothing is missing.
using IndexProgress = std::function<void(int done, int count)>;

// Creates the indexes that books written by earlier versions of the program lack.
// Every index here is also in the template, so new books have them already and
// the call costs one look at the schema; books without one build it once, the
// first time they are opened. Books that cannot be written keep working without
// the index; returns how many indexes could not be created.
int CreateMissingIndexes(Connection& db, const IndexProgress& progress = {});
