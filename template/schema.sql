-- Schema of the template database BTemplate.db.
--
-- Every new set of books and every new booking period starts as a byte copy
-- of this file, so it holds the whole schema; the program never creates or
-- alters a table.
--
-- Storage conventions:
--   money   INTEGER NOT NULL DEFAULT 0, in ten-thousandths (123.45 -> 1234500),
--           so SQL sums are exact;
--   flag    INTEGER NOT NULL DEFAULT 0 (0 or 1);
--   date    TEXT, ISO "YYYY-MM-DD" (text order is date order); "date 0" is
--           "1899-12-30";
--   real    REAL (percentages, rates, quantities);
--   image   BLOB (content of a status icon file).
-- Currency, VAT-account and revaluation markers use the text 'e' for "none"
-- and default to it, so rows inserted without them never carry NULL there.
--
-- The year-end close copies several tables row by row by column position
-- into the next period's file: never reorder or insert columns in existing
-- tables; new columns go at the end.
--
-- The fourteen tables that get their keys from sqlite_sequence are declared
-- with exactly the names the key lookup passes (the comparison there is
-- case-sensitive). The template must not contain sqlite_sequence rows, so no
-- row is ever inserted into those tables here.

PRAGMA user_version = 1;

-- ---------------------------------------------------------------------------
-- Chart of accounts and balances
-- ---------------------------------------------------------------------------

-- One row per account, group placeholder (Konto_Nr 0) and personal account
-- of a customer or supplier (Spalten_Nr 6). Konto_Nr is not a key because
-- several placeholder rows carry 0.
CREATE TABLE KONTO (
    Konto_Nr                INTEGER,
    Name                    TEXT,
    Spalten_Nr              INTEGER,
    Spalten_Name            TEXT,
    StructA_Nr              INTEGER,
    StructA_Name            TEXT,
    StructAB_Nr             INTEGER,
    StructAB_Name           TEXT,
    Kategorie               INTEGER,
    Kennzahl                TEXT,
    MwSt_Konto              TEXT    NOT NULL DEFAULT 'e',
    MwSt_Satz               TEXT,
    Kurs_Konto              TEXT    NOT NULL DEFAULT 'e',
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    Saldo                   INTEGER NOT NULL DEFAULT 0,
    FW_Saldo                INTEGER NOT NULL DEFAULT 0,
    SaldoPM                 INTEGER NOT NULL DEFAULT 0,
    FinalContoChanged       INTEGER NOT NULL DEFAULT 0,
    Vorjahres_Saldo         INTEGER NOT NULL DEFAULT 0,
    Vorjahres_FW_Saldo      INTEGER NOT NULL DEFAULT 0,
    PJanuar                 INTEGER NOT NULL DEFAULT 0,
    PFebruar                INTEGER NOT NULL DEFAULT 0,
    PMaerz                  INTEGER NOT NULL DEFAULT 0,
    PApril                  INTEGER NOT NULL DEFAULT 0,
    PMai                    INTEGER NOT NULL DEFAULT 0,
    PJuni                   INTEGER NOT NULL DEFAULT 0,
    PJuli                   INTEGER NOT NULL DEFAULT 0,
    PAugust                 INTEGER NOT NULL DEFAULT 0,
    PSeptember              INTEGER NOT NULL DEFAULT 0,
    POktober                INTEGER NOT NULL DEFAULT 0,
    PNovember               INTEGER NOT NULL DEFAULT 0,
    PDezember               INTEGER NOT NULL DEFAULT 0,
    EKostenStelle           INTEGER NOT NULL DEFAULT 0,
    KostenVerteilungs_Nr    INTEGER,
    TransitKonto            INTEGER NOT NULL DEFAULT 0,
    SummeBasisMonat         INTEGER NOT NULL DEFAULT 0,
    SummeBasisMonatPM       INTEGER NOT NULL DEFAULT 0,
    SummeBasisMonatKum      INTEGER NOT NULL DEFAULT 0,
    PSummeBasisMonat        INTEGER NOT NULL DEFAULT 0,
    PSummeBasisMonatKum     INTEGER NOT NULL DEFAULT 0,
    BasisMonatDiff          INTEGER NOT NULL DEFAULT 0,
    BasisMonatKumDiff       INTEGER NOT NULL DEFAULT 0,
    SummeFWMonat            INTEGER NOT NULL DEFAULT 0,
    SummeBasisSoll          INTEGER NOT NULL DEFAULT 0,
    SummeBasisHaben         INTEGER NOT NULL DEFAULT 0,
    ZweitWaehrung_Saldo     INTEGER NOT NULL DEFAULT 0,
    SaldoPM_ZweitWaehrung   INTEGER NOT NULL DEFAULT 0,
    LASTSALDO               INTEGER NOT NULL DEFAULT 0,
    BUDGET_SETTED           INTEGER NOT NULL DEFAULT 0,
    SUMMEFWMONATKUM         INTEGER NOT NULL DEFAULT 0,
    SUMMEBASISMONATKUMPM    INTEGER NOT NULL DEFAULT 0,
    EUER_CODE               TEXT,
    AE                      INTEGER
);
CREATE INDEX KONTO_Konto_Nr ON KONTO (Konto_Nr);

-- Account categories; maintained only in the template.
CREATE TABLE KATEGORIE (
    KAT_CODE                INTEGER PRIMARY KEY,
    KATEGORIE               TEXT,
    SPALTEN_NR              INTEGER,
    SPALTEN_NAME            TEXT,
    KONTENKLASSE_NR         INTEGER,
    KONTENKLASSE            TEXT,
    GUV_GRUPPE_NR           INTEGER,
    GUV_GRUPPE              TEXT,
    GUV_ORDER               INTEGER,
    BWA_GRUPPE_NR           INTEGER,
    BWA_GRUPPE              TEXT,
    BWA_ORDER               INTEGER,
    SELECTED                INTEGER NOT NULL DEFAULT 0
);

-- Planned and actual amounts per expense account and month.
CREATE TABLE BUDGET (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    ACCOUNT_ID              INTEGER,
    YEAR                    INTEGER,
    MONTH                   TEXT,
    BUDGET                  INTEGER NOT NULL DEFAULT 0,
    VALUE                   INTEGER NOT NULL DEFAULT 0
);

-- Cost distribution keys; maintained only in the template.
CREATE TABLE KOSTENVERTEILUNG (
    KostenVerteilungs_Nr    INTEGER PRIMARY KEY,
    GesamtMenge             INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE KOSTENVERTEILUNG_LISTS (
    KostenVerteilungs_Nr    INTEGER,
    KostenStelle_Nr         INTEGER,
    KostenStelle            TEXT,
    KostenTraeger_Nr        INTEGER,
    KostenTraeger           TEXT,
    Menge                   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX KOSTENVERTEILUNG_LISTS_Nr
    ON KOSTENVERTEILUNG_LISTS (KostenVerteilungs_Nr);

-- ---------------------------------------------------------------------------
-- Journal and ledger
-- ---------------------------------------------------------------------------

CREATE TABLE BUCHUNG (
    Buchung_Nr              INTEGER PRIMARY KEY AUTOINCREMENT,
    BuchungsDatum           TEXT,
    BelegDatum              TEXT,
    Beleg_Nr                TEXT,
    OPBeleg_Nr              TEXT,
    OP_Nr                   INTEGER,
    Text1                   TEXT,
    SollKonto_Nr            INTEGER,
    Soll                    TEXT,
    Soll_Spalte_Nr          INTEGER,
    HabenKonto_Nr           INTEGER,
    Haben                   TEXT,
    Haben_Spalte_Nr         INTEGER,
    SollInfo                INTEGER,
    HabenInfo               INTEGER,
    BasisBetrag             INTEGER NOT NULL DEFAULT 0,
    Betrag                  INTEGER NOT NULL DEFAULT 0,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    Kurs                    REAL,
    MwSt_Code               TEXT,
    Netto                   INTEGER NOT NULL DEFAULT 0,
    MwSt                    INTEGER NOT NULL DEFAULT 0,
    MwSt_Typ                TEXT,
    MwSt_Prozent            REAL,
    MwStBuchung             INTEGER NOT NULL DEFAULT 0,
    Split                   INTEGER NOT NULL DEFAULT 0,
    Skonto                  INTEGER NOT NULL DEFAULT 0,
    BuchungsTyp             TEXT,
    KursKonto               INTEGER
);
CREATE INDEX BUCHUNG_Beleg_Nr ON BUCHUNG (Beleg_Nr);
-- The whole span of the period queries: the journal's first and last document date.
CREATE INDEX BUCHUNG_BelegDatum ON BUCHUNG (BelegDatum);

-- One row per account side of every booking; no key of its own.
CREATE TABLE KONTOPOSITION (
    Konto_Nr                INTEGER,
    Konto_Name              TEXT,
    Buchung_Nr              INTEGER,
    BuchungsDatum           TEXT,
    BelegDatum              TEXT,
    Beleg_Nr                TEXT,
    Text1                   TEXT,
    Text2                   TEXT,
    Gegenkonto_Nr           INTEGER,
    GegenKonto_Name         TEXT,
    SollBasis               INTEGER NOT NULL DEFAULT 0,
    HabenBasis              INTEGER NOT NULL DEFAULT 0,
    -- Signed amounts stay NULL on the rows of opening-balance accounts, which
    -- belong to neither side of the balance sheet or profit statement.
    SHBasis                 INTEGER,
    Soll                    INTEGER NOT NULL DEFAULT 0,
    Haben                   INTEGER NOT NULL DEFAULT 0,
    SH                      INTEGER,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    MwStID                  TEXT,
    KostenStelle_ID         TEXT,
    ErtragsKonto_Nr         INTEGER,
    UStKonto_Nr             INTEGER
);
CREATE INDEX KONTOPOSITION_Buchung_Nr ON KONTOPOSITION (Buchung_Nr);
-- Every lookup by account: the period sums read one account's date range from
-- the index alone; the account sheets read one account's rows in date order.
CREATE INDEX KONTOPOSITION_Konto_BelegDatum
    ON KONTOPOSITION (Konto_Nr, BelegDatum, SHBasis, SH, SollBasis, HabenBasis);
-- The account sheets' search by document number.
CREATE INDEX KONTOPOSITION_Beleg_Nr ON KONTOPOSITION (Beleg_Nr);
-- The account sheets read an account's rows by signed foreign amount, then
-- newest first, and sum every amount column in the footer, from the index alone.
-- Books made before it get it on Open (CreateMissingIndexes, same text).
CREATE INDEX KONTOPOSITION_Konto_SH ON KONTOPOSITION
    (Konto_Nr, SH, BelegDatum DESC, SHBasis, SollBasis, HabenBasis, Soll, Haben);

-- Lines of a composed booking after posting.
CREATE TABLE BOOKINGPOSITIONS (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    Booking_Nr              INTEGER,
    GegenKonto_Nr           INTEGER,
    GegenKonto              TEXT,
    Text                    TEXT,
    BasisBetrag             INTEGER NOT NULL DEFAULT 0,
    Betrag                  INTEGER NOT NULL DEFAULT 0,
    FW                      TEXT,
    MWST_CODE               TEXT,
    NETTO                   INTEGER NOT NULL DEFAULT 0,
    MWST                    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX BOOKINGPOSITIONS_Booking_Nr ON BOOKINGPOSITIONS (Booking_Nr);

-- ---------------------------------------------------------------------------
-- Entry work tables
-- ---------------------------------------------------------------------------

-- Batch of entered, not yet posted booking lines.
CREATE TABLE CBUCHUNG (
    CBuchung_Nr             INTEGER PRIMARY KEY AUTOINCREMENT,
    BuchungsDatum           TEXT,
    BelegDatum              TEXT,
    Beleg_Nr                TEXT,
    OPBeleg_Nr              TEXT,
    Text1                   TEXT,
    SollKonto_Nr            INTEGER,
    Soll                    TEXT,
    HabenKonto_Nr           INTEGER,
    Haben                   TEXT,
    BasisBetrag             INTEGER NOT NULL DEFAULT 0,
    Betrag                  INTEGER NOT NULL DEFAULT 0,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    MwSt_Code               TEXT,
    NettoBetrag             INTEGER NOT NULL DEFAULT 0,
    MwStBetrag              INTEGER NOT NULL DEFAULT 0,
    KostenBuchung_Nr        INTEGER,
    Split                   INTEGER NOT NULL DEFAULT 0,
    TEXT2                   TEXT,
    KURS                    REAL,
    MWSTID                  TEXT,
    KOSTENSTELLE            TEXT,
    -- The "No Discount" choice of the entry, applied when the row is posted.
    NoDiscount              INTEGER NOT NULL DEFAULT 0
);

-- Consolidation notes of composed bookings while they are in the batch.
CREATE TABLE SBOOKINGINFO (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    Beleg                   TEXT,
    ContoType               TEXT,
    SumConto                INTEGER,
    SumContoName            TEXT,
    SumContoSpalte          INTEGER,
    FW                      INTEGER,
    SollHaben               TEXT,
    BuchungsDatum           TEXT,
    BelegDatum              TEXT,
    S_Count                 INTEGER
);

-- Recurring booking templates.
CREATE TABLE RBUCHUNG (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung             TEXT,
    Text1                   TEXT,
    Soll                    TEXT,
    Haben                   TEXT,
    BasisBetrag             INTEGER NOT NULL DEFAULT 0,
    Betrag                  INTEGER NOT NULL DEFAULT 0,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    MwSt_Code               TEXT,
    Beleg_Nr                TEXT,
    MwStID                  TEXT
);

-- Standard booking texts.
CREATE TABLE Buchungstext (
    Text                    TEXT
);

-- ---------------------------------------------------------------------------
-- Books settings: exactly one row, inserted by the new-books dialog
-- ---------------------------------------------------------------------------

CREATE TABLE BUCHHALTUNG (
    Firma                   TEXT,
    Bezeichnung             TEXT,
    Strasse                 TEXT,
    PLZ                     TEXT,
    Ort                     TEXT,
    Land                    TEXT,
    Steuernummer            TEXT,
    EMail                   TEXT,
    BH_Typ                  TEXT,
    KontenPlan_ID           INTEGER,
    BasisWaehrung           TEXT,
    ZweitWaehrung           TEXT,
    Von                     TEXT,
    Bis                     TEXT,
    Datum_Eroeff            TEXT,
    Status                  TEXT,
    SperrDatum              TEXT,
    VersteuerTyp            INTEGER,
    SollVersteuerung        INTEGER NOT NULL DEFAULT 0,
    DebitorKonto_Nr         INTEGER,
    DebitorKonto            TEXT,
    KreditorKonto_Nr        INTEGER,
    KreditorKonto           TEXT,
    GewaehrteSkonti_Nr      INTEGER,
    GewaehrteSkonti         TEXT,
    ErhalteneSkonti_Nr      INTEGER,
    ErhalteneSkonti         TEXT,
    KGewinnKonto_Nr         INTEGER,
    KGewinnKonto            TEXT,
    KVerlustKonto_Nr        INTEGER,
    KVerlustKonto           TEXT,
    UStIstVKonto_Nr         INTEGER,
    UStIstVKonto            TEXT,
    ErtragIstVKonto_Nr      INTEGER,
    ErtragIstVKonto         TEXT,
    A                       INTEGER,
    B                       INTEGER,
    AutoBelegNr             INTEGER NOT NULL DEFAULT 0,
    Enter                   INTEGER NOT NULL DEFAULT 0,
    Big                     INTEGER NOT NULL DEFAULT 0,
    BigDlg                  INTEGER NOT NULL DEFAULT 0,
    MahnTage2               INTEGER,
    Mahnkosten1             INTEGER NOT NULL DEFAULT 0,
    Mahnkosten2             INTEGER NOT NULL DEFAULT 0,
    Mahnkosten3             INTEGER NOT NULL DEFAULT 0,
    Verzugszins             REAL,
    ERFilterTitle           TEXT,
    MwStTitle               TEXT,
    DiffBetrag              INTEGER NOT NULL DEFAULT 0,
    Rechnungs_Nr            INTEGER,
    ChangedContoStart       INTEGER,
    Passwort                INTEGER,
    RIBBON                  TEXT,
    SKIN                    TEXT,
    VorsteuerKonto_Nr       INTEGER,
    VorsteuerKonto          TEXT,
    MwStKonto_Nr            INTEGER,
    MwStKonto               TEXT,
    UStID                   TEXT,
    Mahnstufe1              TEXT,
    Mahnstufe2              TEXT,
    Mahnstufe3              TEXT,
    -- Columns kept for the file layout; the program neither reads nor
    -- writes them.
    BUNDESLAND              TEXT,
    FINANZAMT               TEXT,
    REF_NR                  TEXT,
    FINPLZ                  TEXT,
    FINORT                  TEXT,
    MAHNKOSTEN4             INTEGER NOT NULL DEFAULT 0,
    MAHNKOSTEN5             INTEGER NOT NULL DEFAULT 0,
    MAHNKOSTEN6             INTEGER NOT NULL DEFAULT 0,
    L_ABRECH_NR             INTEGER,
    USTFREI                 INTEGER NOT NULL DEFAULT 0,
    ERHALTENESKONTIERM_NR   INTEGER,
    ERHALTENESKONTINORM_NR  INTEGER,
    GEWAEHRTESKONTIERM      TEXT,
    GEWAEHRTESKONTINORM     TEXT,
    GEWAEHRTESKONTIERM_NR   INTEGER,
    GEWAEHRTESKONTINORM_NR  INTEGER,
    ERHALTENESKONTIERM      TEXT,
    ERHALTENESKONTINORM     TEXT,
    ZMCHECK1                INTEGER NOT NULL DEFAULT 0,
    ZMCHECK2                INTEGER NOT NULL DEFAULT 0,
    ZMCHECK3                INTEGER NOT NULL DEFAULT 0,
    ZMCHECK4                INTEGER NOT NULL DEFAULT 0,
    ZMCHECK5                INTEGER NOT NULL DEFAULT 0,
    CAPTURE                 INTEGER NOT NULL DEFAULT 0,
    RECHNUNGSTEXT           TEXT,
    MAHNSTUFE4              TEXT,
    MAHNSTUFE5              TEXT,
    MAHNSTUFE6              TEXT,
    TEL                     TEXT,
    RESTART                 INTEGER NOT NULL DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- Customers, suppliers, shipping addresses, payment terms
-- ---------------------------------------------------------------------------

CREATE TABLE DEBITOREN (
    Debitor_Nr              INTEGER PRIMARY KEY,
    Name                    TEXT,
    Vorname                 TEXT,
    VName                   TEXT,
    FIRMA                   TEXT,
    Anrede                  TEXT,
    Strasse                 TEXT,
    PLZ                     TEXT,
    Ort                     TEXT,
    Land                    TEXT,
    Tel                     TEXT,
    MOBIL                   TEXT,
    EMail                   TEXT,
    INTERNET                TEXT,
    Bank                    TEXT,
    BankLand                TEXT,
    Bankkonto_Nr            TEXT,
    IBAN                    TEXT,
    SWIFT                   TEXT,
    Waehrung                TEXT,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    SammelKonto_Nr          INTEGER,
    SammelKonto             TEXT,
    SKONTOTAGE              INTEGER,
    SKONTOSATZ              REAL,
    MahnenNach              INTEGER,
    A_Prozent               REAL,
    MahnStop                INTEGER NOT NULL DEFAULT 0,
    MahnStopBis             TEXT,
    Count_SP                INTEGER,
    Count_Mahnen            INTEGER,
    StatusVerbuchen         BLOB,
    StatusMahnen            BLOB,
    Ansprechpartner         TEXT,
    Fax                     TEXT,
    Sprache                 TEXT,
    UST_ID_NR               TEXT,
    Zusatz                  TEXT
);

CREATE TABLE KREDITOREN (
    Kreditor_Nr             INTEGER PRIMARY KEY,
    Name                    TEXT,
    Vorname                 TEXT,
    VName                   TEXT,
    FIRMA                   TEXT,
    Anrede                  TEXT,
    Strasse                 TEXT,
    PLZ                     TEXT,
    Ort                     TEXT,
    Land                    TEXT,
    Tel                     TEXT,
    MOBIL                   TEXT,
    EMail                   TEXT,
    INTERNET                TEXT,
    Bank                    TEXT,
    BankLand                TEXT,
    Bankkonto_Nr            TEXT,
    IBAN                    TEXT,
    SWIFT                   TEXT,
    Waehrung                TEXT,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    SammelKonto_Nr          INTEGER,
    SammelKonto             TEXT,
    SKONTOTAGE              INTEGER,
    SKONTOSATZ              REAL,
    MahnenNach              INTEGER,
    Count_SP                INTEGER,
    Count_Mahnen            INTEGER,
    StatusVerbuchen         BLOB,
    StatusMahnen            BLOB,
    Ansprechpartner         TEXT,
    Fax                     TEXT,
    Sprache                 TEXT,
    UST_ID_NR               TEXT,
    Zusatz                  TEXT,
    PostKonto               TEXT,
    RulesIndex              INTEGER
);

CREATE TABLE LieferAdresse (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    Debitor_ID              INTEGER,
    ANREDE                  TEXT,
    FIRMA                   TEXT,
    NAME                    TEXT,
    VORNAME                 TEXT,
    VName                   TEXT,
    STRASSE                 TEXT,
    PLZ                     TEXT,
    ORT                     TEXT,
    LAND                    TEXT,
    TEL                     TEXT,
    MOBIL                   TEXT,
    EMAIL                   TEXT
);
-- The customers window shows the focused customer's addresses each time the
-- focus moves, without reading the other customers' addresses.
CREATE INDEX LieferAdresse_Debitor_ID ON LieferAdresse (Debitor_ID, ID);

CREATE TABLE ZAHLUNGSZIELE (
    Z_Nr                    INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung             TEXT,
    N_Tage                  INTEGER,
    S_Tage                  INTEGER,
    S_Prozent               REAL
);

-- Supplier articles; only read to protect suppliers that articles refer to.
CREATE TABLE Artikel (
    ID                      INTEGER,
    LieferantenID           INTEGER
);

-- ---------------------------------------------------------------------------
-- Open items and the member copies of payment points
-- ---------------------------------------------------------------------------

CREATE TABLE DEBITOREN_OP (
    OP_Nr                   INTEGER PRIMARY KEY AUTOINCREMENT,
    Debitor_Nr              INTEGER,
    Beleg                   TEXT,
    BelegDatum              TEXT,
    Text1                   TEXT,
    Text2                   TEXT,
    OffenerBetrag           INTEGER NOT NULL DEFAULT 0,
    OffenerBasisBetrag      INTEGER NOT NULL DEFAULT 0,
    ZahlBetrag              INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    OffenerZahlBetrag       INTEGER NOT NULL DEFAULT 0,
    OffenerZahlBasisBetrag  INTEGER NOT NULL DEFAULT 0,
    RestBetrag              INTEGER NOT NULL DEFAULT 0,
    RestBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag            INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag       INTEGER NOT NULL DEFAULT 0,
    FW                      TEXT,
    FW_Booking              INTEGER NOT NULL DEFAULT 0,
    SkontoDatum             TEXT,
    MahnDatum               TEXT,
    Mahnstufe               INTEGER,
    Status                  BLOB,
    Status_Sign             TEXT,
    Selected                INTEGER,
    SP_Del                  INTEGER,
    Verrechnen              INTEGER,
    SelectedPoint_Nr        INTEGER,
    Buchung_Nr1             INTEGER,
    Buchung_Nr2             INTEGER,
    Buchung_Nr3             INTEGER,
    MwSt_Konto_Nr           INTEGER,
    MwStKonto_Name          TEXT,
    MwSt_Prozent            REAL,
    S_MwSt                  INTEGER NOT NULL DEFAULT 0,
    MwSt_Nr1                INTEGER,
    MwSt_Nr2                INTEGER,
    MwSt_Nr3                INTEGER,
    MwSt_Nr4                INTEGER,
    MwSt_Nr5                INTEGER,
    MwSt_Nr6                INTEGER,
    MwSt1                   TEXT,
    MwSt2                   TEXT,
    MwSt3                   TEXT,
    MwSt4                   TEXT,
    MwSt5                   TEXT,
    MwSt6                   TEXT,
    MwSt_Prozent1           REAL,
    MwSt_Prozent2           REAL,
    MwSt_Prozent3           REAL,
    MwSt_Prozent4           REAL,
    MwSt_Prozent5           REAL,
    MwSt_Prozent6           REAL,
    ZahlBasisBetrag1        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag2        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag3        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag4        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag5        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag6        INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag1      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag2      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag3      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag4      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag5      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag6      INTEGER NOT NULL DEFAULT 0,
    BankKonto_Nr            INTEGER,
    BankKonto               TEXT,
    IstVBuchung_Nr          INTEGER,
    -- Input-tax account of a document that carries both an input-tax and
    -- an output-tax account.
    VSt_Konto_Nr            INTEGER,
    VStKonto_Name           TEXT
);
CREATE INDEX DEBITOREN_OP_Beleg ON DEBITOREN_OP (Beleg);
-- A payment finds its partner's item by document number, and settling one asks
-- whether the partner has other items of a status; both without reading the
-- partner's other rows.
CREATE INDEX DEBITOREN_OP_Partner_Beleg ON DEBITOREN_OP (Debitor_Nr, Beleg);
CREATE INDEX DEBITOREN_OP_Partner_Status ON DEBITOREN_OP (Debitor_Nr, Status_Sign);
-- The escalation on Open reads only the items whose reminder date has come, and
-- what it decides on (status, amount, partner, level) from the index alone.
CREATE INDEX DEBITOREN_OP_Reminder ON DEBITOREN_OP (MahnDatum, Status_Sign, OffenerBetrag, Debitor_Nr, Mahnstufe);
-- The customers' open-item window counts the items and sums its footer's money
-- columns over every partner; beside the partner in one index, they are summed
-- without reading the item rows.
CREATE INDEX DEBITOREN_OP_Partner_Sums ON DEBITOREN_OP (Debitor_Nr, OffenerBasisBetrag, SkontoBetrag, ZahlBetrag, RestBetrag);

CREATE TABLE KREDITOREN_OP (
    OP_Nr                   INTEGER PRIMARY KEY AUTOINCREMENT,
    Kreditor_Nr             INTEGER,
    Beleg                   TEXT,
    BelegDatum              TEXT,
    Text1                   TEXT,
    Text2                   TEXT,
    OffenerBetrag           INTEGER NOT NULL DEFAULT 0,
    OffenerBasisBetrag      INTEGER NOT NULL DEFAULT 0,
    ZahlBetrag              INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    RestBetrag              INTEGER NOT NULL DEFAULT 0,
    RestBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag            INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag       INTEGER NOT NULL DEFAULT 0,
    FW                      TEXT,
    FW_Booking              INTEGER NOT NULL DEFAULT 0,
    SkontoDatum             TEXT,
    MahnDatum               TEXT,
    Mahnstufe               INTEGER,
    Status                  BLOB,
    Status_Sign             TEXT,
    Selected                INTEGER,
    SP_Del                  INTEGER,
    Verrechnen              INTEGER,
    SelectedPoint_Nr        INTEGER,
    Buchung_Nr1             INTEGER,
    Buchung_Nr2             INTEGER,
    Buchung_Nr3             INTEGER,
    MwSt_Konto_Nr           INTEGER,
    MwStKonto_Name          TEXT,
    MwSt_Prozent            REAL,
    S_MwSt                  INTEGER NOT NULL DEFAULT 0,
    MwSt_Nr1                INTEGER,
    MwSt_Nr2                INTEGER,
    MwSt_Nr3                INTEGER,
    MwSt_Nr4                INTEGER,
    MwSt_Nr5                INTEGER,
    MwSt_Nr6                INTEGER,
    MwSt1                   TEXT,
    MwSt2                   TEXT,
    MwSt3                   TEXT,
    MwSt4                   TEXT,
    MwSt5                   TEXT,
    MwSt6                   TEXT,
    MwSt_Prozent1           REAL,
    MwSt_Prozent2           REAL,
    MwSt_Prozent3           REAL,
    MwSt_Prozent4           REAL,
    MwSt_Prozent5           REAL,
    MwSt_Prozent6           REAL,
    ZahlBasisBetrag1        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag2        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag3        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag4        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag5        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag6        INTEGER NOT NULL DEFAULT 0,
    BankKonto_Nr            INTEGER,
    BankKonto               TEXT,
    MwSt_Code               TEXT,
    VSt_Konto_Nr            INTEGER,
    VStKonto_Name           TEXT,
    NaS_Konto_Nr            INTEGER,
    NaS_Konto               TEXT,
    NaS_Konto_Name          TEXT,
    NaS_Prozent             REAL,
    NaS_Konto_Nr1           INTEGER,
    NaS_Konto_Nr2           INTEGER,
    NaS_Konto_Nr3           INTEGER,
    NaS_Konto_Nr4           INTEGER,
    NaS_Konto_Nr5           INTEGER,
    NaS_Konto_Nr6           INTEGER,
    NaS_Konto1              TEXT,
    NaS_Konto2              TEXT,
    NaS_Konto3              TEXT,
    NaS_Konto4              TEXT,
    NaS_Konto5              TEXT,
    NaS_Konto6              TEXT,
    NaS_Prozent1            REAL,
    NaS_Prozent2            REAL,
    NaS_Prozent3            REAL,
    NaS_Prozent4            REAL,
    NaS_Prozent5            REAL,
    NaS_Prozent6            REAL,
    Betrag1                 INTEGER NOT NULL DEFAULT 0,
    Betrag2                 INTEGER NOT NULL DEFAULT 0,
    Betrag3                 INTEGER NOT NULL DEFAULT 0,
    Betrag4                 INTEGER NOT NULL DEFAULT 0,
    Betrag5                 INTEGER NOT NULL DEFAULT 0,
    Betrag6                 INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag1           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag2           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag3           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag4           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag5           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag6           INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX KREDITOREN_OP_Beleg ON KREDITOREN_OP (Beleg);
CREATE INDEX KREDITOREN_OP_Partner_Beleg ON KREDITOREN_OP (Kreditor_Nr, Beleg);
CREATE INDEX KREDITOREN_OP_Partner_Status ON KREDITOREN_OP (Kreditor_Nr, Status_Sign);
CREATE INDEX KREDITOREN_OP_Reminder ON KREDITOREN_OP (MahnDatum, Status_Sign, OffenerBetrag, Kreditor_Nr, Mahnstufe);
-- The same for the suppliers' window, which shows the amount in the supplier's currency.
CREATE INDEX KREDITOREN_OP_Partner_Sums ON KREDITOREN_OP (Kreditor_Nr, OffenerBetrag, SkontoBetrag, ZahlBetrag, RestBetrag);

-- Member copies of the items merged into a payment point: every column of
-- the item table, in the same order, so that undoing a point restores each
-- item exactly. OP_Nr is the member's own item number, not a key here.
CREATE TABLE KOP_Positionen (
    OP_Nr                   INTEGER,
    Kreditor_Nr             INTEGER,
    Beleg                   TEXT,
    BelegDatum              TEXT,
    Text1                   TEXT,
    Text2                   TEXT,
    OffenerBetrag           INTEGER NOT NULL DEFAULT 0,
    OffenerBasisBetrag      INTEGER NOT NULL DEFAULT 0,
    ZahlBetrag              INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    RestBetrag              INTEGER NOT NULL DEFAULT 0,
    RestBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag            INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag       INTEGER NOT NULL DEFAULT 0,
    FW                      TEXT,
    FW_Booking              INTEGER NOT NULL DEFAULT 0,
    SkontoDatum             TEXT,
    MahnDatum               TEXT,
    Mahnstufe               INTEGER,
    Status                  BLOB,
    Status_Sign             TEXT,
    Selected                INTEGER,
    SP_Del                  INTEGER,
    Verrechnen              INTEGER,
    SelectedPoint_Nr        INTEGER,
    Buchung_Nr1             INTEGER,
    Buchung_Nr2             INTEGER,
    Buchung_Nr3             INTEGER,
    MwSt_Konto_Nr           INTEGER,
    MwStKonto_Name          TEXT,
    MwSt_Prozent            REAL,
    S_MwSt                  INTEGER NOT NULL DEFAULT 0,
    MwSt_Nr1                INTEGER,
    MwSt_Nr2                INTEGER,
    MwSt_Nr3                INTEGER,
    MwSt_Nr4                INTEGER,
    MwSt_Nr5                INTEGER,
    MwSt_Nr6                INTEGER,
    MwSt1                   TEXT,
    MwSt2                   TEXT,
    MwSt3                   TEXT,
    MwSt4                   TEXT,
    MwSt5                   TEXT,
    MwSt6                   TEXT,
    MwSt_Prozent1           REAL,
    MwSt_Prozent2           REAL,
    MwSt_Prozent3           REAL,
    MwSt_Prozent4           REAL,
    MwSt_Prozent5           REAL,
    MwSt_Prozent6           REAL,
    ZahlBasisBetrag1        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag2        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag3        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag4        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag5        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag6        INTEGER NOT NULL DEFAULT 0,
    BankKonto_Nr            INTEGER,
    BankKonto               TEXT,
    MwSt_Code               TEXT,
    VSt_Konto_Nr            INTEGER,
    VStKonto_Name           TEXT,
    NaS_Konto_Nr            INTEGER,
    NaS_Konto               TEXT,
    NaS_Konto_Name          TEXT,
    NaS_Prozent             REAL,
    NaS_Konto_Nr1           INTEGER,
    NaS_Konto_Nr2           INTEGER,
    NaS_Konto_Nr3           INTEGER,
    NaS_Konto_Nr4           INTEGER,
    NaS_Konto_Nr5           INTEGER,
    NaS_Konto_Nr6           INTEGER,
    NaS_Konto1              TEXT,
    NaS_Konto2              TEXT,
    NaS_Konto3              TEXT,
    NaS_Konto4              TEXT,
    NaS_Konto5              TEXT,
    NaS_Konto6              TEXT,
    NaS_Prozent1            REAL,
    NaS_Prozent2            REAL,
    NaS_Prozent3            REAL,
    NaS_Prozent4            REAL,
    NaS_Prozent5            REAL,
    NaS_Prozent6            REAL,
    Betrag1                 INTEGER NOT NULL DEFAULT 0,
    Betrag2                 INTEGER NOT NULL DEFAULT 0,
    Betrag3                 INTEGER NOT NULL DEFAULT 0,
    Betrag4                 INTEGER NOT NULL DEFAULT 0,
    Betrag5                 INTEGER NOT NULL DEFAULT 0,
    Betrag6                 INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag1           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag2           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag3           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag4           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag5           INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag6           INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX KOP_Positionen_SelectedPoint_Nr
    ON KOP_Positionen (SelectedPoint_Nr);

CREATE TABLE DOP_Positionen (
    OP_Nr                   INTEGER,
    Debitor_Nr              INTEGER,
    Beleg                   TEXT,
    BelegDatum              TEXT,
    Text1                   TEXT,
    Text2                   TEXT,
    OffenerBetrag           INTEGER NOT NULL DEFAULT 0,
    OffenerBasisBetrag      INTEGER NOT NULL DEFAULT 0,
    ZahlBetrag              INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    OffenerZahlBetrag       INTEGER NOT NULL DEFAULT 0,
    OffenerZahlBasisBetrag  INTEGER NOT NULL DEFAULT 0,
    RestBetrag              INTEGER NOT NULL DEFAULT 0,
    RestBasisBetrag         INTEGER NOT NULL DEFAULT 0,
    SkontoBetrag            INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag       INTEGER NOT NULL DEFAULT 0,
    FW                      TEXT,
    FW_Booking              INTEGER NOT NULL DEFAULT 0,
    SkontoDatum             TEXT,
    MahnDatum               TEXT,
    Mahnstufe               INTEGER,
    Status                  BLOB,
    Status_Sign             TEXT,
    Selected                INTEGER,
    SP_Del                  INTEGER,
    Verrechnen              INTEGER,
    SelectedPoint_Nr        INTEGER,
    Buchung_Nr1             INTEGER,
    Buchung_Nr2             INTEGER,
    Buchung_Nr3             INTEGER,
    MwSt_Konto_Nr           INTEGER,
    MwStKonto_Name          TEXT,
    MwSt_Prozent            REAL,
    S_MwSt                  INTEGER NOT NULL DEFAULT 0,
    MwSt_Nr1                INTEGER,
    MwSt_Nr2                INTEGER,
    MwSt_Nr3                INTEGER,
    MwSt_Nr4                INTEGER,
    MwSt_Nr5                INTEGER,
    MwSt_Nr6                INTEGER,
    MwSt1                   TEXT,
    MwSt2                   TEXT,
    MwSt3                   TEXT,
    MwSt4                   TEXT,
    MwSt5                   TEXT,
    MwSt6                   TEXT,
    MwSt_Prozent1           REAL,
    MwSt_Prozent2           REAL,
    MwSt_Prozent3           REAL,
    MwSt_Prozent4           REAL,
    MwSt_Prozent5           REAL,
    MwSt_Prozent6           REAL,
    ZahlBasisBetrag1        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag2        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag3        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag4        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag5        INTEGER NOT NULL DEFAULT 0,
    ZahlBasisBetrag6        INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag1      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag2      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag3      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag4      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag5      INTEGER NOT NULL DEFAULT 0,
    SkontoBasisBetrag6      INTEGER NOT NULL DEFAULT 0,
    BankKonto_Nr            INTEGER,
    BankKonto               TEXT,
    IstVBuchung_Nr          INTEGER,
    VSt_Konto_Nr            INTEGER,
    VStKonto_Name           TEXT
);
CREATE INDEX DOP_Positionen_SelectedPoint_Nr
    ON DOP_Positionen (SelectedPoint_Nr);

-- ---------------------------------------------------------------------------
-- Dunning work tables
-- ---------------------------------------------------------------------------

CREATE TABLE MAHNUNG (
    Debitor_Nr              INTEGER,
    Anrede                  TEXT,
    Name                    TEXT,
    Vorname                 TEXT,
    VName                   TEXT,
    Strasse                 TEXT,
    PLZ                     TEXT,
    Ort                     TEXT,
    Land                    TEXT,
    Waehrung                TEXT,
    SumDebitorBetrag        INTEGER NOT NULL DEFAULT 0,
    Verzugszins             INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE MAHNUNGSTUFEN (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    Debitor_Nr              INTEGER,
    Mahnstufe               INTEGER,
    Mahntext                TEXT,
    Mahnkosten              INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE MahnungPositionen (
    MAHNSTUFE_ID            INTEGER,
    Beleg                   TEXT,
    Text1                   TEXT,
    BelegDatum              TEXT,
    MahnDatum               TEXT,
    OffenerBetrag           INTEGER NOT NULL DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- VAT codes and exchange rates
-- ---------------------------------------------------------------------------

CREATE TABLE Mehrwertsteuer_EFirma (
    Code                    TEXT PRIMARY KEY,
    Beschreibung            TEXT,
    MwSt_Prozent            REAL,
    Vorsteuer_Konto_Nr      INTEGER,
    Vorsteuer_Konto_Name    TEXT,
    USt_Konto_Nr            INTEGER,
    USt_Konto_Name          TEXT,
    NaS_Konto_Nr            INTEGER,
    NaS_Konto_Name          TEXT,
    NaS_Prozent             REAL,
    Netto                   INTEGER NOT NULL DEFAULT 0,
    Skonto                  INTEGER NOT NULL DEFAULT 0,
    Beschreibung_Neu        TEXT,
    MwSt_Prozent_Neu        REAL,
    Vorsteuer_Konto_Nr_Neu  INTEGER,
    USt_Konto_Nr_Neu        INTEGER,
    Vorsteuer_Konto_Neu_Name TEXT,
    USt_Konto_Neu_Name      TEXT,
    AB                      TEXT
);

-- One row per currency pair: one unit of AusgangsWaehrung is worth
-- AktuellerWechselkurs units of ZielWaehrung.
CREATE TABLE WECHSELKURS (
    AusgangsWaehrung        TEXT,
    ZielWaehrung            TEXT,
    Text                    TEXT,
    AktuellerWechselkurs    REAL,
    KURSDATUM               TEXT
);

-- ---------------------------------------------------------------------------
-- Cost centres and cost distribution
-- ---------------------------------------------------------------------------

CREATE TABLE KOSTEN_ST (
    KS_Nr                   INTEGER PRIMARY KEY,
    KS_Name                 TEXT,
    ST                      INTEGER,
    Bemerkung               TEXT
);

CREATE TABLE KOSTENBUCHUNG (
    KBuchung_Nr             INTEGER PRIMARY KEY AUTOINCREMENT,
    Beleg_Nr                TEXT,
    BelegDatum              TEXT,
    KostenArt_Nr            INTEGER,
    GesamtBetrag            INTEGER NOT NULL DEFAULT 0,
    Stapel                  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE KOSTENBUCHUNG_POSITIONEN (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    KBUCHUNG_NR             INTEGER,
    KostenStelle_Nr         INTEGER,
    KostenTraeger_Nr        INTEGER,
    KOSTENSTELLE            TEXT,
    KOSTENTRAEGER           TEXT,
    Betrag                  REAL
);

CREATE TABLE KOSTEN_ST_POSITIONEN (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    Kosten_ST_Nr            INTEGER,
    KBuchung_Nr             INTEGER,
    KostenArt_Nr            INTEGER,
    Betrag                  INTEGER NOT NULL DEFAULT 0,
    BelegDatum              TEXT,
    Jahr                    INTEGER,
    Monat                   INTEGER,
    Stapel                  INTEGER NOT NULL DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- Other
-- ---------------------------------------------------------------------------

-- Named backup profiles.
CREATE TABLE BACKUP (
    Bezeichnung             TEXT,
    Source                  TEXT,
    Destination             TEXT
);

-- ---------------------------------------------------------------------------
-- Tables read only when new books are made from the template
-- ---------------------------------------------------------------------------

-- One row per chart template with its special accounts.
CREATE TABLE KONTENPLAN (
    KontenPlan_ID           INTEGER PRIMARY KEY,
    Bezeichnung             TEXT,
    DebitorKonto_Nr         INTEGER,
    DebitorKonto            TEXT,
    KreditorKonto_Nr        INTEGER,
    KreditorKonto           TEXT,
    GewaehrteSkonti_Nr      INTEGER,
    GewaehrteSkonti         TEXT,
    ErhalteneSkonti_Nr      INTEGER,
    ErhalteneSkonti         TEXT,
    KGewinnKonto_Nr         INTEGER,
    KGewinnKonto            TEXT,
    KVerlustKonto_Nr        INTEGER,
    KVerlustKonto           TEXT
);

-- Chart templates: 1 small and medium-sized companies, 3 sole proprietors,
-- 5 associations. Kennzahl carries the exchange gain/loss marker into the
-- chart of new books.
CREATE TABLE KR_KMU (
    Spalten_Nr              INTEGER,
    Spalten_Name            TEXT,
    StructA_Nr              INTEGER,
    StructA_Name            TEXT,
    StructAB_Nr             INTEGER,
    StructAB_Name           TEXT,
    Konto_Nr                INTEGER,
    Name                    TEXT,
    Kurs_Konto              TEXT    NOT NULL DEFAULT 'e',
    MwSt_Konto              TEXT    NOT NULL DEFAULT 'e',
    Kategorie               INTEGER,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    MwSt                    TEXT,
    Kennzahl                TEXT    NOT NULL DEFAULT '0'
);

CREATE TABLE KR_EinzelU (
    Spalten_Nr              INTEGER,
    Spalten_Name            TEXT,
    StructA_Nr              INTEGER,
    StructA_Name            TEXT,
    StructAB_Nr             INTEGER,
    StructAB_Name           TEXT,
    Konto_Nr                INTEGER,
    Name                    TEXT,
    Kurs_Konto              TEXT    NOT NULL DEFAULT 'e',
    MwSt_Konto              TEXT    NOT NULL DEFAULT 'e',
    Kategorie               INTEGER,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    MwSt                    TEXT,
    Kennzahl                TEXT    NOT NULL DEFAULT '0'
);

CREATE TABLE KR_Ver (
    Spalten_Nr              INTEGER,
    Spalten_Name            TEXT,
    StructA_Nr              INTEGER,
    StructA_Name            TEXT,
    StructAB_Nr             INTEGER,
    StructAB_Name           TEXT,
    Konto_Nr                INTEGER,
    Name                    TEXT,
    Kurs_Konto              TEXT    NOT NULL DEFAULT 'e',
    MwSt_Konto              TEXT    NOT NULL DEFAULT 'e',
    Kategorie               INTEGER,
    FremdWaehrung           TEXT    NOT NULL DEFAULT 'e',
    MwSt                    TEXT,
    Kennzahl                TEXT    NOT NULL DEFAULT '0'
);

-- Reminder texts of the dunning levels 1 to 3, shared by all sets of books
-- (read and written in the template file itself).
CREATE TABLE ReminderText (
    ID                      INTEGER PRIMARY KEY,
    Text                    TEXT
);

-- ---------------------------------------------------------------------------
-- Report work tables: emptied and refilled by the report that uses them
-- ---------------------------------------------------------------------------

CREATE TABLE Konto_Report (
    Spalten_Nr              INTEGER,
    Spalten_Name            TEXT,
    StructA_Nr              INTEGER,
    StructAB_Nr             INTEGER,
    StructA_Name            TEXT,
    StructAB_Name           TEXT,
    Kategorie_Nr            INTEGER,
    Konto_Nr                INTEGER,
    Name                    TEXT,
    Saldo                   INTEGER NOT NULL DEFAULT 0,
    Saldo_Minus             INTEGER NOT NULL DEFAULT 0,
    FW_Saldo                INTEGER NOT NULL DEFAULT 0,
    SummeBasisMonat         INTEGER NOT NULL DEFAULT 0,
    Vorjahres_Saldo         INTEGER NOT NULL DEFAULT 0,
    ZweitWaehrung_Saldo     INTEGER NOT NULL DEFAULT 0,
    ZweitWaehrung_Saldo_Minus INTEGER NOT NULL DEFAULT 0,
    AProzent                INTEGER NOT NULL DEFAULT 0,
    MWST_KONTO              TEXT    NOT NULL DEFAULT 'e',
    KURS_KONTO              TEXT    NOT NULL DEFAULT 'e',
    FREMDWAEHRUNG           TEXT    NOT NULL DEFAULT 'e',
    SALDOPM                 INTEGER NOT NULL DEFAULT 0,
    SUMMEFWMONAT            INTEGER NOT NULL DEFAULT 0,
    VORJAHRES_FW_SALDO      INTEGER NOT NULL DEFAULT 0,
    SALDOPM_ZWEITWAEHRUNG   INTEGER NOT NULL DEFAULT 0,
    KATEGORIE_SORT          INTEGER,
    EA                      TEXT,
    EUER_CODE               TEXT,
    FW_SALDO_MINUS          INTEGER NOT NULL DEFAULT 0,
    SUMMEBASISMONATKUM      INTEGER NOT NULL DEFAULT 0,
    PSUMMEBASISMONAT        INTEGER NOT NULL DEFAULT 0,
    PSUMMEBASISMONATKUM     INTEGER NOT NULL DEFAULT 0,
    BASISMONATDIFF          INTEGER NOT NULL DEFAULT 0,
    BASISMONATKUMDIFF       INTEGER NOT NULL DEFAULT 0,
    SUMMEBASISMONATPM       INTEGER NOT NULL DEFAULT 0,
    SUMMEBASISMONATKUMPM    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE KontoPosition_Report (
    Konto_Nr                INTEGER,
    Buchung_Nr              INTEGER,
    GegenKonto_Nr           INTEGER,
    Konto_Name              TEXT,
    Beleg_Nr                TEXT,
    Text1                   TEXT,
    MwStID                  TEXT,
    Kostenstelle_ID         TEXT,
    BelegDatum              TEXT,
    SollBasis               INTEGER NOT NULL DEFAULT 0,
    HabenBasis              INTEGER NOT NULL DEFAULT 0,
    SHBasis                 INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE VATCALC (
    KONTONR                 INTEGER,
    NAME                    TEXT,
    BELEGDATUM              TEXT,
    BELEG                   TEXT,
    SALDO                   INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE AMREPORT (
    ID                      INTEGER,
    GroupNo                 INTEGER,
    GroupName               TEXT,
    Konto_Nr                INTEGER,
    Konto_Name              TEXT,
    BelegDatum              TEXT,
    SollBasis               INTEGER NOT NULL DEFAULT 0
);
