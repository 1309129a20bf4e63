-- Account categories. The first digit of a code is the chart column
-- (1 assets, 2 liabilities, 3 expenses, 4 revenue, 5 opening balance).
-- The program tests these codes: 111-113 fixed assets, 122 customer
-- collective accounts, 124 money accounts, 211-215 equity, 241 supplier
-- collective accounts, and 305 material, 306 staff, 307 depreciation,
-- 315 interest, 321 taxes, 2411 financing for the transaction-type
-- highlighting of the journal.
-- KONTENKLASSE is the account class of the Swiss SME chart; GUV_GRUPPE
-- follows the profit statement of the Swiss Code of Obligations, BWA_GRUPPE
-- a short management report; both are empty for balance-sheet categories.

INSERT INTO KATEGORIE (KAT_CODE, KATEGORIE, SPALTEN_NR, SPALTEN_NAME,
    KONTENKLASSE_NR, KONTENKLASSE, GUV_GRUPPE_NR, GUV_GRUPPE, GUV_ORDER,
    BWA_GRUPPE_NR, BWA_GRUPPE, BWA_ORDER, SELECTED) VALUES
(111, 'Financial assets', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(112, 'Tangible fixed assets', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(113, 'Intangible assets', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(121, 'Short-term securities', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(122, 'Trade receivables (customer collective accounts)', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(123, 'Other short-term receivables', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(124, 'Cash and bank (money accounts)', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(125, 'Input tax', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(126, 'Inventories and non-invoiced services', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(127, 'Prepaid expenses and accrued income', 1, 'Assets', 1, 'Assets', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(211, 'Capital (share, owner''s or association capital)', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(212, 'Statutory reserves', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(213, 'Voluntary reserves and funds', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(214, 'Retained earnings and annual result', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(215, 'Private account', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(241, 'Trade payables (supplier collective accounts)', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(242, 'Other short-term liabilities', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(243, 'VAT owed', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(244, 'Accrued expenses and deferred income', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(245, 'Provisions', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(246, 'Other long-term liabilities', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(2411, 'Interest-bearing liabilities (financing)', 2, 'Liabilities', 2, 'Liabilities', NULL, NULL, NULL, NULL, NULL, NULL, 0),
(305, 'Material, goods and services', 3, 'Expenses', 4, 'Expenses for materials, goods, services and energy', 3, 'Material expenses', 3, 2, 'Material expenses', 2, 0),
(306, 'Personnel expenses', 3, 'Expenses', 5, 'Personnel expenses', 4, 'Personnel expenses', 4, 3, 'Personnel expenses', 3, 0),
(307, 'Depreciation', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 6, 'Depreciation and value adjustments', 6, 5, 'Depreciation', 5, 0),
(308, 'Premises expenses', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(309, 'Maintenance, repairs and leasing', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(310, 'Vehicle and transport expenses', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(311, 'Insurance, duties and fees', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(312, 'Energy and disposal', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(313, 'Administrative and IT expenses', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(314, 'Advertising', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(315, 'Interest and financial expenses', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 7, 'Financial result', 7, 6, 'Financial result', 6, 0),
(316, 'Other operating expenses', 3, 'Expenses', 6, 'Other operating expenses, depreciation and financial result', 5, 'Other operating expenses', 5, 4, 'Operating expenses', 4, 0),
(318, 'Ancillary operating expenses', 3, 'Expenses', 7, 'Ancillary operating result', 8, 'Ancillary operating result', 8, 7, 'Other result', 7, 0),
(319, 'Non-operating and extraordinary expenses', 3, 'Expenses', 8, 'Non-operating and extraordinary result, direct taxes', 9, 'Non-operating and extraordinary result', 9, 7, 'Other result', 7, 0),
(321, 'Direct taxes', 3, 'Expenses', 8, 'Non-operating and extraordinary result, direct taxes', 10, 'Direct taxes', 10, 8, 'Taxes', 8, 0),
(401, 'Revenue from goods and services', 4, 'Revenue', 3, 'Operating revenue from goods and services', 1, 'Net revenue from goods and services', 1, 1, 'Operating revenue', 1, 0),
(402, 'Revenue reductions', 4, 'Revenue', 3, 'Operating revenue from goods and services', 1, 'Net revenue from goods and services', 1, 1, 'Operating revenue', 1, 0),
(403, 'Change in inventories', 4, 'Revenue', 3, 'Operating revenue from goods and services', 2, 'Change in inventories', 2, 1, 'Operating revenue', 1, 0),
(404, 'Financial income', 4, 'Revenue', 6, 'Other operating expenses, depreciation and financial result', 7, 'Financial result', 7, 6, 'Financial result', 6, 0),
(405, 'Ancillary operating income', 4, 'Revenue', 7, 'Ancillary operating result', 8, 'Ancillary operating result', 8, 7, 'Other result', 7, 0),
(406, 'Non-operating and extraordinary income', 4, 'Revenue', 8, 'Non-operating and extraordinary result, direct taxes', 9, 'Non-operating and extraordinary result', 9, 7, 'Other result', 7, 0),
(407, 'Membership fees, donations and grants', 4, 'Revenue', 3, 'Operating revenue from goods and services', 1, 'Net revenue from goods and services', 1, 1, 'Operating revenue', 1, 0),
(501, 'Opening balance accounts', 5, 'Opening balance', 9, 'Closing', NULL, NULL, NULL, NULL, NULL, NULL, 0);
