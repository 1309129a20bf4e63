#pragma once

class Connection;

// Creates the indexes that books written by earlier versions of the program lack.
// Every index here is also in the template, so new books have them already and
// the call costs one look at the schema; books without one build it once, the
// first time they are opened. Books that cannot be written keep working without
// the index; returns how many indexes could not be created.
int CreateMissingIndexes(Connection& db);
