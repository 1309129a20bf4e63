#pragma once

#include "posting/BatchPosting.h"

class QWidget;

// Batches longer than this show a progress dialog with Cancel while they post.
constexpr int kBatchProgressThreshold = 300;

// Posts the batch; a long batch shows its progress over `parent` and may be
// cancelled, which stops at the next row that does not split a composed
// document: every row is then either posted or still in the batch.
BatchPosting::Result RunBatchPosting(QWidget* parent, BatchPosting& posting, BatchPosting::Options options);
