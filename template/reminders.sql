-- Reminder texts of the dunning levels 1 to 3 (at most 2000 characters
-- each; the settings dialog lets the user change them).

INSERT INTO ReminderText (ID, Text) VALUES
(1, 'Payment reminder

According to our records, the invoices listed below are still open, although their payment date has passed. This may simply have been overlooked, or your payment may have crossed with this letter.

We would be grateful if you could transfer the outstanding amount within the next ten days. If you have already paid, please disregard this reminder.

Should you have any questions about these invoices, please do not hesitate to contact us.

Thank you for your cooperation.'),
(2, 'Second reminder

Unfortunately, we have not yet received payment for the invoices listed below, despite our first reminder. We kindly ask you to settle the outstanding amount, including the reminder fee, within ten days.

If there is a reason why you have not been able to pay, for instance a complaint about our delivery or a temporary difficulty, please contact us without delay so that we can find a solution together.

If you have paid in the meantime, please disregard this letter.'),
(3, 'Final reminder

Despite two reminders, the invoices listed below remain unpaid. We therefore ask you to pay the outstanding amount, including the reminder fees and the late-payment interest, within ten days of the date of this letter.

If we do not receive your payment by then, we will regrettably have to hand the matter over for debt collection without further notice. The resulting costs would be charged to you.

We would much prefer to avoid this step. If you wish to discuss the matter or agree on a payment plan, please contact us immediately.');
