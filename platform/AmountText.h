#pragma once

#include "data/Money.h"

#include <QString>

// An amount as people in Switzerland read it: two decimals, an apostrophe
// between thousands and a leading minus ("-1'234.50"); a value that rounds to
// zero shows without a sign. Grids and printed reports share it.
QString SwissAmount(Money value);
