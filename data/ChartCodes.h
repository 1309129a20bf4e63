#pragma once

// The numbers the books use for kinds of accounts and charts, named once.

// KONTO.Spalten_Nr: the column of the chart an account belongs to.
namespace Spalte {
constexpr int Aktiven = 1;     // assets
constexpr int Passiven = 2;    // liabilities
constexpr int Aufwand = 3;     // expenses
constexpr int Ertrag = 4;      // revenue
constexpr int Eroeffnung = 5;  // opening-balance accounts
constexpr int Personen = 6;    // customers' and suppliers' own accounts

constexpr bool IsBalanceSheet(int c) { return c == Aktiven || c == Passiven; }
constexpr bool IsProfit(int c) { return c == Aufwand || c == Ertrag; }
}  // namespace Spalte

// KONTO.Kategorie codes the program tests.
namespace Kategorie {
constexpr int Finanzanlagen = 111;      // financial assets
constexpr int Sachanlagen = 112;        // tangible fixed assets
constexpr int ImmaterielleWerte = 113;  // intangible assets
constexpr int Geld = 124;               // cash and bank: the money accounts

// The fixed assets, which an entry treats as an investment.
constexpr bool IsInvestment(int k) { return k == Finanzanlagen || k == Sachanlagen || k == ImmaterielleWerte; }
}  // namespace Kategorie

// KontenPlan_ID of the three charts the template ships.
namespace KontenPlan {
constexpr int KMU = 1;      // small and medium-sized companies, "KR_KMU"
constexpr int EinzelU = 3;  // sole proprietors, "KR_EinzelU"
constexpr int Ver = 5;      // associations, "KR_Ver"

constexpr bool IsShipped(int id) { return id == KMU || id == EinzelU || id == Ver; }
}  // namespace KontenPlan
