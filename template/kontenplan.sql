-- The chart templates offered for new books, with the special accounts that
-- new books take over: the collective accounts of customers and suppliers,
-- the cash-discount accounts (granted: a revenue reduction, received: an
-- expense reduction) and the exchange gain and loss accounts. Every account
-- named here exists in the matching chart table (1 KR_KMU, 3 KR_EinzelU,
-- 5 KR_Ver).

INSERT INTO KONTENPLAN (KontenPlan_ID, Bezeichnung,
    DebitorKonto_Nr, DebitorKonto, KreditorKonto_Nr, KreditorKonto,
    GewaehrteSkonti_Nr, GewaehrteSkonti, ErhalteneSkonti_Nr, ErhalteneSkonti,
    KGewinnKonto_Nr, KGewinnKonto, KVerlustKonto_Nr, KVerlustKonto) VALUES
(1, 'Small and medium-sized companies (KMU)',
    1100, 'Trade receivables', 2000, 'Trade payables',
    3800, 'Cash discounts granted', 4900, 'Cash discounts received',
    6952, 'Exchange gains', 6942, 'Exchange losses'),
(3, 'Sole proprietors',
    1100, 'Trade receivables', 2000, 'Trade payables',
    3800, 'Cash discounts granted', 4900, 'Cash discounts received',
    6952, 'Exchange gains', 6942, 'Exchange losses'),
(5, 'Associations',
    1100, 'Trade receivables', 2000, 'Trade payables',
    3800, 'Cash discounts granted', 4900, 'Cash discounts received',
    6952, 'Exchange gains', 6942, 'Exchange losses');
