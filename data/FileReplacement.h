#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A file that takes the place of the one at its path only once it is complete.
// Everything is written to a temporary file in the target's folder; commit()
// checks that every write and the close succeeded, syncs the data to the disk
// and renames the temporary file over the target. Any failure, and a
// replacement that is never committed, removes the temporary file and leaves
// an earlier file at the path as it was.
//
// Writers that take a device write to device(); writers that open a path
// themselves (the spreadsheet library) write to temporaryPath(), close it, and
// report their own failure through fail().
class FileReplacement {
public:
    explicit FileReplacement(QString target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file; false with reason() when the folder takes none.
    bool open();
    // Open for writing after open(); every write goes through write().
    QIODevice& device() { return sink_; }
    const QString& temporaryPath() const { return temp_; }
    // Buffers the bytes; false once any write has failed.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // A writer of its own failed; errnoValue, when given, names the cause.
    void fail(const QString& reason, int errnoValue = 0);
    // A writer of its own left the file incomplete without saying why: a full
    // disk when the disk, or the file size the system allows, is used up.
    void failIncomplete();
    bool commit();

    const QString& target() const { return target_; }
    bool failed() const { return failed_; }
    // Why it failed, in a few words: "disk full", "permission denied", ...
    const QString& reason() const { return reason_; }
    // "The file "<target>" could not be written: <reason>. ..."
    QString message() const;

private:
    class Sink : public QIODevice {
    public:
        explicit Sink(FileReplacement& owner) : owner_(owner) {}

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override { return owner_.write(data, size) ? size : -1; }

    private:
        FileReplacement& owner_;
    };

    bool flushBuffer();
    void discard();

    QString target_;
    QString temp_;
    int fd_ = -1;
    QByteArray buffer_;
    Sink sink_{*this};
    QString reason_;
    bool failed_ = false;
    bool committed_ = false;
};

// The words for a failed write: "disk full" for a full disk, a full quota or a
// file larger than the system lets this program write, else the system's own words.
QString FileWriteReason(int errnoValue);
