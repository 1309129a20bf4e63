#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <array>

// Reminder text and fee of one dunning level.
struct TMRecord {
    QString Text;
    Money Mahnkosten;
};

// The open set of books: a mirror of its single BUCHHALTUNG row, the file's path
// and the reminder texts of the template. Closing the books keeps the values.
struct TAktBuchhaltung {
    QString DBPath;
    QString Firma;
    QString Bezeichnung;
    QString BH_Typ;
    QString Steuernummer;
    int KontenPlan_ID = 0;
    QString BasisWaehrung;
    QDate Von;
    QDate Bis;
    QDate Datum_Eroeff;
    int VersteuerTyp = 0;
    int A = 0;  // report depth
    int B = 0;  // entry mode: 0 standard window, 1 advanced window
    bool AutoBelegNr = false;
    bool Big = false;
    bool BigDlg = false;
    int DebitorKonto_Nr = 0;
    QString DebitorKonto;
    int KreditorKonto_Nr = 0;
    QString KreditorKonto;
    int GewaehrteSkonti_Nr = 0;
    QString GewaehrteSkonti;
    int ErhalteneSkonti_Nr = 0;
    QString ErhalteneSkonti;
    int KGewinnKonto_Nr = 0;
    QString KGewinnKonto;
    int KVerlustKonto_Nr = 0;
    QString KVerlustKonto;
    double Verzugszins = 0.0;
    int MahnTage2 = 0;
    // Indexed by dunning level 1 to 3; element 0 is unused.
    std::array<TMRecord, 4> Mahnungen{};
};
