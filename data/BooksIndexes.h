#pragma once

class Connection;

// Creates the indexes that books written by earlier versions of the program lack.
// Every index here is also in the template, so new books have them already and
// the call costs one look at the schema; books without one build it once, the
// first time they are opened. Throws DbError when the books cannot be written.
void CreateMissingIndexes(Connection& db);
