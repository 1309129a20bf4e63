/*
 * Posts the batch through BatchPosting, showing a window-modal progress dialog only when the batch
 * has more rows than kBatchProgressThreshold. The dialog's lifetime is held by a unique_ptr for
 * the duration of the call. The options' progress hook is replaced by a wrapper that moves the
 * dialog forward, still calls the caller's own hook and turns Cancel into a false return, which
 * asks the posting to stop.
 */
#include "posting/ui/BatchPostingRun.h"

#include <QProgressDialog>
#include <algorithm>
#include <memory>

BatchPosting::Result RunBatchPosting(QWidget* parent, BatchPosting& posting, BatchPosting::Options options)
{
    const int total = BatchPosting::batchSize(posting.app());
    std::unique_ptr<QProgressDialog> dialog;
    if (total > kBatchProgressThreshold) {
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("Posting the batch ..."), QStringLiteral("Cancel"), 0,
                                                   total, parent);
        dialog->setObjectName(QStringLiteral("BatchPostingProgress"));
        dialog->setWindowTitle(QStringLiteral("Book batch"));
        dialog->setAccessibleName(QStringLiteral("Posting progress"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setValue(0);
        // The caller's own progress hook still runs, e.g. in tests.
        auto outer = options.progress;
        // Limits the dialog to about 200 updates. For example, 1000 rows give a step of 5, and the
        // last row always updates.
        const int step = std::max(1, total / 200);
        options.progress = [d = dialog.get(), outer, step](int done, int all) {
            if (done % step == 0 || done == all)
                d->setValue(done);  // a window-modal dialog handles its events here, Cancel included
            // A false from the caller's hook stops the posting even when Cancel was not pressed.
            if (outer && !outer(done, all))
                return false;
            return !d->wasCanceled();
        };
    }
    BatchPosting::Result r = posting.bBookingOutClick(options);
    if (dialog)
        dialog->close();
    return r;
}
