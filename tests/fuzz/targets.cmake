# The fuzz targets: for each, its source in this folder and the core sources it
# exercises (paths from the source root). scripts/fuzz and scripts/test run every
# target listed here; ctest replays each one's seed corpus (corpus/<name>) and the
# inputs that once made it crash (regressions/<name>).
set(MEROVANT_FUZZ_TARGETS csv_booking_import)

set(csv_booking_import_SOURCE CsvBookingImportFuzz.cpp)
set(csv_booking_import_CORE data/Money.cpp platform/Csv.cpp posting/CsvBookingLine.cpp)
