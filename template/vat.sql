-- Swiss VAT codes, rates valid from 1 January 2024: normal rate 8.1 %,
-- reduced rate 2.6 %, special rate for accommodation 3.8 %.
--
-- U..  output VAT, booked to 2200 "VAT owed"
-- VM.. input tax on material, goods and services, booked to 1170
-- VI.. input tax on investments and other operating expenses, booked to 1171
-- ..N  the amount is entered net; the VAT is added on top
-- S..  cash-discount corrections: SU.. corrects the output VAT of a discount
--      granted, SV.. the input tax of a discount received
--
-- Each code names either an input-tax or an output-VAT account, never both,
-- and the accounts exist under the same numbers and names in every chart
-- template. No code carries a non-deductible share.

INSERT INTO Mehrwertsteuer_EFirma (Code, Beschreibung, MwSt_Prozent,
    Vorsteuer_Konto_Nr, Vorsteuer_Konto_Name, USt_Konto_Nr, USt_Konto_Name,
    NaS_Konto_Nr, NaS_Konto_Name, NaS_Prozent, Netto, Skonto) VALUES
('UN81', 'Output VAT, normal rate 8.1%', 8.1,
    0, '', 2200, 'VAT owed', 0, '', 0, 0, 0),
('UR26', 'Output VAT, reduced rate 2.6%', 2.6,
    0, '', 2200, 'VAT owed', 0, '', 0, 0, 0),
('UB38', 'Output VAT, accommodation rate 3.8%', 3.8,
    0, '', 2200, 'VAT owed', 0, '', 0, 0, 0),
('UN81N', 'Output VAT, normal rate 8.1%, net amount entered', 8.1,
    0, '', 2200, 'VAT owed', 0, '', 0, 1, 0),
('VM81', 'Input tax on material, goods and services 8.1%', 8.1,
    1170, 'Input tax on material, goods and services', 0, '', 0, '', 0, 0, 0),
('VM26', 'Input tax on material, goods and services 2.6%', 2.6,
    1170, 'Input tax on material, goods and services', 0, '', 0, '', 0, 0, 0),
('VM38', 'Input tax on material, goods and services 3.8%', 3.8,
    1170, 'Input tax on material, goods and services', 0, '', 0, '', 0, 0, 0),
('VM81N', 'Input tax on material, goods and services 8.1%, net amount entered', 8.1,
    1170, 'Input tax on material, goods and services', 0, '', 0, '', 0, 1, 0),
('VI81', 'Input tax on investments and other operating expenses 8.1%', 8.1,
    1171, 'Input tax on investments and other operating expenses', 0, '', 0, '', 0, 0, 0),
('VI26', 'Input tax on investments and other operating expenses 2.6%', 2.6,
    1171, 'Input tax on investments and other operating expenses', 0, '', 0, '', 0, 0, 0),
('VI38', 'Input tax on investments and other operating expenses 3.8%', 3.8,
    1171, 'Input tax on investments and other operating expenses', 0, '', 0, '', 0, 0, 0),
('SU81', 'Cash discount granted, output VAT correction 8.1%', 8.1,
    0, '', 2200, 'VAT owed', 0, '', 0, 0, 1),
('SU26', 'Cash discount granted, output VAT correction 2.6%', 2.6,
    0, '', 2200, 'VAT owed', 0, '', 0, 0, 1),
('SV81', 'Cash discount received, input tax correction 8.1%', 8.1,
    1170, 'Input tax on material, goods and services', 0, '', 0, '', 0, 0, 1),
('SV26', 'Cash discount received, input tax correction 2.6%', 2.6,
    1170, 'Input tax on material, goods and services', 0, '', 0, '', 0, 0, 1);
