#pragma once

#include <map>

// Rates the benchmarks leave behind for the summary that main() prints, by batch size.
struct BenchFigures {
    std::map<int, double> enginePerSecond;  // plain bookings through the engine
    std::map<int, double> rawPerSecond;     // the same rows inserted by plain statements
    struct OpenItems {
        double invoicesPerSecond = 0;
        double paymentsPerSecond = 0;
        double bookingsPerSecond = 0;  // every journal row the payments wrote
    };
    std::map<int, OpenItems> openItems;
};
BenchFigures& Figures();
