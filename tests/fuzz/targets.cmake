# The fuzz targets: for each, its source in this folder and the core sources it
# exercises (paths from the source root). scripts/fuzz and scripts/test run every
# target listed here; ctest replays each one's seed corpus (corpus/<name>) and the
# inputs that once made it crash (regressions/<name>).
set(MEROVANT_FUZZ_TARGETS csv_booking_import csv_account_import archive_restore amount_reader)

set(csv_booking_import_SOURCE CsvBookingImportFuzz.cpp)
set(csv_booking_import_CORE data/Money.cpp data/AmountReader.cpp platform/Csv.cpp posting/CsvBookingLine.cpp)

set(csv_account_import_SOURCE CsvAccountImportFuzz.cpp)
set(csv_account_import_CORE platform/Csv.cpp evaluations/AccountCsvLine.cpp)

# The restore also needs the archive and database libraries (pkg-config names in _PKG).
set(archive_restore_SOURCE ArchiveRestoreFuzz.cpp)
set(archive_restore_CORE platform/Archive.cpp)
set(archive_restore_PKG libzip sqlite3)

set(amount_reader_SOURCE AmountReaderFuzz.cpp)
set(amount_reader_CORE data/Money.cpp data/AmountReader.cpp)
